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

// The keys of EN 16931 business terms that small businesses write on some invoices: a
// deliver-to place, further address lines, references, remittance information, the VAT point
// date and a VAT currency; the mapping dialog has a section of their own for them.
inline constexpr std::array<FormField, 32> TERM_HEADER_FIELDS = {{
    {"deliver_to_name", "Lieferanschrift: Name:"},
    {"deliver_to_street", "Lieferanschrift: Straße:"},
    {"deliver_to_address_line2", "Lieferanschrift: Adresszeile 2 (c/o, Gebäude):"},
    {"deliver_to_address_line3", "Lieferanschrift: Adresszeile 3 (Etage):"},
    {"deliver_to_postcode", "Lieferanschrift: PLZ:"},
    {"deliver_to_city", "Lieferanschrift: Ort:"},
    {"deliver_to_subdivision", "Lieferanschrift: Bundesland/Region:"},
    {"deliver_to_country", "Lieferanschrift: Land (z. B. AT):"},
    {"deliver_to_location_id", "Lieferort-ID (z. B. GLN):"},
    {"deliver_to_location_scheme", "Schema der Lieferort-ID (z. B. 0088):"},
    {"buyer_trading_name", "Handelsname des Kunden:"},
    {"buyer_address_line2", "Kunden-Adresszeile 2 (c/o, Gebäude):"},
    {"buyer_address_line3", "Kunden-Adresszeile 3 (Etage):"},
    {"buyer_subdivision", "Kunden-Bundesland/Region:"},
    {"buyer_phone", "Kunden-Telefon:"},
    {"buyer_company_id", "Registernr. des Kunden (z. B. HRB):"},
    {"buyer_company_id_scheme", "Schema der Registernr. (z. B. 0204):"},
    {"buyer_electronic_address", "Elektronische Adresse des Kunden:"},
    {"buyer_electronic_address_scheme", "Schema der Adresse (z. B. EM, 0204):"},
    {"sales_order_reference", "Auftragsnummer (eigene):"},
    {"tender_reference", "Vergabe- oder Losnummer:"},
    {"receiving_advice_reference", "Wareneingangsmeldung:"},
    {"despatch_advice_reference", "Lieferschein-Nr.:"},
    {"invoiced_object", "Abgerechnetes Objekt (z. B. Zählernummer):"},
    {"invoiced_object_scheme", "Schema des Objekts:"},
    {"remittance_information", "Verwendungszweck:"},
    {"payment_means_text", "Zahlungsart in Worten:"},
    {"payee_id_scheme", "Schema der Kennung des Zahlungsempfängers:"},
    {"tax_point_date", "Steuerzeitpunkt (Datum):"},
    {"tax_point_code", "Steuerzeitpunkt-Code (3, 35, 432):"},
    {"tax_currency", "Steuerwährung (z. B. GBP):"},
    {"vat_amount_tax_currency", "MwSt.-Betrag in der Steuerwährung:"},
}};

inline constexpr std::array<FieldGroup, 5> TERM_HEADER_GROUPS = {{
    {"Lieferanschrift (wenn nicht an den Kunden geliefert wird):", 10},
    {"Anschrift und Kennungen des Kunden:", 9},
    {"Referenzen:", 6},
    {"Zahlung:", 3},
    {"Steuerzeitpunkt und Steuerwährung:", 4},
}};
static_assert(
    [] {
        std::size_t fields = 0;
        for (const FieldGroup& group : TERM_HEADER_GROUPS) {
            fields += group.count;
        }
        return fields;
    }() == TERM_HEADER_FIELDS.size(),
    "every term header field belongs to one group");

// Item details, price details, the buyer's order line and up to three discounts and surcharges
// of a line (key in `line_items.columns`).
inline constexpr std::array<FormField, 48> TERM_LINE_COLUMNS = {{
    {"item_description", "Artikelbeschreibung (lang):"},
    {"note", "Positionshinweis:"},
    {"buyer_item_id", "Artikel-Nr. des Kunden:"},
    {"standard_item_id", "GTIN/EAN:"},
    {"standard_item_scheme", "Schema der GTIN (leer = 0160):"},
    {"classification", "Warenklassifikation:"},
    {"classification_list", "Liste der Klassifikation (z. B. STI):"},
    {"classification_version", "Version der Liste:"},
    {"classification_2", "Zweite Klassifikation:"},
    {"classification_list_2", "Liste der zweiten Klassifikation:"},
    {"classification_version_2", "Version der zweiten Liste:"},
    {"origin_country", "Herkunftsland (z. B. CN):"},
    {"attributes", "Artikelmerkmale („Name: Wert“ je Zeile):"},
    {"attribute_name", "Merkmal-Name:"},
    {"attribute_value", "Merkmal-Wert:"},
    {"gross_price", "Listenpreis (brutto vor Preisnachlass):"},
    {"price_discount", "Preisnachlass je Einheit:"},
    {"base_quantity", "Preisbasismenge (z. B. 100):"},
    {"base_quantity_unit", "Einheit der Preisbasis:"},
    {"order_line_reference", "Bestellposition des Kunden:"},
    {"object_id", "Objekt der Position:"},
    {"object_scheme", "Schema des Objekts:"},
    {"accounting_reference", "Buchungskonto der Position:"},
    {"allowance_base", "Rabatt Basisbetrag:"},
    {"allowance_reason_code", "Rabatt Code:"},
    {"charge_percent", "Zuschlag %:"},
    {"charge_base", "Zuschlag Basisbetrag:"},
    {"charge_reason_code", "Zuschlag Code:"},
    {"allowance_amount_2", "Rabatt 2 Betrag:"},
    {"allowance_percent_2", "Rabatt 2 %:"},
    {"allowance_base_2", "Rabatt 2 Basisbetrag:"},
    {"allowance_reason_2", "Rabatt 2 Grund:"},
    {"allowance_reason_code_2", "Rabatt 2 Code:"},
    {"charge_amount_2", "Zuschlag 2 Betrag:"},
    {"charge_percent_2", "Zuschlag 2 %:"},
    {"charge_base_2", "Zuschlag 2 Basisbetrag:"},
    {"charge_reason_2", "Zuschlag 2 Grund:"},
    {"charge_reason_code_2", "Zuschlag 2 Code:"},
    {"allowance_amount_3", "Rabatt 3 Betrag:"},
    {"allowance_percent_3", "Rabatt 3 %:"},
    {"allowance_base_3", "Rabatt 3 Basisbetrag:"},
    {"allowance_reason_3", "Rabatt 3 Grund:"},
    {"allowance_reason_code_3", "Rabatt 3 Code:"},
    {"charge_amount_3", "Zuschlag 3 Betrag:"},
    {"charge_percent_3", "Zuschlag 3 %:"},
    {"charge_base_3", "Zuschlag 3 Basisbetrag:"},
    {"charge_reason_3", "Zuschlag 3 Grund:"},
    {"charge_reason_code_3", "Zuschlag 3 Code:"},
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
