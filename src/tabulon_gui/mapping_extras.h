#pragma once

#include "excel_reader/mapping_form.h"
#include "invoice_parser/invoice.h"
#include "tabulon_gui/settings_values.h"

#include <QList>
#include <QString>

#include <yaml-cpp/yaml.h>

#include <array>
#include <cstddef>
#include <utility>

namespace tabulon {

// The mapping keys that the reader understands beyond the basic form: documents other than plain
// invoices, references, periods, notes, discounts and surcharges, down payments, Skonto, the
// buyer's identifier, a payee, the way of paying, a VAT category per line and exemptions. The
// mapping dialog shows them under "Weitere Angaben", so that no mapping needs hand-editing.

// The document types of the fixed `document_type` selector: code and label. The empty code
// writes no key (a plain invoice, or the type from the workbook's cell).
inline constexpr std::array<FormField, 9> DOCUMENT_TYPES = {{
    {"", "(keine – Rechnung oder Angabe aus der Zelle)"},
    {"380", "380 – Rechnung"},
    {"381", "381 – Gutschrift"},
    {"384", "384 – Rechnungskorrektur"},
    {"389", "389 – Gutschrift im Gutschriftverfahren"},
    {"326", "326 – Teilrechnung"},
    {"875", "875 – Abschlagsrechnung"},
    {"876", "876 – Teilschlussrechnung"},
    {"877", "877 – Schlussrechnung"},
}};

// What the mapping dialog shows of these keys, texts as typed. An empty text means the key is not
// written; a key that the file has and the form owns is replaced or, when emptied, removed, while
// every key the form does not own stays as it was.
struct MappingExtras {
    // In the order of MORE_HEADER_FIELDS.
    std::array<QString, MORE_HEADER_FIELDS.size()> header;
    // In the order of MORE_LINE_COLUMNS.
    std::array<QString, MORE_LINE_COLUMNS.size()> line_columns;
    // Section `allowances_charges`: its workbook table (mode "named_ranges"), its rows, and its
    // columns in the order of ALLOWANCE_CHARGE_COLUMNS.
    QString rows_table;
    QString rows_start;
    QString rows_end;
    std::array<QString, ALLOWANCE_CHARGE_COLUMNS.size()> rows_columns;
    // Top-level `document_type` as written: usually a code of DOCUMENT_TYPES, but a text that
    // the file holds (such as "Gutschrift") is kept as it is.
    QString document_type;
    // Top-level `notes`, in the order of the file.
    QList<DocumentNote> notes;
    // `tax.exemption_reason` and `tax.exemption_code` (of the invoice's category), and
    // `tax.exemptions` (of other categories that lines name), in the order of the file.
    QString exemption_reason;
    QString exemption_code;
    QList<std::pair<QString, VatExemption>> exemptions;

    // The values of a parsed mapping; header fields come from `named_ranges` when `named_ranges`
    // is set, else from `fields`. A last row "auto" shows as empty.
    static MappingExtras from_mapping(const YAML::Node& mapping, bool named_ranges);

    // Whether no entry holds anything.
    bool is_empty() const;

    // Every text the same, notes and exemptions in the same order.
    bool operator==(const MappingExtras& other) const;

    // Why these values cannot be saved in `mode`, as a German sentence naming the field; empty
    // when they can.
    QString input_problem(const QString& mode) const;

    // Sets or removes the keys of the form in the header-field section and in the line columns.
    void write_header(YAML::Node& section) const;
    void write_line_columns(YAML::Node& columns) const;
    // Sets or removes exemption_reason, exemption_code and exemptions in the `tax` section.
    void write_tax(YAML::Node& tax) const;
    // Sets or removes `allowances_charges`, `document_type` and `notes` of the new mapping, which
    // holds the loaded file's values of these keys. The table is written only in "named_ranges".
    void write_top_level(YAML::Node& mapping, const QString& mode) const;
};

}  // namespace tabulon
