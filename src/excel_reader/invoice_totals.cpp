#include "excel_reader/invoice_totals.h"

#include "excel_reader/mapping_form.h"
#include "invoice_parser/amount_text.h"
#include "invoice_parser/vat_breakdown.h"
#include "invoice_parser/vat_category.h"
#include "platform/logging.h"

#include <QHash>

#include <algorithm>

namespace tabulon {

namespace {

// The warning list as the log shows it: ['first', 'second'].
QString list_text(const QStringList& texts)
{
    QStringList quoted;
    quoted.reserve(texts.size());
    for (const QString& text : texts) {
        quoted << QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The VAT of the invoice's lines and document allowances and charges: one rounding per category
// and rate, half away from zero. With a single rate, the tax basis times that rate, half-even, as
// the invoice states it.
Decimal computed_vat(const Invoice& invoice)
{
    const QList<VatGroup> groups = vat_groups(invoice);
    if (groups.size() == 1) {
        const Decimal& rate = groups.first().rate;
        return rate.is_zero() ? Decimal()
                              : (monetary_totals(invoice).tax_basis * rate / Decimal(100)).quantize(2, Rounding::HalfEven);
    }
    Decimal total;
    for (const VatGroup& group : groups) {
        total += group.tax;
    }
    return total;
}

// More apart than a cent of rounding.
bool differ(const Decimal& a, const Decimal& b)
{
    const Decimal difference = a.quantize(2, Rounding::HalfEven) - b.quantize(2, Rounding::HalfEven);
    return (difference.is_negative() ? -difference : difference) > Decimal::from_string(u"0.01");
}

// The official rules allow the VAT to be off by less than one unit; the rule check names larger
// differences with their rule.
bool below_official_tolerance(const Decimal& a, const Decimal& b)
{
    const Decimal difference = a - b;
    return (difference.is_negative() ? -difference : difference) < Decimal(1);
}

// Whether the category carries a rate of its own (unknown codes are taken as if they did).
bool category_has_rate(const TaxMapping& tax)
{
    const VatCategory* category = find_vat_category(tax.category.trimmed().isEmpty() ? QStringLiteral("S")
                                                                                      : tax.category.trimmed().toUpper());
    return !category || category->rate == CategoryRate::Positive || category->rate == CategoryRate::NotNegative;
}

// The line's own discounts (negative) and surcharges, which its amount already contains.
Decimal line_adjustment(const LineItem& line)
{
    Decimal adjustment;
    for (const AllowanceCharge& allowance_charge : line.allowances_charges) {
        adjustment += allowance_charge.is_charge ? allowance_charge.amount : -allowance_charge.amount;
    }
    return adjustment;
}

// "19 % von 100,00 € = 19,00 €; 7 % von 50,00 € = 3,50 €"
QString groups_text(const QList<VatGroup>& groups)
{
    QStringList parts;
    for (const VatGroup& group : groups) {
        parts << QStringLiteral("%1 von %2 = %3").arg(percent_text(group.rate), euro_text(group.basis), euro_text(group.tax));
    }
    return parts.join(QStringLiteral("; "));
}

// "7 %: 3,50 €, 19 %: 41,80 €"; with several categories each rate names its own ("0 % (E): 0,00 €").
QString tax_per_rate_text(const QList<VatGroup>& groups)
{
    const bool several_categories = std::any_of(groups.begin(), groups.end(), [&](const VatGroup& group) {
        return group.category != groups.first().category;
    });
    QStringList parts;
    for (const VatGroup& group : groups) {
        const QString rate = several_categories ? QStringLiteral("%1 (%2)").arg(percent_text(group.rate), group.category)
                                                : percent_text(group.rate);
        parts << QStringLiteral("%1: %2").arg(rate, euro_text(group.tax));
    }
    return parts.join(QStringLiteral(", "));
}

// Whether the lines carry different rates of their own, rather than the rates differing only
// through document discounts and surcharges.
bool lines_have_several_rates(const Invoice& invoice)
{
    return std::any_of(invoice.line_items.begin(), invoice.line_items.end(), [&](const LineItem& line) {
        return line.vat_rate != invoice.line_items.first().vat_rate;
    });
}

// The VAT total of the workbook against the VAT of its rates, as a hint where to look: the total's
// cell, or the rate column or the rates of the discounts and surcharges that make up the groups.
QString vat_sum_note(const Invoice& invoice, const Decimal& stated, const QList<VatGroup>& groups,
                     const Decimal& computed, const FieldLocation& location)
{
    const QString look_at = lines_have_several_rates(invoice)
        ? QStringLiteral("Zelle oder Spalte „%1“ prüfen").arg(mapping_column_label(u"vat_rate"))
        : QStringLiteral("Zelle oder die MwSt.-Sätze der Rabatte und Zuschläge prüfen");
    return QStringLiteral("MwSt.-Betrag %1 in %2 (%3) ist nicht die Summe der MwSt. je Satz (%4 = %5) – %6")
        .arg(euro_text(stated), location(u"vat_amount"), mapping_field_name(u"vat_amount"), tax_per_rate_text(groups),
             euro_text(computed), look_at);
}

// The category may have set rates of the sheet to 0 and computed the VAT anew; a VAT total the
// workbook states stays where the rates as they are now still add up to it.
void keep_stated_vat(Invoice& invoice, const ReadFigures& read)
{
    if (!read.vat || *read.vat == invoice.vat_amount || vat_groups(invoice).size() < 2
        || !groups_adding_up_to(vat_groups(invoice), *read.vat)) {
        return;
    }
    invoice.vat_amount = *read.vat;
    invoice.gross_total = monetary_totals(invoice).tax_basis + invoice.vat_amount;
}

}  // namespace

void _finish_totals(Invoice& invoice, bool rate_read, const TaxMapping& tax, const FieldLocation& location)
{
    const auto given = [](const Decimal& figure) {
        return figure.is_zero() ? std::nullopt : std::optional<Decimal>(figure);
    };
    const ReadFigures read{!invoice.net_total.is_zero(), given(invoice.vat_amount), given(invoice.gross_total),
                           rate_read};
    _calculate_totals(invoice);
    _validate(invoice);
    _apply_tax_category(invoice, tax);
    keep_stated_vat(invoice, read);
    _cross_check(invoice, read, tax, location);
}

void _cross_check(Invoice& invoice, const ReadFigures& read, const TaxMapping& tax, const FieldLocation& location)
{
    QStringList& notes = invoice.parse_warnings;
    for (const LineItem& line : std::as_const(invoice.line_items)) {
        if (line.unit_price.is_zero() || line.line_total.is_zero()) {
            continue;
        }
        const Decimal product = line.quantity * line.unit_price + line_adjustment(line);
        if (differ(product, line.line_total)) {
            notes << QStringLiteral("Position %1: Menge × Einzelpreis ergibt %2, in Excel stehen %3 – Menge, Preis "
                                    "und Betrag der Position prüfen.")
                         .arg(line.position, euro_text(product), euro_text(line.line_total));
        }
    }
    const bool has_rate = category_has_rate(tax);
    const Decimal basis = monetary_totals(invoice).tax_basis;
    if (read.gross && !basis.is_zero()) {
        const Decimal sum = basis + invoice.vat_amount;
        if (differ(sum, *read.gross)) {
            notes << QStringLiteral("Bruttobetrag in %5 (%1) ist nicht Netto + USt (%2 + %3 = %4) – in der "
                                    "eRechnung steht %4; Beträge in Excel prüfen.")
                         .arg(euro_text(*read.gross), euro_text(basis), euro_text(invoice.vat_amount), euro_text(sum),
                              location(u"gross_total"));
        }
    }
    if (!has_rate || basis.is_zero()) {
        return;
    }
    const QList<VatGroup> groups = vat_groups(invoice);
    if (groups.size() > 1) {
        // The lines carry their own rates, so no single rate was assumed; the VAT is checked per rate.
        const Decimal computed = computed_vat(invoice);
        if (!read.vat) {
            notes << QStringLiteral("USt-Betrag nicht in Excel gefunden – berechnet je Steuersatz: %1; zusammen %2.")
                         .arg(groups_text(groups), euro_text(computed));
        } else if (!groups_adding_up_to(groups, *read.vat) && below_official_tolerance(*read.vat, computed)) {
            notes << vat_sum_note(invoice, *read.vat, groups, computed, location);
        }
        return;
    }
    // The one rate everything is taxed at: the lines' own when they all carry it.
    const Decimal rate = groups.first().rate;
    const Decimal computed = (basis * rate / Decimal(100)).quantize(2, Rounding::HalfEven);
    if (!read.rate) {
        notes << QStringLiteral("USt-Satz nicht in Excel gefunden – %1 angenommen; gilt ein anderer Satz, %2 "
                                "zuordnen, bei mehreren Sätzen %3.")
                     .arg(percent_text(rate), mapping_field_name(u"vat_rate"), mapping_column_name(u"vat_rate"));
    }
    if (!read.vat) {
        notes << QStringLiteral("USt-Betrag nicht in Excel gefunden – berechnet als %1 von %2 = %3.")
                     .arg(percent_text(rate), euro_text(basis), euro_text(computed));
    } else if (differ(*read.vat, computed) && below_official_tolerance(*read.vat, computed)) {
        notes << QStringLiteral("USt-Betrag in %5 (%1) ist nicht %2 von %3 (%4) – Steuersatz und Beträge in "
                                "Excel prüfen.")
                     .arg(euro_text(*read.vat), percent_text(rate), euro_text(basis), euro_text(computed),
                          location(u"vat_amount"));
    }
}

void _calculate_totals(Invoice& invoice)
{
    if (!invoice.line_items.isEmpty() && invoice.net_total.is_zero()) {
        Decimal lines_net;
        for (const LineItem& line : std::as_const(invoice.line_items)) {
            lines_net += line.line_total;
        }
        invoice.net_total = lines_net;
    }
    const Decimal tax_basis = monetary_totals(invoice).tax_basis;
    if (!tax_basis.is_zero() && invoice.vat_amount.is_zero()) {
        invoice.vat_amount = computed_vat(invoice);
    }
    // Without VAT (rate 0) the gross is the net, not 0: a zero-rated invoice still has a total.
    if (!tax_basis.is_zero() && invoice.gross_total.is_zero()) {
        invoice.gross_total = tax_basis + invoice.vat_amount;
    }
}

void _validate(Invoice& invoice)
{
    QStringList warnings;
    if (invoice.invoice_number.isEmpty()) {
        warnings << QStringLiteral("Rechnungsnummer fehlt – Zell-Mapping prüfen");
    }
    if (!invoice.invoice_date) {
        warnings << QStringLiteral("Rechnungsdatum fehlt – Zell-Mapping prüfen");
    }
    if (invoice.buyer.name.isEmpty()) {
        warnings << QStringLiteral("Kundenname fehlt – Zell-Mapping prüfen");
    }
    if (invoice.gross_total.is_zero()) {
        warnings << QStringLiteral("Gesamtbetrag ist 0 – Zell-Mapping prüfen");
    }
    // Notes made while reading (dates that could not be read) follow the missing essentials.
    invoice.parse_warnings = warnings + invoice.parse_warnings;
    if (!warnings.isEmpty()) {
        qCWarning(lc_excel_reader).noquote() << QStringLiteral("Mapping-Warnungen: %1").arg(list_text(warnings));
    }
}

void _apply_tax_category(Invoice& invoice, const TaxMapping& tax)
{
    const QString code = tax.category.trimmed().isEmpty() ? QStringLiteral("S") : tax.category.trimmed().toUpper();
    invoice.vat_category = code;
    bool rates_changed = false;
    // An unknown code is only stored; the rule check names it.
    if (const VatCategory* category = find_vat_category(code)) {
        if (category->exemption == Exemption::Required) {
            invoice.vat_exemption_reason =
                tax.exemption_reason.isEmpty() ? category->default_exemption_reason : tax.exemption_reason;
            invoice.vat_exemption_code =
                tax.exemption_code.isEmpty() ? category->default_exemption_code : tax.exemption_code;
        }
        if (is_zero_rated(code)) {
            if (!invoice.vat_rate.is_zero() || !invoice.vat_amount.is_zero()) {
                invoice.parse_warnings << QStringLiteral(
                                              "Steuerkategorie %1: USt-Satz/-Betrag in Excel ist nicht 0 – für die "
                                              "eRechnung wird 0 % verwendet.")
                                              .arg(code);
            }
            invoice.vat_rate = Decimal();
            rates_changed = true;
        }
    }
    for (LineItem& line : invoice.line_items) {
        if (!is_zero_rated(category_of(invoice, line)) || line.vat_rate.is_zero()) {
            continue;
        }
        if (!line.vat_category.isEmpty()) {
            invoice.parse_warnings << QStringLiteral(
                                          "Position %1: Steuerkategorie %2 verlangt 0 % – der USt-Satz %3 % aus "
                                          "Excel wird nicht verwendet.")
                                          .arg(line.position, line.vat_category,
                                               line.vat_rate.normalized().to_string());
        }
        line.vat_rate = Decimal();
        rates_changed = true;
    }
    for (AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        if (is_zero_rated(category_of(invoice, allowance_charge)) && !allowance_charge.vat_rate.is_zero()) {
            allowance_charge.vat_rate = Decimal();
            rates_changed = true;
        }
    }
    if (rates_changed) {
        invoice.vat_amount = computed_vat(invoice);
        invoice.gross_total = monetary_totals(invoice).tax_basis + invoice.vat_amount;
    }

    QStringList present;
    for (const VatGroup& group : vat_groups(invoice)) {
        if (!present.contains(group.category)) {
            present << group.category;
        }
    }
    for (const QString& other : std::as_const(present)) {
        const VatCategory* category = find_vat_category(other);
        if (other == code || !category || category->exemption != Exemption::Required) {
            continue;
        }
        VatExemption exemption{category->default_exemption_reason, category->default_exemption_code};
        for (const auto& [given_code, given] : tax.exemptions) {
            if (given_code == other) {
                exemption.reason = given.reason.isEmpty() ? exemption.reason : given.reason;
                exemption.code = given.code.isEmpty() ? exemption.code : given.code;
            }
        }
        invoice.vat_exemptions.insert(other, exemption);
    }

    const bool buyer_unidentified = invoice.buyer.tax_id.isEmpty() && invoice.buyer.company_id.isEmpty();
    if (present.contains(QStringLiteral("AE")) && buyer_unidentified) {
        invoice.parse_warnings << QStringLiteral(
            "Reverse Charge: USt-IdNr. des Kunden fehlt – in der eRechnung Pflicht (BR-AE-02).");
    }
    if (present.contains(QStringLiteral("K")) && invoice.buyer.tax_id.isEmpty()) {
        invoice.parse_warnings << QStringLiteral(
            "Innergemeinschaftliche Lieferung: USt-IdNr. des Kunden fehlt – in der eRechnung Pflicht (BR-IC-02).");
    }
    if (code == u"S" && invoice.vat_rate.is_zero()) {
        invoice.parse_warnings << QStringLiteral(
            "USt-Satz ist 0 %, Steuerkategorie aber „Normalsatz“ – bei Reverse Charge unter Einstellungen › "
            "Mapping › Steuerkategorie „AE“ wählen (sonst Fehler BR-S-05).");
    }
}

}  // namespace tabulon
