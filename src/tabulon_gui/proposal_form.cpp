/*
 * Translates a mapping proposal into the mapping dialog's object names and judges the dialog's
 * state around it. It checks whether the form already holds entries a proposal would replace and
 * whether the company's mapping file is still untouched, and it builds the summary line shown
 * after filling. proposal_form_entries feeds both the summary's counts and the filling of the
 * form, so both see the same entries.
 */
#include "tabulon_gui/proposal_form.h"

#include "excel_reader/mapping_form.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tabulon {

std::vector<ProposedFormEntry> proposal_form_entries(const MappingProposal& proposal)
{
    // The order is fields, then the table name, then rows, then columns. The table name is always
    // marked high confidence.
    std::vector<ProposedFormEntry> entries;
    for (const ProposedEntry& field : proposal.fields) {
        entries.push_back({QStringLiteral("fields.") + field.key, field.value, field.confidence, field.reason});
    }
    if (!proposal.line_items_table.isEmpty()) {
        entries.push_back({QStringLiteral("line_items_table"), proposal.line_items_table, Confidence::High,
                           QStringLiteral("Excel-Tabelle mit den Spalten der Positionen")});
    }
    for (const ProposedEntry& row : proposal.rows) {
        // Any row with the value "auto" is emptied, not only the last one. Other row values pass
        // through unchanged.
        entries.push_back({row.key, row.value == u"auto" ? QString() : row.value, row.confidence, row.reason});
    }
    for (const ProposedEntry& column : proposal.columns) {
        entries.push_back({QStringLiteral("columns.") + column.key, column.value, column.confidence, column.reason});
    }
    return entries;
}

bool has_mapping_entries(const MappingValues& values)
{
    // Text made of spaces only counts as empty, so a form holding nothing but blanks has no
    // entries.
    const auto filled = [](const QString& text) { return !text.trimmed().isEmpty(); };
    return std::any_of(values.header.begin(), values.header.end(), filled) ||
           std::any_of(values.columns.begin(), values.columns.end(), filled) ||
           std::any_of(values.extras.header.begin(), values.extras.header.end(), filled) ||
           std::any_of(values.extras.line_columns.begin(), values.extras.line_columns.end(), filled) ||
           filled(values.table_name) || filled(values.start_row) || filled(values.end_row);
}

bool mapping_is_unwritten(const QString& mapping_path, const QString& template_path)
{
    if (!QFileInfo::exists(mapping_path)) {
        return true;
    }
    QFile mapping(mapping_path);
    QFile shipped(template_path);
    // A file that exists but cannot be read, or an unreadable template, counts as written.
    if (!mapping.open(QIODevice::ReadOnly) || !shipped.open(QIODevice::ReadOnly)) {
        return false;
    }
    // This is an exact byte comparison, so a copy that differs only in line endings already counts
    // as a mapping of its own.
    return mapping.readAll() == shipped.readAll();
}

QString proposal_summary(const MappingProposal& proposal, const QString& workbook)
{
    const std::vector<ProposedFormEntry> entries = proposal_form_entries(proposal);
    // Example: 12 entries, 3 of them with Low confidence, give "12 Einträge, davon 3 unsicher".
    const auto unsure = std::count_if(entries.begin(), entries.end(),
                                      [](const ProposedFormEntry& entry) { return entry.confidence == Confidence::Low; });
    QString text = QStringLiteral("Vorschlag aus „%1“: %2 Einträge, davon %3 unsicher (farbig markiert). "
                                  "Der Grund steht im Tooltip jedes Eintrags – bitte in der Vorschau prüfen.")
                       .arg(QFileInfo(workbook).fileName())
                       .arg(entries.size())
                       .arg(unsure);
    QStringList missing;
    for (const MappingProposal::Missing& entry : proposal.not_found) {
        QString name = entry.is_column ? mapping_column_name(entry.key) : mapping_field_name(entry.key);
        missing << name.remove(QStringLiteral("Mapping › "));
    }
    if (!missing.isEmpty()) {
        text += QStringLiteral("\nNicht gefunden: %1.").arg(missing.join(QStringLiteral(", ")));
    }
    return text;
}

}  // namespace tabulon
