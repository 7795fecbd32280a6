#include "excel_reader/invoice_totals.h"

#include "platform/logging.h"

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

}  // namespace

const ExemptionDefaults* EXEMPTION_DEFAULTS(const QString& category)
{
    static const ExemptionDefaults reverse_charge{QStringLiteral("Steuerschuldnerschaft des Leistungsempfängers"),
                                                  QStringLiteral("VATEX-EU-AE")};
    static const ExemptionDefaults exempt{QStringLiteral("Steuerbefreit"), QString()};
    if (category == u"AE") {
        return &reverse_charge;
    }
    if (category == u"E") {
        return &exempt;
    }
    return nullptr;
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
    if (!invoice.net_total.is_zero() && !invoice.vat_rate.is_zero() && invoice.vat_amount.is_zero()) {
        invoice.vat_amount = (invoice.net_total * invoice.vat_rate / Decimal(100)).quantize(2, Rounding::HalfEven);
    }
    if (!invoice.net_total.is_zero() && !invoice.vat_amount.is_zero() && invoice.gross_total.is_zero()) {
        invoice.gross_total = invoice.net_total + invoice.vat_amount;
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

    if (const ExemptionDefaults* defaults = EXEMPTION_DEFAULTS(category)) {
        invoice.vat_exemption_reason = tax.exemption_reason.isEmpty() ? defaults->reason : tax.exemption_reason;
        invoice.vat_exemption_code = tax.exemption_code.isEmpty() ? defaults->code : tax.exemption_code;
        if (!invoice.vat_rate.is_zero() || !invoice.vat_amount.is_zero()) {
            invoice.parse_warnings << QStringLiteral(
                                          "Steuerkategorie %1: USt-Satz/-Betrag in Excel ist nicht 0 – für die "
                                          "eRechnung wird 0 % verwendet.")
                                          .arg(category);
        }
        invoice.vat_rate = Decimal();
        invoice.vat_amount = Decimal();
        invoice.gross_total = invoice.net_total;
        for (LineItem& line : invoice.line_items) {
            line.vat_rate = Decimal();
        }
        if (category == u"AE" && invoice.buyer.tax_id.isEmpty() && invoice.buyer.company_id.isEmpty()) {
            invoice.parse_warnings << QStringLiteral(
                "Reverse Charge: USt-IdNr. des Kunden fehlt – in der eRechnung Pflicht (BR-AE-02).");
        }
        return;
    }
    if (category == u"S" && invoice.vat_rate.is_zero()) {
        invoice.parse_warnings << QStringLiteral(
            "USt-Satz ist 0 %, Steuerkategorie aber „Normalsatz“ – bei Reverse Charge unter Einstellungen › "
            "Mapping › Steuerkategorie „AE“ wählen (sonst Fehler BR-S-05).");
    }
}

}  // namespace tabulon
