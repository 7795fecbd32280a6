/*
 * Converts this section's part of a parsed mapping to texts and back. from_mapping reads the
 * header keys from the section the mode uses, then the line columns and the attachment list, and
 * input_problem checks them. The write methods set or remove only their own keys, and
 * write_top_level rewrites attachments only when the list has changed.
 */
#include "tabulon_gui/mapping_terms.h"

#include "tabulon_gui/mapping_checks.h"
#include "tabulon_gui/mapping_keys.h"

#include <algorithm>

namespace tabulon {

namespace {

QList<AttachmentEntry> read_attachments(const YAML::Node& node)
{
    QList<AttachmentEntry> attachments;
    // A missing or non-sequence key gives an empty list, and non-map entries are skipped;
    // write_top_level compares against this same reading, so such entries survive until the list
    // is edited.
    if (!node.IsDefined() || !node.IsSequence()) {
        return attachments;
    }
    for (const YAML::Node& entry : node) {
        if (entry.IsMap()) {
            // The order here is id, description, uri, file, which is also how the form's values()
            // builds entries.
            attachments.append({read_text(entry["id"]), read_text(entry["description"]), read_text(entry["uri"]),
                                read_text(entry["file"])});
        }
    }
    return attachments;
}

bool same_attachments(const QList<AttachmentEntry>& a, const QList<AttachmentEntry>& b)
{
    // The four-iterator std::equal also returns false for lists of different length.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const AttachmentEntry& x, const AttachmentEntry& y) {
        return x.id == y.id && x.description == y.description && x.uri == y.uri && x.file == y.file;
    });
}

}  // namespace

MappingTerms MappingTerms::from_mapping(const YAML::Node& mapping, bool named_ranges)
{
    MappingTerms values;
    values.header = read_keys(read_section(mapping, named_ranges ? "named_ranges" : "fields"), TERM_HEADER_FIELDS);
    values.line_columns = read_keys(read_section(read_section(mapping, "line_items"), "columns"), TERM_LINE_COLUMNS);
    values.attachments = read_attachments(mapping["attachments"]);
    return values;
}

bool MappingTerms::is_empty() const
{
    const auto all_empty = [](const auto& texts) {
        return std::all_of(texts.begin(), texts.end(), [](const QString& text) { return text.isEmpty(); });
    };
    return all_empty(header) && all_empty(line_columns) && attachments.isEmpty();
}

bool MappingTerms::operator==(const MappingTerms& other) const
{
    return header == other.header && line_columns == other.line_columns
        && same_attachments(attachments, other.attachments);
}

QString MappingTerms::input_problem(const QString& mode) const
{
    for (const AttachmentEntry& attachment : attachments) {
        // Only a filled file name is checked, in every mode and before the mode's own checks; an
        // entry with just an id or an address passes.
        if (!attachment.file.trimmed().isEmpty() && attachment_mime_type(attachment.file).isEmpty()) {
            return QStringLiteral("„Anlagen“: „%1“ ist kein erlaubter Dateityp (PDF, PNG, JPEG, CSV, XLSX, ODS).")
                .arg(attachment.file);
        }
    }
    // The keyword scan reads no cells or columns, so nothing further is checked.
    if (mode == u"keyword_scan") {
        return {};
    }
    // Header cells are checked only in fixed_cells; line columns are checked in named_ranges too,
    // with the prefix "Positionen: ".
    QString problem = mode == u"fixed_cells" ? first_cell_problem(TERM_HEADER_FIELDS, header) : QString();
    if (problem.isEmpty()) {
        problem = first_column_problem(TERM_LINE_COLUMNS, line_columns, QStringLiteral("Positionen: "));
    }
    return problem;
}

void MappingTerms::write_header(YAML::Node& section) const
{
    write_keys(section, TERM_HEADER_FIELDS, header);
}

void MappingTerms::write_line_columns(YAML::Node& columns) const
{
    write_keys(columns, TERM_LINE_COLUMNS, line_columns);
}

void MappingTerms::write_top_level(YAML::Node& mapping) const
{
    // mapping is the document being built, and MappingValues::apply_to has already copied the
    // loaded attachments into it; if the form's list reads the same, the written list keeps its
    // formatting and any keys beyond the four.
    if (same_attachments(attachments, read_attachments(mapping["attachments"]))) {
        return;
    }
    YAML::Node list(YAML::NodeType::Sequence);
    for (const AttachmentEntry& attachment : attachments) {
        YAML::Node entry(YAML::NodeType::Map);
        // Texts are trimmed and an empty one leaves its key out, so a row with all four texts
        // empty is dropped.
        write_or_remove(entry, "id", attachment.id.trimmed());
        write_or_remove(entry, "description", attachment.description.trimmed());
        write_or_remove(entry, "file", attachment.file.trimmed());
        write_or_remove(entry, "uri", attachment.uri.trimmed());
        if (entry.size() > 0) {
            list.push_back(entry);
        }
    }
    // With no rows left the key is removed rather than written as an empty list.
    if (list.size() == 0) {
        mapping.remove("attachments");
    } else {
        mapping["attachments"] = list;
    }
}

}  // namespace tabulon
