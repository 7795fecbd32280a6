#include "excel_reader/invoice_totals.h"

#include "invoice_parser/vat_breakdown.h"
#include "platform/logging.h"

#include <QHash>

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
// and rate. With a single rate, the tax basis times that rate, as the invoice states it.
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

}  // namespace

const ExemptionDefaults* EXEMPTION_DEFAULTS(const QString& category)
{
    static const QHash<QString, ExemptionDefaults> defaults{
        {QStringLiteral("AE"),
         {QStringLiteral("Steuerschuldnerschaft des Leistungsempfängers"), QStringLiteral("VATEX-EU-AE")}},
        {QStringLiteral("E"), {QStringLiteral("Steuerbefreit"), QString()}},
        {QStringLiteral("K"),
         {QStringLiteral("Steuerfreie innergemeinschaftliche Lieferung"), QStringLiteral("VATEX-EU-IC")}},
        {QStringLiteral("G"), {QStringLiteral("Steuerfreie Ausfuhrlieferung"), QStringLiteral("VATEX-EU-G")}},
        {QStringLiteral("O"), {QStringLiteral("Nicht steuerbar"), QStringLiteral("VATEX-EU-O")}},
    };
    const auto found = defaults.constFind(category);
    return found == defaults.constEnd() ? nullptr : &found.value();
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
    invoice.parse_warnings = warnings;
    if (!warnings.isEmpty()) {
        qCWarning(lc_excel_reader).noquote() << QStringLiteral("Mapping-Warnungen: %1").arg(list_text(warnings));
    }
}

void _apply_tax_category(Invoice& invoice, const TaxMapping& tax)
{
    const QString category = tax.category.trimmed().isEmpty() ? QStringLiteral("S") : tax.category.trimmed().toUpper();
    invoice.vat_category = category;
    bool rates_changed = false;

    if (is_zero_rated_category(category)) {
        if (const ExemptionDefaults* defaults = EXEMPTION_DEFAULTS(category)) {
            invoice.vat_exemption_reason = tax.exemption_reason.isEmpty() ? defaults->reason : tax.exemption_reason;
            invoice.vat_exemption_code = tax.exemption_code.isEmpty() ? defaults->code : tax.exemption_code;
        }
        if (!invoice.vat_rate.is_zero() || !invoice.vat_amount.is_zero()) {
            invoice.parse_warnings << QStringLiteral(
                                          "Steuerkategorie %1: USt-Satz/-Betrag in Excel ist nicht 0 – für die "
                                          "eRechnung wird 0 % verwendet.")
                                          .arg(category);
        }
        invoice.vat_rate = Decimal();
        rates_changed = true;
    }
    for (LineItem& line : invoice.line_items) {
        if (!is_zero_rated_category(category_of(invoice, line)) || line.vat_rate.is_zero()) {
            continue;
        }
        if (!line.vat_category.isEmpty()) {
            invoice.parse_warnings << QStringLiteral(
                                          "Position %1: Steuerkategorie %2 verlangt 0 % – der USt-Satz %3 % aus "
                                          "Excel wird nicht verwendet.")
                                          .arg(QString::number(line.position), line.vat_category,
                                               line.vat_rate.normalized().to_string());
        }
        line.vat_rate = Decimal();
        rates_changed = true;
    }
    for (AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        if (is_zero_rated_category(category_of(invoice, allowance_charge)) && !allowance_charge.vat_rate.is_zero()) {
            allowance_charge.vat_rate = Decimal();
            rates_changed = true;
        }
    }
    if (rates_changed) {
        const Decimal tax_basis = monetary_totals(invoice).tax_basis;
        invoice.vat_amount = computed_vat(invoice);
        invoice.gross_total = tax_basis + invoice.vat_amount;
    }

    QStringList present;
    for (const VatGroup& group : vat_groups(invoice)) {
        if (!present.contains(group.category)) {
            present << group.category;
        }
    }
    for (const QString& other : std::as_const(present)) {
        const ExemptionDefaults* defaults = EXEMPTION_DEFAULTS(other);
        if (other == category || !defaults) {
            continue;
        }
        VatExemption exemption{defaults->reason, defaults->code};
        for (const auto& [code, given] : tax.exemptions) {
            if (code == other) {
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
    if (category == u"S" && invoice.vat_rate.is_zero()) {
        invoice.parse_warnings << QStringLiteral(
            "USt-Satz ist 0 %, Steuerkategorie aber „Normalsatz“ – bei Reverse Charge unter Einstellungen › "
            "Mapping › Steuerkategorie „AE“ wählen (sonst Fehler BR-S-05).");
    }
}

}  // namespace tabulon
