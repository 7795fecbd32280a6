#include "cii_xml/cii_generator.h"

#include "invoice_parser/unit_code.h"
#include "platform/xml_writer.h"


namespace tabulon {

namespace {

QString _d(const OptionalDate& date)
{
    return date.value_or(QDate::currentDate()).toString(u"yyyyMMdd");
}

QString _amt(const Decimal& value)
{
    return value.quantize(2, Rounding::HalfEven).to_string();
}

bool _nonempty(const QString& text)
{
    return !text.trimmed().isEmpty();
}

QString or_if_empty(const QString& text, const char* fallback)
{
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

QString or_if_blank(const QString& text, const char* fallback)
{
    return _nonempty(text) ? text : QString::fromUtf8(fallback);
}

void add_date(XmlWriter& xml, xmlNodePtr parent, const char* name, const OptionalDate& date)
{
    xmlNodePtr holder = xml.add(parent, name);
    xmlNodePtr text = xml.add(holder, "udt:DateTimeString", _d(date));
    xml.set_attribute(text, "format", QStringLiteral("102"));
}

// The line the document needs when the invoice has none: the whole net amount as one unit.
LineItem FakeLine(const Invoice& invoice)
{
    return LineItem(1, Decimal(1), QStringLiteral("C62"), QString(),
                    QStringLiteral("Rechnung ") + invoice.invoice_number, invoice.net_total, invoice.net_total,
                    invoice.vat_rate);
}

void add_line(XmlWriter& xml, xmlNodePtr transaction, const Invoice& invoice, const LineItem& line)
{
    xmlNodePtr item = xml.add(transaction, "ram:IncludedSupplyChainTradeLineItem");
    xml.add(xml.add(item, "ram:AssociatedDocumentLineDocument"), "ram:LineID", QString::number(line.position));

    xmlNodePtr product = xml.add(item, "ram:SpecifiedTradeProduct");
    if (_nonempty(line.article_id)) {
        xml.add(product, "ram:SellerAssignedID", line.article_id);
    }
    xml.add(product, "ram:Name", or_if_empty(line.description, "Position"));

    xmlNodePtr agreement = xml.add(item, "ram:SpecifiedLineTradeAgreement");
    // Prices and quantities keep their own places (0.045 €), unlike the amounts.
    xml.add(xml.add(agreement, "ram:NetPriceProductTradePrice"), "ram:ChargeAmount",
            line.unit_price.with_places(2, 6).to_string());

    xmlNodePtr delivery = xml.add(item, "ram:SpecifiedLineTradeDelivery");
    xmlNodePtr quantity = xml.add(delivery, "ram:BilledQuantity", line.quantity.with_places(2, 6).to_string());
    xml.set_attribute(quantity, "unitCode", unit_code_or_fallback(line.unit));

    xmlNodePtr settlement = xml.add(item, "ram:SpecifiedLineTradeSettlement");
    xmlNodePtr tax = xml.add(settlement, "ram:ApplicableTradeTax");
    xml.add(tax, "ram:TypeCode", QStringLiteral("VAT"));
    xml.add(tax, "ram:CategoryCode", or_if_empty(invoice.vat_category, "S"));
    xml.add(tax, "ram:RateApplicablePercent", _amt(line.vat_rate));
    xml.add(xml.add(settlement, "ram:SpecifiedTradeSettlementLineMonetarySummation"), "ram:LineTotalAmount",
            _amt(line.line_total));
}

void add_address(XmlWriter& xml, xmlNodePtr party_node, const Party& party)
{
    xmlNodePtr address = xml.add(party_node, "ram:PostalTradeAddress");
    xml.add(address, "ram:PostcodeCode", or_if_blank(party.postcode, "00000"));
    if (_nonempty(party.street)) {
        xml.add(address, "ram:LineOne", party.street);
    }
    xml.add(address, "ram:CityName", or_if_blank(party.city, "Unbekannt"));
    xml.add(address, "ram:CountryID", or_if_empty(party.country, "DE"));
}

void add_electronic_address_and_tax(XmlWriter& xml, xmlNodePtr party_node, const Party& party,
                                    const char* placeholder)
{
    xmlNodePtr uri = xml.add(party_node, "ram:URIUniversalCommunication");
    xmlNodePtr uri_id = xml.add(uri, "ram:URIID", or_if_blank(party.email, placeholder));
    xml.set_attribute(uri_id, "schemeID", QStringLiteral("EM"));
    if (_nonempty(party.tax_id)) {
        xmlNodePtr registration = xml.add(party_node, "ram:SpecifiedTaxRegistration");
        xmlNodePtr id = xml.add(registration, "ram:ID", party.tax_id);
        xml.set_attribute(id, "schemeID", QStringLiteral("VA"));
    }
}

void add_seller(XmlWriter& xml, xmlNodePtr agreement, const Party& seller)
{
    xmlNodePtr party = xml.add(agreement, "ram:SellerTradeParty");
    xml.add(party, "ram:Name", or_if_empty(seller.name, "Unbekannt"));
    // The registration number is the seller's identifier when it has no VAT number.
    if (_nonempty(seller.company_id)) {
        xml.add(xml.add(party, "ram:SpecifiedLegalOrganization"), "ram:ID", seller.company_id);
    }

    xmlNodePtr contact = xml.add(party, "ram:DefinedTradeContact");
    QString person = QStringLiteral("Buchhaltung");
    if (_nonempty(seller.contact)) {
        person = seller.contact;
    } else if (!seller.name.isEmpty()) {
        person = seller.name;
    }
    xml.add(contact, "ram:PersonName", person);
    if (_nonempty(seller.phone)) {
        xml.add(xml.add(contact, "ram:TelephoneUniversalCommunication"), "ram:CompleteNumber", seller.phone);
    }
    if (_nonempty(seller.email)) {
        xml.add(xml.add(contact, "ram:EmailURIUniversalCommunication"), "ram:URIID", seller.email);
    }

    add_address(xml, party, seller);
    add_electronic_address_and_tax(xml, party, seller, SELLER_PLACEHOLDER_EMAIL);
}

void add_buyer(XmlWriter& xml, xmlNodePtr agreement, const Party& buyer)
{
    xmlNodePtr party = xml.add(agreement, "ram:BuyerTradeParty");
    if (_nonempty(buyer.id)) {
        xml.add(party, "ram:ID", buyer.id);
    }
    xml.add(party, "ram:Name", or_if_blank(buyer.name, "Unbekannt"));
    add_address(xml, party, buyer);
    add_electronic_address_and_tax(xml, party, buyer, PLACEHOLDER_EMAIL);
}

void add_settlement(XmlWriter& xml, xmlNodePtr transaction, const Invoice& invoice)
{
    xmlNodePtr settlement = xml.add(transaction, "ram:ApplicableHeaderTradeSettlement");
    const QString currency = or_if_empty(invoice.currency, "EUR");
    xml.add(settlement, "ram:InvoiceCurrencyCode", currency);

    if (_nonempty(invoice.iban)) {
        xmlNodePtr means = xml.add(settlement, "ram:SpecifiedTradeSettlementPaymentMeans");
        xml.add(means, "ram:TypeCode", QStringLiteral("58"));
        QString iban = invoice.iban;
        iban.remove(QLatin1Char(' '));
        xml.add(xml.add(means, "ram:PayeePartyCreditorFinancialAccount"), "ram:IBANID", iban);
        if (_nonempty(invoice.bic)) {
            xml.add(xml.add(means, "ram:PayeeSpecifiedCreditorFinancialInstitution"), "ram:BICID", invoice.bic);
        }
    }

    xmlNodePtr tax = xml.add(settlement, "ram:ApplicableTradeTax");
    xml.add(tax, "ram:CalculatedAmount", _amt(invoice.vat_amount));
    xml.add(tax, "ram:TypeCode", QStringLiteral("VAT"));
    if (_nonempty(invoice.vat_exemption_reason)) {
        xml.add(tax, "ram:ExemptionReason", invoice.vat_exemption_reason);
    }
    xml.add(tax, "ram:BasisAmount", _amt(invoice.net_total));
    xml.add(tax, "ram:CategoryCode", or_if_empty(invoice.vat_category, "S"));
    if (_nonempty(invoice.vat_exemption_code)) {
        xml.add(tax, "ram:ExemptionReasonCode", invoice.vat_exemption_code);
    }
    xml.add(tax, "ram:RateApplicablePercent", _amt(invoice.vat_rate));

    if (!invoice.payment_terms.isEmpty() || invoice.due_date) {
        xmlNodePtr terms = xml.add(settlement, "ram:SpecifiedTradePaymentTerms");
        xml.add(terms, "ram:Description",
                invoice.payment_terms.isEmpty() ? QStringLiteral("Fällig am ") + _d(invoice.due_date)
                                                : invoice.payment_terms);
        if (invoice.due_date) {
            add_date(xml, terms, "ram:DueDateDateTime", invoice.due_date);
        }
    }

    const QString gross = _amt(invoice.net_total + invoice.vat_amount);
    xmlNodePtr sums = xml.add(settlement, "ram:SpecifiedTradeSettlementHeaderMonetarySummation");
    xml.add(sums, "ram:LineTotalAmount", _amt(invoice.net_total));
    xml.add(sums, "ram:TaxBasisTotalAmount", _amt(invoice.net_total));
    xmlNodePtr tax_total = xml.add(sums, "ram:TaxTotalAmount", _amt(invoice.vat_amount));
    xml.set_attribute(tax_total, "currencyID", currency);
    xml.add(sums, "ram:GrandTotalAmount", gross);
    xml.add(sums, "ram:DuePayableAmount", gross);
}

}  // namespace

QByteArray generate_cii(const Invoice& invoice)
{
    XmlWriter xml("rsm:CrossIndustryInvoice",
                  {{"rsm", RSM}, {"qdt", QDT}, {"ram", RAM}, {"udt", UDT}, {"xsi", XSI}});
    xmlNodePtr root = xml.root();

    xmlNodePtr context = xml.add(root, "rsm:ExchangedDocumentContext");
    xml.add(xml.add(context, "ram:BusinessProcessSpecifiedDocumentContextParameter"), "ram:ID",
            QString::fromUtf8(BUSINESS_PROCESS_ID));
    xml.add(xml.add(context, "ram:GuidelineSpecifiedDocumentContextParameter"), "ram:ID",
            QString::fromUtf8(GUIDELINE_ID));

    xmlNodePtr document = xml.add(root, "rsm:ExchangedDocument");
    xml.add(document, "ram:ID", or_if_empty(invoice.invoice_number, "UNBEKANNT"));
    xml.add(document, "ram:TypeCode", QStringLiteral("380"));
    add_date(xml, document, "ram:IssueDateTime", invoice.invoice_date);

    xmlNodePtr transaction = xml.add(root, "rsm:SupplyChainTradeTransaction");
    if (invoice.line_items.isEmpty()) {
        add_line(xml, transaction, invoice, FakeLine(invoice));
    } else {
        for (const LineItem& line : invoice.line_items) {
            add_line(xml, transaction, invoice, line);
        }
    }

    xmlNodePtr agreement = xml.add(transaction, "ram:ApplicableHeaderTradeAgreement");
    xml.add(agreement, "ram:BuyerReference", or_if_empty(invoice.order_reference, "keine"));
    add_seller(xml, agreement, invoice.seller);
    add_buyer(xml, agreement, invoice.buyer);
    if (_nonempty(invoice.order_reference)) {
        xml.add(xml.add(agreement, "ram:BuyerOrderReferencedDocument"), "ram:IssuerAssignedID",
                invoice.order_reference);
    }

    xmlNodePtr delivery = xml.add(transaction, "ram:ApplicableHeaderTradeDelivery");
    add_date(xml, xml.add(delivery, "ram:ActualDeliverySupplyChainEvent"), "ram:OccurrenceDateTime",
             invoice.delivery_date ? invoice.delivery_date : invoice.invoice_date);

    add_settlement(xml, transaction, invoice);
    return xml.serialise();
}

}  // namespace tabulon
