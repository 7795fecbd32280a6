#pragma once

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
// buyer's identifier, a payee, the way of paying, several VAT rates and exemptions. The mapping dialog shows them under "Weitere Angaben", so that no
// mapping needs hand-editing.

// Header fields, in the order of the form (key in `fields` or `named_ranges`, like the basic
// header fields, and under the same mode rules).
inline constexpr std::array<FormField, 34> MORE_HEADER_FIELDS = {{
    {"document_type", "Rechnungsart (z. B. 381, Gutschrift):"},
    {"preceding_invoice_number", "Bezug: Rechnungsnummer:"},
    {"preceding_invoice_date", "Bezug: Rechnungsdatum:"},
    {"contract_reference", "Vertragsnummer:"},
    {"project_reference", "Projektnummer:"},
    {"buyer_accounting_reference", "Buchungskonto des Kunden:"},
    {"buyer_country", "Kunden-Land (z. B. AT):"},
    {"period_start", "Leistungszeitraum von:"},
    {"period_end", "Leistungszeitraum bis:"},
    {"note", "Hinweis-Text:"},
    {"note_subject_code", "Hinweis-Code (z. B. AAI):"},
    {"allowance_percent", "Rabatt %:"},
    {"allowance_amount", "Rabatt-Betrag:"},
    {"allowance_reason", "Rabatt-Grund:"},
    {"allowance_reason_code", "Rabatt-Code (z. B. 95):"},
    {"charge_amount", "Zuschlag-Betrag (z. B. Versand):"},
    {"charge_vat_rate", "Zuschlag MwSt.-Satz %:"},
    {"charge_reason", "Zuschlag-Grund:"},
    {"charge_reason_code", "Zuschlag-Code (z. B. FC):"},
    {"prepaid_amount", "Bereits gezahlt (Anzahlung):"},
    {"rounding_amount", "Rundungsbetrag:"},
    {"skonto_days", "Skonto-Frist (Tage):"},
    {"skonto_percent", "Skonto %:"},
    {"skonto_base", "Skonto-Basisbetrag:"},
    {"buyer_identifier", "Kennung des Kunden (z. B. GLN):"},
    {"buyer_identifier_scheme", "Schema der Kennung (z. B. 0088):"},
    {"payee_name", "Zahlungsempfänger:"},
    {"payee_id", "Kennung des Zahlungsempfängers:"},
    {"payee_company_id", "Registernr. des Zahlungsempfängers:"},
    {"payment_means_code", "Zahlungsart (z. B. 58, Lastschrift):"},
    {"mandate_reference", "Mandatsreferenz (Lastschrift):"},
    {"debited_account", "IBAN des Kunden (Lastschrift):"},
    {"card_number", "Kartennummer (letzte Ziffern):"},
    {"card_holder", "Karteninhaber:"},
}};

// The headings that group MORE_HEADER_FIELDS: each heading with the number of fields under it.
struct FieldGroup {
    const char* heading;
    std::size_t count;
};
inline constexpr std::array<FieldGroup, 6> MORE_HEADER_GROUPS = {{
    {"Rechnungsart, Bezüge und Kunde:", 7},
    {"Leistungszeitraum und Hinweis:", 4},
    {"Ein Rabatt und ein Zuschlag auf die ganze Rechnung:", 8},
    {"Anzahlung, Rundung und Skonto:", 5},
    {"Kennung des Kunden und abweichender Zahlungsempfänger:", 5},
    {"Zahlungsart dieser Rechnung (sonst die der Einstellungen):", 5},
}};
static_assert(
    [] {
        std::size_t fields = 0;
        for (const FieldGroup& group : MORE_HEADER_GROUPS) {
            fields += group.count;
        }
        return fields;
    }() == MORE_HEADER_FIELDS.size(),
    "every further header field belongs to one group");

// Further line columns (key in `line_items.columns`), under the mode rules of the basic columns.
inline constexpr std::array<FormField, 9> MORE_LINE_COLUMNS = {{
    {"vat_rate", "MwSt.-Satz %:"},
    {"vat_category", "Steuerkategorie:"},
    {"allowance_percent", "Rabatt %:"},
    {"allowance_amount", "Rabatt-Betrag:"},
    {"allowance_reason", "Rabatt-Grund:"},
    {"charge_amount", "Zuschlag-Betrag:"},
    {"charge_reason", "Zuschlag-Grund:"},
    {"period_start", "Leistungszeitraum von:"},
    {"period_end", "Leistungszeitraum bis:"},
}};

// The columns of several document discounts and surcharges in rows (key in
// `allowances_charges.columns`).
inline constexpr std::array<FormField, 7> ALLOWANCE_CHARGE_COLUMNS = {{
    {"reason", "Grund:"},
    {"reason_code", "Code:"},
    {"amount", "Betrag (Rabatt negativ):"},
    {"percent", "Prozent:"},
    {"base", "Basisbetrag:"},
    {"vat_rate", "MwSt.-Satz %:"},
    {"vat_category", "Steuerkategorie:"},
}};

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
