/*
 * Keeps one folder per company under data_root/firmen, each holding a config.yaml and possibly an
 * excel_mapping.yaml, and records the active company in companies.json. The constructor points the
 * active paths at the legacy files in data_root, first copying the packaged templates there in a
 * packaged build. _init_companies then prunes empty folders, scrubs shipped credentials, migrates
 * a legacy setup into a first company, creates a default company when none is listed, and
 * activates the remembered or first company. Slugs and output folders for a new company are chosen
 * to avoid those already in use.
 */
#include "tabulon_gui/profiles/company_store.h"

#include "delivery/file_name_rules.h"
#include "invoice_parser/company_config.h"
#include "invoice_parser/config_paths.h"
#include "platform/config_error.h"
#include "platform/json_state.h"
#include "platform/keychain_credential_store.h"
#include "platform/yaml_file.h"
#include "platform/yaml_values.h"
#include "tabulon_gui/profiles/company_slug.h"
#include "tabulon_gui/profiles/credential_scrub.h"
#include "tabulon_gui/profiles/folder_entries.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tabulon {

namespace {

const QString CONFIG_FILE = QStringLiteral("config.yaml");
const QString MAPPING_FILE = QStringLiteral("excel_mapping.yaml");
const QString DEFAULT_COMPANY_NAME = QStringLiteral("Meine Firma");

// An empty path is kept empty instead of being resolved.
QString absolute(const QString& path)
{
    return path.isEmpty() ? path : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool holds_config(const QString& folder)
{
    // A folder counts as a company only when this file exists in it.
    return QFileInfo::exists(QDir(folder).filePath(CONFIG_FILE));
}

void make_folder(const QString& path)
{
    // mkpath creates missing parents and also succeeds when the folder already exists.
    if (!QDir().mkpath(path))
        throw ConfigError(QStringLiteral("Ordner %1 konnte nicht angelegt werden.").arg(QDir::toNativeSeparators(path)));
}

// A copy that carries the source's modification time, so a template or legacy file keeps its
// date; QFile::copy never replaces an existing target. The time is set by path: Windows lets a
// handle change it only when opened with write access, which a file opened for reading lacks
// and a read-only copy would refuse.
void copy_keeping_time(const QString& source, const QString& target)
{
    if (!QFile::copy(source, target))
        throw ConfigError(QStringLiteral("Datei %1 konnte nicht nach %2 kopiert werden.")
                              .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target)));
    // A failure to read or set the time is raised after the copy has been made, so the target file
    // stays in place.
    std::error_code error;
    const auto time = std::filesystem::last_write_time(QFileInfo(source).filesystemFilePath(), error);
    if (!error)
        std::filesystem::last_write_time(QFileInfo(target).filesystemFilePath(), time, error);
    if (error)
        throw ConfigError(QStringLiteral("Änderungszeit von %1 konnte nicht übernommen werden: %2")
                              .arg(QDir::toNativeSeparators(target), QString::fromStdString(error.message())));
}

// Folder names compare without regard to case: Windows and macOS do, and a false match only
// costs a number after a new folder's name.
bool same_folder(const QString& a, const QString& b)
{
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

// True when `path` is `folder` or lies somewhere below it.
bool lies_in(const QString& path, const QString& folder)
{
    // With folder C:/Data, the path C:/Database fails because the character after the prefix is
    // not '/', while C:/Data/x passes. The endsWith branch covers a root such as C:/, whose
    // cleaned form keeps its slash.
    const QString inner = QDir::cleanPath(path);
    const QString outer = QDir::cleanPath(folder);
    return same_folder(inner, outer)
           || (inner.size() > outer.size() && inner.startsWith(outer, Qt::CaseInsensitive)
               && (outer.endsWith(QLatin1Char('/')) || inner.at(outer.size()) == QLatin1Char('/')));
}

// The trimmed seller.name of a configuration file; empty when missing, broken or unset.
QString seller_name_in(const QString& config_path)
{
    return CompanyConfig::load_or_empty(config_path).seller.name.trimmed();
}

void prepare_packaged_data_root(const StoreLocations& locations)
{
    // Each template is copied only when its target is missing, so a file already in data_root is
    // never replaced.
    make_folder(locations.data_root);
    for (const QString& name : {CONFIG_FILE, MAPPING_FILE}) {
        const QString target = QDir(locations.data_root).filePath(name);
        const QString source = QDir(locations.resource_folder).filePath(name);
        if (!QFileInfo::exists(target) && QFileInfo::exists(source))
            copy_keeping_time(source, target);
    }
}

}  // namespace

CompanyStore::CompanyStore(const StoreLocations& locations)
    : locations_{absolute(locations.data_root), absolute(locations.resource_folder), locations.packaged}
{
    if (locations_.packaged)
        prepare_packaged_data_root(locations_);
    // Until _init_companies activates a company, the active paths are the legacy files in
    // data_root.
    active_config_ = legacy_config_path();
    active_mapping_ = legacy_mapping_path();
}

QString CompanyStore::companies_folder() const
{
    return data_root() + QStringLiteral("/firmen");
}

QString CompanyStore::state_file_path() const
{
    return data_root() + QStringLiteral("/companies.json");
}

QString CompanyStore::legacy_config_path() const
{
    return data_root() + QLatin1Char('/') + CONFIG_FILE;
}

QString CompanyStore::legacy_mapping_path() const
{
    return data_root() + QLatin1Char('/') + MAPPING_FILE;
}

QString CompanyStore::_unique_slug(const QString& name) const
{
    // If "acme" and "acme-2" are taken, the loop tries "acme-3" next and returns it when that is
    // free.
    const QString base = _slugify(name);
    const QDir folder(companies_folder());
    const auto taken = [&](const QString& slug) {
        // A file of that name blocks the slug as well as a folder does, and so does a dangling link.
        const QFileInfo entry(folder.filePath(slug));
        return entry.exists() || entry.isSymLink();
    };
    QString candidate = base;
    for (int suffix = 2; taken(candidate); ++suffix)
        candidate = base + QStringLiteral("-%1").arg(suffix);
    return candidate;
}

QString CompanyStore::_company_dir(const QString& slug) const
{
    return companies_folder() + QLatin1Char('/') + slug;
}

QString CompanyStore::_company_config(const QString& slug) const
{
    return _company_dir(slug) + QLatin1Char('/') + CONFIG_FILE;
}

QString CompanyStore::_company_mapping(const QString& slug) const
{
    return _company_dir(slug) + QLatin1Char('/') + MAPPING_FILE;
}

QString CompanyStore::_company_name(const QString& slug) const
{
    const QString name = seller_name_in(_company_config(slug));
    // Falls back to the slug when the config has no seller name or cannot be read.
    return name.isEmpty() ? slug : name;
}

std::vector<CompanyEntry> CompanyStore::_list_companies() const
{
    std::vector<CompanyEntry> companies;
    if (!QFileInfo(companies_folder()).isDir())
        return companies;
    // Only subfolders holding config.yaml are listed; the others are left to
    // _prune_empty_companies.
    for (const QString& slug : sorted_entries(companies_folder(), QDir::Dirs)) {
        if (holds_config(_company_dir(slug)))
            companies.push_back({slug, _company_name(slug)});
    }
    // Sorted by lower-cased name with code_point_less; the sort is stable, so equal names keep the
    // order of sorted_entries.
    std::stable_sort(companies.begin(), companies.end(), [](const CompanyEntry& a, const CompanyEntry& b) {
        return code_point_less(a.name.toLower(), b.name.toLower());
    });
    return companies;
}

nlohmann::ordered_json CompanyStore::_read_state() const
{
    return read_json_state(state_file_path());
}

void CompanyStore::_write_state(const nlohmann::ordered_json& company_state) const
{
    // A failure to save only logs a warning; the in-memory active paths set by the caller stay as
    // they are.
    try {
        write_json_state(state_file_path(), company_state);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Firmen-Status konnte nicht gespeichert werden: %1")
                                    .arg(QString::fromUtf8(error.what()));
    }
}

YAML::Node CompanyStore::_default_company_config()
{
    // Every seller key is written, empty except country_code, so the new file already carries all
    // of them.
    YAML::Node document(YAML::NodeType::Map);
    YAML::Node seller = section_for_update(document, "seller");
    for (const char* key : {"name", "street", "postcode", "city"})
        seller[key] = text_node(QString());
    seller["country_code"] = text_node(QStringLiteral("DE"));
    for (const char* key : {"tax_id", "company_id", "contact_name", "contact_email", "contact_phone",
                            "iban", "bic", "bank_name"})
        seller[key] = text_node(QString());

    YAML::Node output = section_for_update(document, "output");
    output["directory"] = text_node(default_output_directory());
    output["archive_directory"] = text_node(default_archive_directory());
    output["filename_pattern"] = text_node(OutputConfig::DEFAULT_FILENAME_PATTERN);
    YAML::Node formats(YAML::NodeType::Sequence);
    formats.push_back(text_node(QStringLiteral("zugferd")));
    output["formats"] = formats;

    YAML::Node email = section_for_update(document, "email");
    email["enabled"] = truth_node(false);
    email["smtp_port"] = number_node(EmailConfig::DEFAULT_SMTP_PORT);
    email["use_tls"] = truth_node(true);

    document["briefpapier_path"] = text_node(QString());
    return document;
}

void CompanyStore::_fill_company(const QString& slug, const QString& name, const std::optional<QString>& source_slug) const
{
    // A source slug without a config.yaml is treated as no source: the default config is used and
    // no mapping is copied.
    const bool from_source = source_slug && QFileInfo::exists(_company_config(*source_slug));
    YAML::Node config = from_source ? read_yaml_file(_company_config(*source_slug)) : _default_company_config();

    // The name is set even in a copy, and the output and archive folders are replaced just below.
    section_for_update(config, "seller")["name"] = text_node(name);
    // A copy's folders (relative ones too, which would resolve to the same place beside the new
    // config.yaml) belong to the original; a fresh company must not share the first one's.
    const QString output = _new_output_folder(name);
    YAML::Node output_section = section_for_update(config, "output");
    output_section["directory"] = text_node(output);
    output_section["archive_directory"] = text_node(archive_folder_of(output));
    write_yaml_file(_company_config(slug), config);
    // A fresh company starts without a mapping rather than with the template's example cells,
    // which would read some other workbook's layout without a word.
    if (from_source && QFileInfo::exists(_company_mapping(*source_slug)))
        copy_keeping_time(_company_mapping(*source_slug), _company_mapping(slug));
}

QString CompanyStore::_new_output_folder(const QString& name) const
{
    // Collects the output and archive folders of every listed company. A candidate is taken when
    // either it or its archive folder matches any of them, ignoring case.
    QStringList used;
    for (const CompanyEntry& company : _list_companies()) {
        const QString config_path = _company_config(company.slug);
        const OutputConfig output = CompanyConfig::load_or_empty(config_path).output;
        used << output_folder(config_path, output) << archive_folder(config_path, output);
    }
    const auto taken = [&](const QString& candidate) {
        const QString archive = archive_folder_of(candidate);
        return std::any_of(used.begin(), used.end(), [&](const QString& folder) {
            return same_folder(candidate, folder) || same_folder(archive, folder);
        });
    };
    // Names without a letter or digit ("***") have nothing to clean into; the slug stands in.
    const QString folder_name = clean_filename_part(name).isEmpty() ? _slugify(name) : safe_base_name(name, {}, {});
    const QString base = QDir(default_output_directory()).filePath(folder_name);
    QString candidate = base;
    // If ".../Acme" is in use, ".../Acme 2" is tried next, then ".../Acme 3".
    for (int suffix = 2; taken(candidate); ++suffix)
        candidate = base + QStringLiteral(" %1").arg(suffix);
    return candidate;
}

QStringList CompanyStore::_invoice_folders_inside(const QString& slug) const
{
    const QString config_path = _company_config(slug);
    const OutputConfig output = CompanyConfig::load_or_empty(config_path).output;
    // Canonical paths resolve links, so a folder reached through a link is judged by where it
    // really lies. An empty canonical path means the folder does not exist, and it is skipped.
    const QString company_folder = QFileInfo(_company_dir(slug)).canonicalFilePath();
    QStringList inside;
    for (const QString& folder : {output_folder(config_path, output), archive_folder(config_path, output)}) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        // Only existing, non-empty folders inside the company folder are kept, each once.
        if (real.isEmpty() || company_folder.isEmpty() || !lies_in(real, company_folder) || QDir(real).isEmpty()
            || inside.contains(folder))
            continue;
        inside << folder;
    }
    return inside;
}

QString CompanyStore::_create_company(const QString& name, const std::optional<QString>& source_slug) const
{
    const QString slug = _unique_slug(name);
    const QString folder = _company_dir(slug);
    // Records whether the folder is new, so a failed fill removes only what this call created
    // before the error is rethrown.
    const bool created = !QFileInfo::exists(folder);
    make_folder(folder);
    try {
        _fill_company(slug, name, source_slug);
    } catch (...) {
        if (created)
            QDir(folder).removeRecursively();
        throw;
    }
    return slug;
}

void CompanyStore::_migrate_legacy_company() const
{
    // Migration runs only while no company is listed, so an existing company setup is left alone.
    if (!_list_companies().empty())
        return;
    make_folder(companies_folder());
    const bool has_legacy_config = QFileInfo::exists(legacy_config_path());
    const QString legacy_name = has_legacy_config ? seller_name_in(legacy_config_path()) : QString();
    const QString name = legacy_name.isEmpty() ? DEFAULT_COMPANY_NAME : legacy_name;

    const QString slug = _unique_slug(name);
    make_folder(_company_dir(slug));
    // Legacy files are copied rather than moved, so data_root keeps its own config and mapping.
    if (has_legacy_config)
        copy_keeping_time(legacy_config_path(), _company_config(slug));
    else
        write_yaml_file(_company_config(slug), _default_company_config());
    if (QFileInfo::exists(legacy_mapping_path()))
        copy_keeping_time(legacy_mapping_path(), _company_mapping(slug));
    qInfo().noquote() << QStringLiteral("Bestehende Konfiguration als Firma „%1“ übernommen.").arg(name);
}

void CompanyStore::_activate_company(const QString& slug)
{
    // The active paths change in memory even when writing the state fails.
    active_config_ = _company_config(slug);
    active_mapping_ = _company_mapping(slug);
    nlohmann::ordered_json company_state = _read_state();
    company_state["active"] = slug.toStdString();
    _write_state(company_state);
}

void CompanyStore::_prune_empty_companies() const
{
    if (!QFileInfo(companies_folder()).isDir())
        return;
    for (const QString& slug : sorted_entries(companies_folder(), QDir::Dirs)) {
        const QString folder = _company_dir(slug);
        if (holds_config(folder))
            continue;
        QStringList leftovers = sorted_entries(folder, QDir::AllEntries);
        // A lone .DS_Store does not keep a folder. Any other entry does, and such a folder is left
        // in place with a warning.
        leftovers.removeAll(QStringLiteral(".DS_Store"));
        if (!leftovers.isEmpty()) {
            qWarning().noquote() << QStringLiteral("Firmenordner ohne config.yaml übersprungen: %1 (%2)")
                                        .arg(slug, leftovers.join(QStringLiteral(", ")));
            continue;
        }
        QDir(folder).removeRecursively();
        qInfo().noquote() << QStringLiteral("Leerer Firmenordner entfernt: %1").arg(slug);
    }
}

QString CompanyStore::_init_companies(CredentialStore& credentials)
{
    // Pruning runs first so that empty leftover folders do not block slugs chosen by migration or
    // creation.
    _prune_empty_companies();
    scrubbed_ = _scrub_shipped_credentials(*this, credentials);
    _migrate_legacy_company();

    const std::vector<CompanyEntry> companies = _list_companies();
    QString slug;
    if (companies.empty()) {
        slug = _create_company(DEFAULT_COMPANY_NAME);
    } else {
        // A stored active slug is used only when it is a string naming a listed company; otherwise
        // the first company in name order is taken.
        const nlohmann::ordered_json company_state = _read_state();
        const auto active = company_state.find("active");
        if (active != company_state.end() && active->is_string()) {
            const QString wanted = QString::fromStdString(active->get<std::string>());
            const bool listed = std::any_of(companies.begin(), companies.end(),
                                            [&](const CompanyEntry& company) { return company.slug == wanted; });
            if (listed)
                slug = wanted;
        }
        if (slug.isEmpty())
            slug = companies.front().slug;
    }
    _activate_company(slug);
    return slug;
}

QString CompanyStore::_init_companies()
{
    // A KeychainCredentialStore is made for this call and lives only during it.
    KeychainCredentialStore credentials;
    return _init_companies(credentials);
}

QString CompanyStore::_asset_path(const QString& relative) const
{
    // Resolves against resource_folder, which the constructor made absolute; cleanPath folds any
    // ".." parts.
    return QDir::cleanPath(QDir(locations_.resource_folder).filePath(relative));
}

}  // namespace tabulon
