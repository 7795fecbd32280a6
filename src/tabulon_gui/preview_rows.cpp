/*
 * Turns a parsed invoice and the mapping form into the labelled rows of the preview's header
 * table. A fixed table of 21 fields pairs each label with a function that pulls its text from the
 * invoice and with the mapping keys it was read from. source_text turns those keys into a cell or
 * name reference, the keyword-scan note, or a fallback. preview_rows then appends computed rows:
 * one per document allowance or charge, the net after them, one per VAT group, prepaid and
 * rounding when they matter, and always the amount due.
 */
#include "tabulon_gui/preview_rows.h"

#include "invoice_parser/payment_code.h"
#include "invoice_parser/vat_breakdown.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tabulon {

namespace {

QString date_text(const OptionalDate& date)
{
    // A missing date gives an empty string, so its row counts as empty and is marked.
    return date ? date->toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString document_type_text(const QString& code)
{
    for (const FormField& type : DOCUMENT_TYPES) {
        // An empty code is not matched against the types; it comes back as it is, and the row
        // stays empty.
        if (code == QLatin1String(type.key) && !code.isEmpty()) {
            return QString::fromUtf8(type.label);
        }
    }
    return code;
}

QString payment_text(const QString& code)
{
    // The checks run in this order and the first that holds labels the code; codes outside all
    // three groups are shown bare.
    if (is_direct_debit(code)) {
        return code + QStringLiteral(" – Lastschrift");
    }
    if (is_card_payment(code)) {
        return code + QStringLiteral(" – Karte");
    }
    if (is_credit_transfer(code)) {
        return code + QStringLiteral(" – Überweisung");
    }
    return code;
}

// One fixed row: its label, how to get the value out of the invoice, the mapping keys it is read
// from (the first filled one is shown as the source), and what to show when none is filled.
struct PreviewField {
    const char* label;
    // The captureless lambdas in PREVIEW_FIELDS convert to this plain function pointer.
    QString (*value)(const Invoice&);
    // Up to two keys; unused places are null.
    std::array<const char*, 2> keys;
    // Shown as the source when no key yields an entry.
    const char* otherwise;
};

constexpr const char* NOT_MAPPED = "nicht im Mapping eingetragen";
constexpr const char* COMPUTED = "berechnet";

// Order here is the row order of the table. PLZ and Stadt list buyer_postcode_city first, so a
// combined entry wins over separate ones. Steuerkategorie has no keys, so its source is always its
// fallback text.
const std::array<PreviewField, 21> PREVIEW_FIELDS = {{
    {"Rechnungsnummer", [](const Invoice& i) { return i.invoice_number; }, {{"invoice_number", nullptr}}, NOT_MAPPED},
    {"Rechnungsart", [](const Invoice& i) { return document_type_text(i.type_code); }, {{"document_type", nullptr}},
     "Mapping (fest) oder 380"},
    {"Rechnungsdatum", [](const Invoice& i) { return date_text(i.invoice_date); }, {{"invoice_date", nullptr}}, NOT_MAPPED},
    {"Lieferdatum", [](const Invoice& i) { return date_text(i.delivery_date); }, {{"delivery_date", nullptr}}, NOT_MAPPED},
    {"Fälligkeitsdatum", [](const Invoice& i) { return date_text(i.due_date); }, {{"due_date", nullptr}}, NOT_MAPPED},
    {"Bestellreferenz", [](const Invoice& i) { return i.order_reference; }, {{"order_reference", nullptr}}, NOT_MAPPED},
    {"Zahlungsbedingungen", [](const Invoice& i) { return i.payment_terms; }, {{"payment_terms", nullptr}}, NOT_MAPPED},
    {"Zahlungsart", [](const Invoice& i) { return payment_text(i.payment_means.code); }, {{"payment_means_code", nullptr}},
     "Einstellungen oder 58"},
    {"Leitweg-ID", [](const Invoice& i) { return i.leitweg_id; }, {{"leitweg_id", nullptr}}, NOT_MAPPED},
    {"Kundenname", [](const Invoice& i) { return i.buyer.name; }, {{"buyer_name", nullptr}}, NOT_MAPPED},
    {"Kundennummer", [](const Invoice& i) { return i.buyer.id; }, {{"buyer_id", nullptr}}, NOT_MAPPED},
    {"Kunden-Straße", [](const Invoice& i) { return i.buyer.street; }, {{"buyer_street", nullptr}}, NOT_MAPPED},
    {"PLZ", [](const Invoice& i) { return i.buyer.postcode; }, {{"buyer_postcode_city", "buyer_postcode"}}, NOT_MAPPED},
    {"Stadt", [](const Invoice& i) { return i.buyer.city; }, {{"buyer_postcode_city", "buyer_city"}}, NOT_MAPPED},
    {"Kunden-E-Mail", [](const Invoice& i) { return i.buyer.email; }, {{"buyer_email", nullptr}}, NOT_MAPPED},
    {"Kunden USt-IdNr.", [](const Invoice& i) { return i.buyer.tax_id; }, {{"buyer_tax_id", nullptr}}, NOT_MAPPED},
    {"Nettobetrag", [](const Invoice& i) { return i.net_total.to_string(); }, {{"net_total", nullptr}}, NOT_MAPPED},
    {"MwSt.-Satz % (Standard)", [](const Invoice& i) { return i.vat_rate.to_string(); }, {{"vat_rate", nullptr}}, NOT_MAPPED},
    {"MwSt.-Betrag", [](const Invoice& i) { return i.vat_amount.to_string(); }, {{"vat_amount", nullptr}}, NOT_MAPPED},
    {"Gesamtbetrag", [](const Invoice& i) { return i.gross_total.to_string(); }, {{"gross_total", nullptr}}, NOT_MAPPED},
    {"Steuerkategorie",
     [](const Invoice& i) {
         // Appends the exemption reason only when there is one; with category E and reason R the
         // value is "E – R".
         return i.vat_exemption_reason.isEmpty() ? i.vat_category
                                                 : i.vat_category + QStringLiteral(" – ") + i.vat_exemption_reason;
     },
     {{nullptr, nullptr}}, "Mapping: Steuerkategorie"},
}};

// The entry of the form for a header-field key; empty when the form has none or it is empty.
QString form_entry(const MappingValues& form, std::string_view key)
{
    // HEADER_FIELDS and MORE_HEADER_FIELDS run in parallel with form.header and
    // form.extras.header, so position i of a key list is position i of its values.
    for (std::size_t i = 0; i < HEADER_FIELDS.size(); ++i) {
        if (key == HEADER_FIELDS[i].key) {
            return form.header[i];
        }
    }
    for (std::size_t i = 0; i < MORE_HEADER_FIELDS.size(); ++i) {
        if (key == MORE_HEADER_FIELDS[i].key) {
            return form.extras.header[i];
        }
    }
    return {};
}

// Where a field was read from, in the words of the form.
QString source_text(const std::array<const char*, 2>& keys, const char* otherwise, const MappingValues& form)
{
    // In keyword-scan mode no cells are consulted. A first key found among HEADER_FIELDS is
    // reported as coming from the scan; any other key gets the fallback text. Only the first key
    // is checked here.
    if (form.mode == MODE_KEYWORD_SCAN && keys[0] != nullptr) {
        // The keyword scan looks for the basic header fields only.
        const bool scanned = std::any_of(HEADER_FIELDS.begin(), HEADER_FIELDS.end(),
                                         [&](const FormField& field) { return std::string_view(keys[0]) == field.key; });
        return scanned ? QStringLiteral("Schlüsselwort-Suche") : QString::fromUtf8(otherwise);
    }
    // Otherwise the first key with a non-empty entry names the source, and null slots are skipped.
    // An entry B4 gives "Zelle B4", or "Name B4" in named-ranges mode.
    for (const char* key : keys) {
        const QString entry = key ? form_entry(form, key) : QString();
        if (!entry.isEmpty()) {
            return (form.mode == MODE_NAMED_RANGES ? QStringLiteral("Name %1") : QStringLiteral("Zelle %1")).arg(entry);
        }
    }
    return QString::fromUtf8(otherwise);
}

QString percent_text(const Decimal& rate)
{
    return rate.normalized().to_string() + QStringLiteral(" %");
}

}  // namespace

QList<PreviewRow> preview_rows(const Invoice& invoice, const MappingValues& form)
{
    QList<PreviewRow> rows;
    for (const PreviewField& field : PREVIEW_FIELDS) {
        rows.append({QString::fromUtf8(field.label), field.value(invoice), source_text(field.keys, field.otherwise, form)});
    }

    // Totals are computed once and feed the net-after row, prepaid, rounding and the amount due.
    const MonetaryTotals totals = monetary_totals(invoice);
    for (const AllowanceCharge& entry : invoice.allowances_charges) {
        rows.append({entry.is_charge ? QStringLiteral("Zuschlag") : QStringLiteral("Rabatt"),
                     QStringLiteral("%1 – %2 (MwSt. %3)")
                         .arg(entry.amount.to_string(), entry.reason, percent_text(entry.vat_rate)),
                     QStringLiteral("Rabatt-/Zuschlag-Angaben")});
    }
    // The net after allowances and charges appears only when the invoice has at least one of them.
    if (!invoice.allowances_charges.isEmpty()) {
        rows.append({QStringLiteral("Netto nach Rabatten/Zuschlägen"), totals.tax_basis.to_string(),
                     QString::fromUtf8(COMPUTED)});
    }
    for (const VatGroup& group : vat_breakdown(invoice)) {
        rows.append({QStringLiteral("MwSt. %1 (%2)").arg(percent_text(group.rate), group.category),
                     QStringLiteral("%1 auf %2").arg(group.tax.to_string(), group.basis.to_string()),
                     QString::fromUtf8(COMPUTED)});
    }
    // Single-key arrays let these rows use source_text like the fixed fields.
    const std::array<const char*, 2> prepaid_key{{"prepaid_amount", nullptr}};
    const std::array<const char*, 2> rounding_key{{"rounding_amount", nullptr}};
    // Prepaid and rounding show when they carry an amount or when the form maps an entry for them,
    // so a mapped entry that read zero still appears.
    if (!totals.prepaid.is_zero() || !form_entry(form, "prepaid_amount").isEmpty()) {
        rows.append({QStringLiteral("Bereits gezahlt"), totals.prepaid.to_string(), source_text(prepaid_key, NOT_MAPPED, form)});
    }
    if (!totals.rounding.is_zero() || !form_entry(form, "rounding_amount").isEmpty()) {
        rows.append({QStringLiteral("Rundung"), totals.rounding.to_string(), source_text(rounding_key, NOT_MAPPED, form)});
    }
    // The amount due is appended unconditionally and is always the last row.
    rows.append({QStringLiteral("Zahlbetrag"), totals.due_payable.to_string(), QString::fromUtf8(COMPUTED)});
    return rows;
}

}  // namespace tabulon
