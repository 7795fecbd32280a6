/*
 * Turns a MappingProposal into the mapping document and into its text with reasons. to_yaml builds
 * the YAML tree from mode, sheet, header fields, line rows and columns, and a fixed tax category.
 * to_commented_yaml renders that tree, puts the not-found list in the top comment, and hangs each
 * entry's reason on its line by looking the entry up again through field, column and the rows.
 */
#include "excel_reader/mapping_proposal.h"

#include "excel_reader/mapping_form.h"
#include "platform/yaml_comments.h"
#include "platform/yaml_file.h"
#include "platform/yaml_values.h"

namespace tabulon {

namespace {

// Linear search: the first entry whose key matches is returned, and nullptr when none matches or
// the list is empty.
const ProposedEntry* find_entry(const std::vector<ProposedEntry>& entries, QStringView key)
{
    for (const ProposedEntry& entry : entries) {
        if (entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

QString reason_of(const ProposedEntry* entry)
{
    if (!entry) {
        return {};
    }
    // Low-confidence entries get the prefix "unsicher: " that the top comment explains; a missing
    // entry gives an empty string, the same as the callback returns for paths it does not know.
    return entry->confidence == Confidence::Low ? QStringLiteral("unsicher: ") + entry->reason : entry->reason;
}

}  // namespace

const ProposedEntry* MappingProposal::field(QStringView key) const
{
    return find_entry(fields, key);
}

const ProposedEntry* MappingProposal::column(QStringView key) const
{
    return find_entry(columns, key);
}

YAML::Node MappingProposal::to_yaml() const
{
    YAML::Node document(YAML::NodeType::Map);
    document["mode"] = text_node(mode);
    // An empty sheet name is written as a null node, not as an empty string.
    document["sheet"] = sheet.isEmpty() ? null_node() : text_node(sheet);
    YAML::Node header(YAML::NodeType::Map);
    for (const ProposedEntry& entry : fields) {
        header[entry.key.toStdString()] = text_node(entry.value);
    }
    // Any mode other than named_ranges puts the header map under fields; the section is written
    // even when no field was proposed.
    document[mode == u"named_ranges" ? "named_ranges" : "fields"] = header;
    if (!line_items_table.isEmpty()) {
        document["line_items_table"] = text_node(line_items_table);
    }
    // The line section depends on columns alone: without columns the start_row and end_row entries
    // are dropped too.
    if (!columns.empty()) {
        YAML::Node line_items(YAML::NodeType::Map);
        for (const ProposedEntry& row : rows) {
            // start_row and end_row become YAML numbers when they parse as whole numbers, e.g.
            // "12" gives 12, while "auto" stays text.
            const std::optional<qint64> number = parse_whole_number(row.value);
            line_items[row.key.toStdString()] = number ? number_node(*number) : text_node(row.value);
        }
        YAML::Node column_section(YAML::NodeType::Map);
        for (const ProposedEntry& entry : columns) {
            column_section[entry.key.toStdString()] = text_node(entry.value);
        }
        line_items["columns"] = column_section;
        document["line_items"] = line_items;
    }
    YAML::Node tax(YAML::NodeType::Map);
    // Every proposal gets tax category S; nothing in the proposal chooses another.
    tax["category"] = text_node(QStringLiteral("S"));
    document["tax"] = tax;
    return document;
}

QStringList MappingProposal::missing_names() const
{
    QStringList names;
    for (const Missing& missing : not_found) {
        // Each entry reads e.g. "Mapping › Lieferdatum (delivery_date) – reason"; the dash part is
        // left out when the reason is empty.
        const QString name = missing.is_column ? mapping_column_name(missing.key) : mapping_field_name(missing.key);
        names << QStringLiteral("%1 (%2)%3").arg(name, missing.key,
                                                 missing.reason.isEmpty() ? QString() : QStringLiteral(" – ") + missing.reason);
    }
    return names;
}

QString MappingProposal::to_commented_yaml() const
{
    QStringList header{QStringLiteral("Von Tabulon vorgeschlagenes Mapping – bitte in der Vorschau prüfen."),
                       QStringLiteral("Hinter jedem Eintrag steht, woran er erkannt wurde; „unsicher“ heißt: "
                                      "besonders genau prüfen.")};
    // The missing list is added to the top comment only when something was not found, after a
    // blank line.
    if (!not_found.empty()) {
        header << QString() << QStringLiteral("Nicht gefunden (leer gelassen):");
        for (const QString& name : missing_names()) {
            header << QStringLiteral("  ") + name;
        }
    }
    // Must name the same section that to_yaml chose, or no header field would find its reason.
    const QString header_section = mode == u"named_ranges" ? QStringLiteral("named_ranges") : QStringLiteral("fields");
    return with_yaml_comments(render_yaml(to_yaml()), header, [&](const QStringList& path) {
        // The callback gets the key path of each YAML entry: header fields at depth two, start_row
        // and end_row under line_items, columns at depth three; the columns map itself under
        // line_items finds no row and gets an empty string.
        if (path.size() == 2 && path[0] == header_section) {
            return reason_of(field(path[1]));
        }
        if (path.size() == 2 && path[0] == u"line_items") {
            return reason_of(find_entry(rows, path[1]));
        }
        if (path.size() == 3 && path[0] == u"line_items" && path[1] == u"columns") {
            return reason_of(column(path[2]));
        }
        return QString();
    });
}

}  // namespace tabulon
