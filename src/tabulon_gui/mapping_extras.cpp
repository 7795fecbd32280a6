/*
 * Loads, compares, checks and writes the optional mapping keys held in MappingExtras. from_mapping
 * reads a parsed mapping into form texts, and input_problem decides whether those texts may be
 * saved in a mode. write_header, write_line_columns, write_tax and write_top_level then put the
 * texts back into a mapping that still holds the loaded file's values. Each writer only touches
 * the keys the form owns. The notes and exemptions lists are rewritten only when they differ from
 * what the node already holds, so a file whose lists did not change keeps its own layout.
 */
#include "tabulon_gui/mapping_extras.h"

#include "platform/yaml_values.h"
#include "tabulon_gui/mapping_checks.h"
#include "tabulon_gui/mapping_keys.h"

#include <algorithm>

namespace tabulon {

namespace {

// The notes as the reader takes them: a list of texts or of {text, subject_code}; notes without
// text say nothing and are left out.
QList<DocumentNote> read_notes(const YAML::Node& node)
{
    QList<DocumentNote> notes;
    // A missing or non-list `notes` gives no notes rather than an error.
    if (!node.IsDefined() || !node.IsSequence()) {
        return notes;
    }
    for (const YAML::Node& entry : node) {
        const bool is_map = entry.IsMap();
        // A map entry supplies text and subject_code, and any other entry is taken whole as the
        // text with an empty code.
        DocumentNote note{is_map ? read_text(entry["text"]) : read_text(entry),
                          is_map ? read_text(entry["subject_code"]) : QString()};
        // A note with only a subject_code is dropped here, so it never reaches the form.
        if (!note.text.trimmed().isEmpty()) {
            notes.append(note);
        }
    }
    return notes;
}

QList<std::pair<QString, VatExemption>> read_exemptions(const YAML::Node& tax)
{
    QList<std::pair<QString, VatExemption>> exemptions;
    for (const auto& entry : read_section(tax, "exemptions")) {
        const YAML::Node values = entry.second;
        // A category whose value is not a map still gets a row, with an empty reason and code.
        const bool is_map = values.IsDefined() && values.IsMap();
        exemptions.append({read_text(entry.first),
                           is_map ? VatExemption{read_text(values["reason"]), read_text(values["code"])} : VatExemption{}});
    }
    return exemptions;
}

bool same_notes(const QList<DocumentNote>& a, const QList<DocumentNote>& b)
{
    // The four-iterator std::equal also returns false when the lengths differ, so an added or
    // removed note counts as a change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const DocumentNote& x, const DocumentNote& y) {
        return x.text == y.text && x.subject_code == y.subject_code;
    });
}

bool same_exemptions(const QList<std::pair<QString, VatExemption>>& a, const QList<std::pair<QString, VatExemption>>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first == y.first && x.second.reason == y.second.reason && x.second.code == y.second.code;
    });
}

}  // namespace

MappingExtras MappingExtras::from_mapping(const YAML::Node& mapping, bool named_ranges)
{
    MappingExtras values;
    values.header = read_keys(read_section(mapping, named_ranges ? "named_ranges" : "fields"), MORE_HEADER_FIELDS);
    values.line_columns = read_keys(read_section(read_section(mapping, "line_items"), "columns"), MORE_LINE_COLUMNS);

    const YAML::Node rows = read_section(mapping, "allowances_charges");
    values.rows_table = read_text(rows["table"]);
    values.rows_start = read_text(rows["start_row"]);
    values.rows_end = read_text(rows["end_row"]);
    // Shows "auto" as an empty entry, matching the form's "leer = auto" label. Saving then removes
    // end_row, so the reader's default takes over.
    if (values.rows_end == u"auto") {
        values.rows_end.clear();
    }
    values.rows_columns = read_keys(read_section(rows, "columns"), ALLOWANCE_CHARGE_COLUMNS);

    values.document_type = read_text(mapping["document_type"]);
    values.notes = read_notes(mapping["notes"]);
    const YAML::Node tax = read_section(mapping, "tax");
    values.exemption_reason = read_text(tax["exemption_reason"]);
    values.exemption_code = read_text(tax["exemption_code"]);
    values.exemptions = read_exemptions(tax);
    return values;
}

bool MappingExtras::is_empty() const
{
    const auto all_empty = [](const auto& texts) {
        return std::all_of(texts.begin(), texts.end(), [](const QString& text) { return text.isEmpty(); });
    };
    // The six single texts are gathered into an array so that the same all_empty test covers them.
    return all_empty(header) && all_empty(line_columns) && all_empty(rows_columns)
        && all_empty(std::array<QString, 6>{rows_table, rows_start, rows_end, document_type, exemption_reason,
                                            exemption_code})
        && notes.isEmpty() && exemptions.isEmpty();
}

bool MappingExtras::operator==(const MappingExtras& other) const
{
    // Notes and exemptions are compared field by field in list order, so a reordered list is
    // unequal.
    return header == other.header && line_columns == other.line_columns && rows_table == other.rows_table
        && rows_start == other.rows_start && rows_end == other.rows_end && rows_columns == other.rows_columns
        && document_type == other.document_type && same_notes(notes, other.notes)
        && exemption_reason == other.exemption_reason && exemption_code == other.exemption_code
        && same_exemptions(exemptions, other.exemptions);
}

QString MappingExtras::input_problem(const QString& mode) const
{
    // Checks run in a fixed order and the first problem found is returned. Example: a note with
    // code "TXD" and blank text yields the Hinweise sentence before any row check.
    for (const DocumentNote& note : notes) {
        if (note.text.trimmed().isEmpty() && !note.subject_code.trimmed().isEmpty()) {
            return QStringLiteral("„Hinweise“: Zum Code „%1“ fehlt der Text.").arg(note.subject_code);
        }
    }
    for (const auto& [category, exemption] : exemptions) {
        // A row with a reason or code but no category is refused, because write_tax would silently
        // skip it.
        if (category.trimmed().isEmpty() && !(exemption.reason + exemption.code).trimmed().isEmpty()) {
            return QStringLiteral("„Befreiungsgründe weiterer Kategorien“: Zu „%1“ fehlt die Steuerkategorie (z. B. K).")
                .arg(exemption.reason.isEmpty() ? exemption.code : exemption.reason);
        }
    }
    QString problem = rows_problem(rows_start, rows_end, QStringLiteral("Rabatte/Zuschläge: Erste Zeile"),
                                   QStringLiteral("Rabatte/Zuschläge: Letzte Zeile"));
    // In keyword_scan the cell and column entries are disabled by MappingExtrasForm::set_mode, so
    // only the earlier checks apply.
    if (!problem.isEmpty() || mode == u"keyword_scan") {
        return problem;
    }
    if (mode == u"fixed_cells") {
        problem = first_cell_problem(MORE_HEADER_FIELDS, header);
    }
    if (problem.isEmpty()) {
        problem = first_column_problem(MORE_LINE_COLUMNS, line_columns, QStringLiteral("Positionen: "));
    }
    if (problem.isEmpty()) {
        problem = first_column_problem(ALLOWANCE_CHARGE_COLUMNS, rows_columns, QStringLiteral("Rabatte/Zuschläge: "));
    }
    // Without a first row the reader would start at row 1 and take a title for a discount.
    const bool has_columns = std::any_of(rows_columns.begin(), rows_columns.end(),
                                         [](const QString& letters) { return !letters.isEmpty(); });
    // Example: rows_columns holds "B", rows_start is empty and rows_table is "Rabatte". This
    // passes in named_ranges but fails in fixed_cells, where the table is not written.
    const bool named_table = mode == u"named_ranges" && !rows_table.trimmed().isEmpty();
    if (problem.isEmpty() && has_columns && rows_start.trimmed().isEmpty() && !named_table) {
        problem = mode == u"named_ranges"
            ? QStringLiteral("„Rabatte/Zuschläge“: Bitte die erste Zeile oder den Excel-Tabellennamen angeben.")
            : QStringLiteral("„Rabatte/Zuschläge“: Bitte die erste Zeile angeben.");
    }
    return problem;
}

void MappingExtras::write_header(YAML::Node& section) const
{
    write_keys(section, MORE_HEADER_FIELDS, header);
}

void MappingExtras::write_line_columns(YAML::Node& columns) const
{
    write_keys(columns, MORE_LINE_COLUMNS, line_columns);
}

void MappingExtras::write_tax(YAML::Node& tax) const
{
    write_or_remove(tax, "exemption_reason", exemption_reason);
    write_or_remove(tax, "exemption_code", exemption_code);
    // An unchanged list stays as the file wrote it.
    if (same_exemptions(exemptions, read_exemptions(tax))) {
        return;
    }
    YAML::Node section(YAML::NodeType::Map);
    for (const auto& [category, exemption] : exemptions) {
        if (category.trimmed().isEmpty()) {
            continue;
        }
        YAML::Node entry(YAML::NodeType::Map);
        write_or_remove(entry, "reason", exemption.reason);
        write_or_remove(entry, "code", exemption.code);
        // Categories are trimmed and upper-cased, so " k " is written as key "K". A category given
        // twice keeps the later row.
        section[category.trimmed().toUpper().toStdString()] = entry;
    }
    // If every row had a blank category, the `exemptions` key is removed rather than left as an
    // empty map.
    if (section.size() == 0) {
        tax.remove("exemptions");
    } else {
        tax["exemptions"] = section;
    }
}

void MappingExtras::write_top_level(YAML::Node& mapping, const QString& mode) const
{
    // This is the same node viewed as const. The notes compared below are therefore the loaded
    // ones, which the earlier writes leave untouched.
    const YAML::Node& loaded = mapping;
    // A clone is edited, so that keys the form does not own inside allowances_charges survive and
    // `mapping` changes only on reassignment.
    YAML::Node rows = YAML::Clone(read_section(loaded, "allowances_charges"));
    // Outside named_ranges the table entry is ignored and the key is removed.
    write_or_remove(rows, "table", mode == u"named_ranges" ? rows_table.trimmed() : QString());
    if (rows_start.trimmed().isEmpty()) {
        rows.remove("start_row");
    } else {
        // The dereference expects the text to parse as a whole number, as input_problem is meant
        // to have confirmed.
        rows["start_row"] = number_node(*parse_whole_number(rows_start));
    }
    if (rows_end.trimmed().isEmpty()) {
        rows.remove("end_row");
    } else {
        rows["end_row"] = number_node(*parse_whole_number(rows_end));
    }
    YAML::Node columns = YAML::Clone(read_section(rows, "columns"));
    write_keys(columns, ALLOWANCE_CHARGE_COLUMNS, rows_columns);
    if (columns.size() == 0) {
        rows.remove("columns");
    } else {
        rows["columns"] = columns;
    }
    // A section left with no keys is removed from the mapping instead of being written empty.
    if (rows.size() == 0) {
        mapping.remove("allowances_charges");
    } else {
        mapping["allowances_charges"] = rows;
    }

    write_or_remove(mapping, "document_type", document_type);

    // An unchanged list stays as the file wrote it (plain texts, say).
    if (same_notes(notes, read_notes(loaded["notes"]))) {
        return;
    }
    YAML::Node list(YAML::NodeType::Sequence);
    for (const DocumentNote& note : notes) {
        // Notes with blank text are left out, matching read_notes.
        if (note.text.trimmed().isEmpty()) {
            continue;
        }
        YAML::Node entry(YAML::NodeType::Map);
        entry["text"] = text_node(note.text);
        write_or_remove(entry, "subject_code", note.subject_code);
        list.push_back(entry);
    }
    if (list.size() == 0) {
        mapping.remove("notes");
    } else {
        mapping["notes"] = list;
    }
}

}  // namespace tabulon
