#pragma once

#include "excel_reader/attachments.h"
#include "excel_reader/mapping_form.h"

#include <QList>
#include <QString>

#include <yaml-cpp/yaml.h>

#include <array>

namespace tabulon {

// What the mapping dialog's section "Angaben nach EN 16931" shows: the header fields of a
// deliver-to place, further address lines, references, remittance information, the VAT point
// date and currency; the line columns of item and price details and of further discounts and
// surcharges; the supporting documents sent with every invoice. Texts as typed; an empty text
// removes its key, and every key the section does not own stays as it was.
struct MappingTerms {
    // In the order of TERM_HEADER_FIELDS.
    std::array<QString, TERM_HEADER_FIELDS.size()> header;
    // In the order of TERM_LINE_COLUMNS.
    std::array<QString, TERM_LINE_COLUMNS.size()> line_columns;
    // Top-level `attachments`, in the order of the file.
    QList<AttachmentEntry> attachments;

    static MappingTerms from_mapping(const YAML::Node& mapping, bool named_ranges);

    bool is_empty() const;
    bool operator==(const MappingTerms& other) const;

    // Why these values cannot be saved in `mode`, as a German sentence naming the field; empty
    // when they can.
    QString input_problem(const QString& mode) const;

    void write_header(YAML::Node& section) const;
    void write_line_columns(YAML::Node& columns) const;
    // Sets or removes `attachments` of the new mapping; an unchanged list stays as written.
    void write_top_level(YAML::Node& mapping) const;
};

}  // namespace tabulon
