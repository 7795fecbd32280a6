/*
 * Reads the main window's stored choices from a company config and writes them back into the same
 * file. from_config goes through CompanyConfig with its defaults, while _sync_config edits the raw
 * YAML document so that keys it does not set are kept.
 */
#include "tabulon_gui/window_options.h"

#include "invoice_parser/company_config.h"
#include "platform/yaml_file.h"
#include "platform/yaml_values.h"

#include <QDir>

namespace tabulon {

namespace {

const QString ZUGFERD = QStringLiteral("zugferd");
const QString XRECHNUNG_XML = QStringLiteral("xrechnung_xml");

}  // namespace

WindowOptions WindowOptions::from_config(const QString& config_path)
{
    const CompanyConfig config = CompanyConfig::load_or_empty(config_path);
    WindowOptions options;
    options.output_folder = config.output.directory;
    options.zugferd = config.output.formats.contains(ZUGFERD);
    options.xrechnung = config.output.formats.contains(XRECHNUNG_XML);
    options.email = config.email.enabled;
    return options;
}

void WindowOptions::_sync_config(const QString& config_path) const
{
    YAML::Node document = read_yaml_file(config_path, MissingFile::Empty);
    YAML::Node output = section_for_update(document, "output");
    output["directory"] = text_node(output_folder);
    output["archive_directory"] = text_node(archive_folder_for(output_folder));
    // The formats list is rebuilt from the two boxes and replaces any list in the file; both boxes
    // off give an empty sequence.
    YAML::Node formats(YAML::NodeType::Sequence);
    if (zugferd)
        formats.push_back(text_node(ZUGFERD));
    if (xrechnung)
        formats.push_back(text_node(XRECHNUNG_XML));
    output["formats"] = formats;
    YAML::Node email_section = section_for_update(document, "email");
    email_section["enabled"] = truth_node(email);
    write_yaml_file(config_path, document);
}

QString archive_folder_for(const QString& output_folder)
{
    // An empty folder gets the relative Archiv rather than a path derived from nothing.
    if (output_folder.isEmpty())
        return QStringLiteral("Archiv");
    return QDir::toNativeSeparators(archive_folder_of(output_folder));
}

}  // namespace tabulon
