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
const QStringList INVOICE_DATE_KEYWORDS = {
    QStringLiteral("rechnungsdatum"),
    QStringLiteral("invoice date"),
    QStringLiteral("datum:"),
};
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

}  // namespace

Invoice _read_by_keywords(const Worksheet& sheet, const SellerConfig& seller)
{
    Invoice invoice;
    _fill_seller(invoice, seller);
    const LabelIndex labels(sheet);
    invoice.invoice_number = _str(labels.find_value(INVOICE_NUMBER_KEYWORDS));
    invoice.invoice_date = _to_date(labels.find_value(INVOICE_DATE_KEYWORDS));
    invoice.buyer.name = _str(labels.find_value(BUYER_NAME_KEYWORDS));
    invoice.net_total = _to_decimal(labels.find_value(NET_TOTAL_KEYWORDS));
    invoice.vat_amount = _to_decimal(labels.find_value(VAT_AMOUNT_KEYWORDS));
    invoice.gross_total = _to_decimal(labels.find_value(GROSS_TOTAL_KEYWORDS));
    // No label gives the document type: the mapping's fixed type applies.
    invoice.type_code.clear();
    _calculate_totals(invoice);
    _validate(invoice);
    return invoice;
}

}  // namespace tabulon
