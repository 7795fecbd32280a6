#pragma once

#include "platform/form_field.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>

namespace tabulon {

// The rows of the mapping dialog: every key of excel_mapping.yaml that the reader understands,
// with the label the form shows for it. The basic form comes first; the further keys sit under
// its folding "Weitere Angaben".

// The header fields of the mapping dialog, in the order of the form (key in `fields` or
// `named_ranges`). The further fields, such as buyer_country, are MORE_HEADER_FIELDS.
inline constexpr std::array<FormField, 19> HEADER_FIELDS = {{
    {"invoice_number", "Rechnungsnummer:"},
    {"invoice_date", "Rechnungsdatum:"},
    {"due_date", "Fälligkeitsdatum:"},
    {"delivery_date", "Lieferdatum:"},
    {"order_reference", "Bestellreferenz:"},
    {"payment_terms", "Zahlungsbedingungen:"},
    {"buyer_name", "Kundenname:"},
    {"buyer_id", "Kundennummer:"},
    {"buyer_street", "Kunden-Straße:"},
    {"buyer_postcode_city", "PLZ + Stadt (eine Zelle):"},
    {"buyer_postcode", "PLZ (separat):"},
    {"buyer_city", "Stadt (separat):"},
    {"buyer_email", "Kunden-E-Mail:"},
    {"leitweg_id", "Leitweg-ID (XRechnung BT-10):"},
    {"buyer_tax_id", "Kunden USt-IdNr.:"},
    {"net_total", "Nettobetrag:"},
    {"vat_rate", "MwSt.-Satz % (Standard):"},
    {"vat_amount", "MwSt.-Betrag:"},
    {"gross_total", "Gesamtbetrag:"},
}};

// The line-item columns, in the order of the form (key in `line_items.columns`). The rate of each
// line belongs here: an invoice with two rates is common, and without this column every line
// would silently take the header's rate.
inline constexpr std::array<FormField, 8> LINE_COLUMNS = {{
    {"position", "Positions-Nr.:"},
    {"description", "Beschreibung:"},
    {"quantity", "Menge:"},
    {"unit", "Einheit:"},
    {"article_id", "Artikel-Nr.:"},
    {"unit_price", "Einzelpreis:"},
    {"line_total", "Gesamtpreis:"},
    {"vat_rate", "MwSt.-Satz % je Position:"},
}};

// The keys beyond the basic form: documents other than plain invoices, references, periods,
// notes, discounts and surcharges, down payments, Skonto, the buyer's identifier, a payee, the
// way of paying, a VAT category per line.

// Header fields, in the order of the form (key in `fields` or `named_ranges`, like the basic
// header fields, and under the same mode rules).
inline constexpr std::array<FormField, 36> MORE_HEADER_FIELDS = {{
    {"document_type", "Rechnungsart (z. B. 381, Gutschrift):"},
    {"preceding_invoice_number", "Bezug: Rechnungsnummer:"},
    {"preceding_invoice_date", "Bezug: Rechnungsdatum:"},
    {"contract_reference", "Vertragsnummer:"},
    {"project_reference", "Projektnummer:"},
    {"buyer_accounting_reference", "Buchungskonto des Kunden:"},
    {"buyer_country", "Kunden-Land (z. B. AT):"},
    {"buyer_contact", "z. Hd. (Ansprechpartner des Kunden):"},
    {"period", "Leistungszeitraum (eine Zelle, z. B. November 2025):"},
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
    {"Rechnungsart, Bezüge und Kunde:", 8},
    {"Leistungszeitraum und Hinweis:", 5},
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
inline constexpr std::array<FormField, 8> MORE_LINE_COLUMNS = {{
    {"vat_category", "Steuerkategorie je Position:"},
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
    {"vat_rate", "MwSt.-Satz % je Rabatt/Zuschlag:"},
    {"vat_category", "Steuerkategorie je Rabatt/Zuschlag:"},
}};

// A header field by its key as the user finds it: "Mapping › Rechnungsnummer"; a key the form has
// no row for is named as the file's key.
QString mapping_field_name(QStringView key);

// A line column by its key: "Mapping › Positionen › Einzelpreis".
QString mapping_column_name(QStringView key);

// The label of a line column alone, for a note that names the path elsewhere: "Einzelpreis"; a
// key the form has no row for is named as the file's key.
QString mapping_column_label(QStringView key);

// A column of the rows of document discounts and surcharges: "Mapping › Rabatte und Zuschläge
// in Zeilen › Betrag".
QString mapping_allowance_column_name(QStringView key);

}  // namespace tabulon
