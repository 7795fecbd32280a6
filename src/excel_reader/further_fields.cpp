/*
 * Fills the optional header fields on top of what fill_header_fields already set. Buyer, payee and
 * reference fields go through set_if, so an empty or missing key keeps the earlier value. The
 * deliver-to party, the tax currency and the VAT point date are assigned every time, and an empty
 * key clears them. All cell texts are trimmed first.
 */
#include "excel_reader/further_fields.h"

#include "excel_reader/cell_conversion.h"

namespace tabulon {

namespace {

// An address whose parts are read from the keys `<prefix>street`, `<prefix>address_line2`, ...
void read_address(Party& party, const QString& prefix, const std::function<QString(const QString&)>& text)
{
    // Each part is assigned even when its text is empty, so a missing key clears that part of the
    // party.
    party.street = text(prefix + QStringLiteral("street"));
    party.address_line2 = text(prefix + QStringLiteral("address_line2"));
    party.address_line3 = text(prefix + QStringLiteral("address_line3"));
    party.postcode = text(prefix + QStringLiteral("postcode"));
    party.city = text(prefix + QStringLiteral("city"));
    party.subdivision = text(prefix + QStringLiteral("subdivision"));
    party.country = text(prefix + QStringLiteral("country"));
}

}  // namespace

void fill_further_fields(Invoice& invoice, const FieldLookup& lookup, const FieldLocation& location)
{
    const auto text = [&lookup](const QString& key) { return _str(lookup(key)).trimmed(); };
    const auto set_if = [&text](QString& target, const char* key) {
        const QString value = text(QString::fromLatin1(key));
        if (!value.isEmpty()) {
            target = value;
        }
    };

    Party& buyer = invoice.buyer;
    set_if(buyer.trading_name, "buyer_trading_name");
    set_if(buyer.address_line2, "buyer_address_line2");
    set_if(buyer.address_line3, "buyer_address_line3");
    set_if(buyer.subdivision, "buyer_subdivision");
    set_if(buyer.phone, "buyer_phone");
    set_if(buyer.company_id, "buyer_company_id");
    set_if(buyer.company_id_scheme, "buyer_company_id_scheme");
    set_if(buyer.electronic_address, "buyer_electronic_address");
    set_if(buyer.electronic_address_scheme, "buyer_electronic_address_scheme");

    Party& deliver_to = invoice.deliver_to;
    deliver_to.name = text(QStringLiteral("deliver_to_name"));
    read_address(deliver_to, QStringLiteral("deliver_to_"), text);
    deliver_to.identifier = text(QStringLiteral("deliver_to_location_id"));
    deliver_to.identifier_scheme = text(QStringLiteral("deliver_to_location_scheme"));
    const bool has_address = !deliver_to.street.isEmpty() || !deliver_to.city.isEmpty() || !deliver_to.postcode.isEmpty();
    // A deliver-to place with a street, city or postcode but no country is taken as German. One
    // with only a name or a location id keeps an empty country.
    if (deliver_to.country.isEmpty() && has_address) {
        deliver_to.country = QStringLiteral("DE");
    }

    set_if(invoice.payee.id_scheme, "payee_id_scheme");
    set_if(invoice.sales_order_reference, "sales_order_reference");
    set_if(invoice.tender_reference, "tender_reference");
    set_if(invoice.receiving_advice_reference, "receiving_advice_reference");
    set_if(invoice.despatch_advice_reference, "despatch_advice_reference");
    set_if(invoice.invoiced_object.id, "invoiced_object");
    set_if(invoice.invoiced_object.scheme, "invoiced_object_scheme");
    set_if(invoice.payment_means.remittance_information, "remittance_information");
    set_if(invoice.payment_means.text, "payment_means_text");

    const CellValue tax_point = lookup(u"tax_point_date");
    invoice.tax_point_date = _to_date(tax_point);
    // A set cell that is unreadable leaves the date empty and adds a note. An empty cell or a zero
    // gives no note.
    if (!invoice.tax_point_date && is_set(tax_point)) {
        invoice.parse_warnings << unreadable_date_note(u"tax_point_date", location(u"tax_point_date"), tax_point);
    }
    set_if(invoice.tax_point_code, "tax_point_code");
    invoice.tax_currency = text(QStringLiteral("tax_currency")).toUpper();
    const CellValue tax_total = lookup(u"vat_amount_tax_currency");
    // The amount is read when the cell is set, or when a tax currency is given and the cell holds
    // anything at all. So 0 with tax_currency "USD" gives an amount of 0, while 0 with no currency
    // leaves the field as it was.
    if (is_set(tax_total) || (tax_total.kind() != CellValue::Kind::Empty && !invoice.tax_currency.isEmpty())) {
        invoice.tax_total_in_tax_currency = _to_decimal(tax_total);
    }
}

}  // namespace tabulon
