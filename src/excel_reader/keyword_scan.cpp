/*
 * Reads an invoice header from a worksheet by its labels. Each field's keywords are tried in order
 * against the sheet's text cells, and the value right of (or else below) the first fitting label
 * is taken, while a regular expression finds a label that states the VAT rate. The seller comes
 * from the configuration, and totals, essentials, category and cross-checks follow through
 * _finish_totals.
 */
#include "excel_reader/keyword_scan.h"

#include "excel_reader/cell_conversion.h"
#include "excel_reader/header_fields.h"
#include "excel_reader/invoice_totals.h"
#include "excel_reader/label_index.h"

namespace tabulon {

namespace {

// Tried in this order; an earlier keyword wins wherever its label stands.
const QStringList INVOICE_NUMBER_KEYWORDS = {
    QStringLiteral("rechnungsnummer"), QStringLiteral("re-nr"),      QStringLiteral("re nr"),
    QStringLiteral("rech. nr"),        QStringLiteral("invoice no"), QStringLiteral("invoice number"),
};
// The bare "datum:" matches any label ending in "datum:", such as "lieferdatum:", so the date
// search skips every label that holds an entry of OTHER_DATE_LABELS.
const QStringList INVOICE_DATE_KEYWORDS = {
    QStringLiteral("rechnungsdatum"),
    QStringLiteral("invoice date"),
    QStringLiteral("datum:"),
};
// Date labels that contain "datum:" but name another date.
const QStringList OTHER_DATE_LABELS = {
    QStringLiteral("lieferdatum"),  QStringLiteral("leistungsdatum"), QStringLiteral("fälligkeitsdatum"),
    QStringLiteral("bestelldatum"), QStringLiteral("auftragsdatum"),  QStringLiteral("zahlungsdatum"),
};
// Keywords match as substrings of the lowercased label, so the short "an:" comes last and a more
// specific keyword with a filled neighbour wins first.
const QStringList BUYER_NAME_KEYWORDS = {
    QStringLiteral("rechnungsempfänger"),
    QStringLiteral("empfänger:"),
    QStringLiteral("kunde:"),
    QStringLiteral("an:"),
};
const QStringList NET_TOTAL_KEYWORDS = {
    QStringLiteral("nettobetrag"),
    QStringLiteral("netto gesamt"),
    QStringLiteral("summe netto"),
    QStringLiteral("zwischensumme"),
};
const QStringList VAT_AMOUNT_KEYWORDS = {
    QStringLiteral("mehrwertsteuer"),
    QStringLiteral("mwst betrag"),
    QStringLiteral("umsatzsteuer betrag"),
};
const QStringList GROSS_TOTAL_KEYWORDS = {
    QStringLiteral("gesamtbetrag"), QStringLiteral("brutto gesamt"), QStringLiteral("zu zahlen"),
    QStringLiteral("endbetrag"),    QStringLiteral("gesamtsumme"),
};

// "MwSt. 7 %", "USt. 19%", "Mehrwertsteuer 19 %", "zzgl. 19 % MwSt.": the rate stands in the
// label, the VAT amount next to it.
const QRegularExpression& vat_rate_label()
{
    // Labels arrive lowercased from LabelIndex, so lowercase words suffice. Group 1 holds a rate
    // written after the word and group 2 one written before it, each with one or two digits and an
    // optional decimal part.
    static const QRegularExpression pattern(QStringLiteral(
        "(?:\\b(?:mwst|ust|mehrwertsteuer|umsatzsteuer)\\.?\\s*([0-9]{1,2}(?:[.,][0-9]+)?)\\s*%)"
        "|(?:([0-9]{1,2}(?:[.,][0-9]+)?)\\s*%\\s*\\b(?:mwst|ust|mehrwertsteuer|umsatzsteuer))"));
    return pattern;
}

}  // namespace

Invoice _read_by_keywords(const Worksheet& sheet, const SellerConfig& seller, const TaxMapping& tax)
{
    Invoice invoice;
    _fill_seller(invoice, seller);
    const LabelIndex labels(sheet);
    invoice.invoice_number = _str(labels.find_value(INVOICE_NUMBER_KEYWORDS));
    const CellValue date = labels.find_value(INVOICE_DATE_KEYWORDS, OTHER_DATE_LABELS);
    invoice.invoice_date = _to_date(date);
    if (!invoice.invoice_date && is_set(date)) {
        invoice.parse_warnings << unreadable_date_note(u"invoice_date",
                                                       QStringLiteral("der Zelle neben „Rechnungsdatum“"), date);
    }
    invoice.buyer.name = _str(labels.find_value(BUYER_NAME_KEYWORDS));
    invoice.net_total = _to_decimal(labels.find_value(NET_TOTAL_KEYWORDS));
    invoice.vat_amount = _to_decimal(labels.find_value(VAT_AMOUNT_KEYWORDS));
    const std::optional<LabelIndex::Match> rate = labels.find_match(vat_rate_label());
    if (rate) {
        // Example: "zzgl. 19 % mwst." leaves group 1 empty and yields "19" from group 2, while
        // "ust. 7,5%" yields "7,5", stored as 7.5.
        const QString digits = rate->match.captured(1).isEmpty() ? rate->match.captured(2) : rate->match.captured(1);
        invoice.vat_rate = Decimal::from_string(QString(digits).replace(QLatin1Char(','), QLatin1Char('.')));
        // The rate label's neighbour supplies the VAT amount only when no VAT keyword gave a
        // non-zero value.
        if (invoice.vat_amount.is_zero()) {
            invoice.vat_amount = _to_decimal(rate->value);
        }
    }
    invoice.gross_total = _to_decimal(labels.find_value(GROSS_TOTAL_KEYWORDS));
    // No label gives the document type: the mapping's fixed type applies.
    invoice.type_code.clear();
    // Appended before _finish_totals, whose validation then puts the missing essentials in front
    // of this note.
    invoice.parse_warnings << QStringLiteral(
        "Die Schlüsselwort-Erkennung liest keine Positionen und keine Zahlungsangaben (Fälligkeitsdatum, "
        "Zahlungsbedingungen, Skonto, Zahlungsart, Lastschrift- und Kartendaten) aus der Arbeitsmappe – dafür unter "
        "Mapping den Modus „Feste Zelladressen“ oder „Benannte Bereiche / Excel-Tabelle“ wählen");
    // The rate counts as read only when a rate label was found. Any key other than gross_total,
    // which in practice is the VAT amount, is named after the MwSt. label.
    _finish_totals(invoice, rate.has_value(), tax, [](QStringView key) {
        return QStringLiteral("der Zelle neben „%1“")
            .arg(key == u"gross_total" ? QStringLiteral("Gesamtbetrag") : QStringLiteral("MwSt."));
    });
    return invoice;
}

}  // namespace tabulon
