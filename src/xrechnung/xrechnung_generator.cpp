#include "xrechnung/xrechnung_generator.h"

#include "cii_xml/cii_generator.h"
#include "invoice_parser/unit_code.h"
#include "platform/logging.h"
#include "platform/xml_writer.h"


namespace tabulon {

namespace {

constexpr qsizetype ITEM_NAME_LENGTH = 100;

QString _fmt_date(const OptionalDate& date)
{
    return date.value_or(QDate::currentDate()).toString(u"yyyy-MM-dd");
}

QString _fmt_amt(const Decimal& value, int places = 2)
{
    return value.quantize(places, Rounding::HalfEven).to_string();
}

QString or_if_empty(const QString& text, const char* fallback)
{
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

QString currency_of(const Invoice& invoice)
{
    return or_if_empty(invoice.currency, "EUR");
}

QString category_of(const Invoice& invoice)
{
    return or_if_empty(invoice.vat_category, "S");
}

// The first `count` code points, so that a character outside the BMP is never cut in half.
QString first_code_points(const QString& text, qsizetype count)
{
    qsizetype units = 0;
    for (qsizetype taken = 0; taken < count && units < text.size(); ++taken) {
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size()
                          && text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

void add_amount(XmlWriter& xml, xmlNodePtr parent, const char* name, const Decimal& value, const QString& currency)
{
    xml.set_attribute(xml.add(parent, name, _fmt_amt(value)), "currencyID", currency);
}

struct LineContent {
    QString id;
    QString quantity;
    QString unit_code;
    Decimal line_total;
    QString description;
    QString name;
    QString article_id;
    Decimal rate;
    Decimal price;
};

void add_line(XmlWriter& xml, xmlNodePtr root, const Invoice& invoice, const LineContent& content)
{
    const QString currency = currency_of(invoice);
    xmlNodePtr line = xml.add(root, "cac:InvoiceLine");
    xml.add(line, "cbc:ID", content.id);
    xml.set_attribute(xml.add(line, "cbc:InvoicedQuantity", content.quantity), "unitCode", content.unit_code);
    add_amount(xml, line, "cbc:LineExtensionAmount", content.line_total, currency);
    xmlNodePtr item = xml.add(line, "cac:Item");
    xml.add(item, "cbc:Description", content.description);
    xml.add(item, "cbc:Name", content.name);
    if (!content.article_id.isEmpty()) {
        xml.add(xml.add(item, "cac:SellersItemIdentification"), "cbc:ID", content.article_id);
    }
    xmlNodePtr category = xml.add(item, "cac:ClassifiedTaxCategory");
    xml.add(category, "cbc:ID", category_of(invoice));
    xml.add(category, "cbc:Percent", _fmt_amt(content.rate));
    xml.add(xml.add(category, "cac:TaxScheme"), "cbc:ID", QStringLiteral("VAT"));
    // A unit price keeps its own places (0.045 €), unlike the amounts.
    xmlNodePtr price = xml.add(xml.add(line, "cac:Price"), "cbc:PriceAmount", content.price.with_places(2, 6).to_string());
    xml.set_attribute(price, "currencyID", currency);
}

}  // namespace

QByteArray XRechnungGenerator::generate(const Invoice& invoice) const
{
    XmlWriter xml("Invoice", {{"", UBL_INVOICE}, {"cac", UBL_CAC}, {"cbc", UBL_CBC}, {"xsi", XSI}});
    xmlNodePtr root = xml.root();
    xml.set_attribute(root, "xsi:schemaLocation", QString::fromUtf8(SCHEMA_LOCATION));
    xml.add(root, "cbc:CustomizationID", QString::fromUtf8(CUSTOMIZATION_ID));
    xml.add(root, "cbc:ProfileID", QString::fromUtf8(PROFILE_ID));
    xml.add(root, "cbc:ID", or_if_empty(invoice.invoice_number, "UNBEKANNT"));
    xml.add(root, "cbc:IssueDate", _fmt_date(invoice.invoice_date));
    if (invoice.delivery_date) {
        xml.add(root, "cbc:DueDate", _fmt_date(invoice.due_date ? invoice.due_date : invoice.delivery_date));
    }
    xml.add(root, "cbc:InvoiceTypeCode", QStringLiteral("380"));
    xml.add(root, "cbc:DocumentCurrencyCode", currency_of(invoice));
    xml.add(root, "cbc:BuyerReference",
            invoice.leitweg_id.isEmpty() ? or_if_empty(invoice.order_reference, "keine") : invoice.leitweg_id);
    if (!invoice.order_reference.isEmpty()) {
        xml.add(xml.add(root, "cac:OrderReference"), "cbc:ID", invoice.order_reference);
    }
    _build_party(xml, xml.add(root, "cac:AccountingSupplierParty"), invoice.seller);
    _build_party(xml, xml.add(root, "cac:AccountingCustomerParty"), invoice.buyer);
    if (invoice.delivery_date) {
        xml.add(xml.add(root, "cac:Delivery"), "cbc:ActualDeliveryDate", _fmt_date(invoice.delivery_date));
    }
    if (!invoice.iban.isEmpty()) {
        _build_payment_means(xml, root, invoice);
    }
    if (!invoice.payment_terms.isEmpty() || invoice.due_date) {
        xml.add(xml.add(root, "cac:PaymentTerms"), "cbc:Note",
                invoice.payment_terms.isEmpty() ? QStringLiteral("Fällig am ") + _fmt_date(invoice.due_date)
                                                : invoice.payment_terms);
    }
    _build_tax_total(xml, root, invoice);
    _build_totals(xml, root, invoice);
    if (invoice.line_items.isEmpty()) {
        _build_synthetic_line(xml, root, invoice);
    } else {
        for (const LineItem& line : invoice.line_items) {
            _build_line_item(xml, root, invoice, line);
        }
    }

    const QByteArray bytes = xml.serialise();
    qCInfo(lc_xrechnung).noquote() << QStringLiteral("XRechnung XML erzeugt (%1 Bytes).").arg(bytes.size());
    return bytes;
}

void XRechnungGenerator::_build_party(XmlWriter& xml, Node wrapper, const Party& party)
{
    xmlNodePtr node = xml.add(wrapper, "cac:Party");
    xml.set_attribute(xml.add(node, "cbc:EndpointID", or_if_empty(party.email, PLACEHOLDER_EMAIL)), "schemeID",
                      QStringLiteral("EM"));
    xml.add(xml.add(node, "cac:PartyName"), "cbc:Name", or_if_empty(party.name, "Unbekannt"));

    xmlNodePtr address = xml.add(node, "cac:PostalAddress");
    if (!party.street.trimmed().isEmpty()) {
        xml.add(address, "cbc:StreetName", party.street);
    }
    xml.add(address, "cbc:CityName", or_if_empty(party.city, "Unbekannt"));
    xml.add(address, "cbc:PostalZone", or_if_empty(party.postcode, "00000"));
    xml.add(xml.add(address, "cac:Country"), "cbc:IdentificationCode", or_if_empty(party.country, "DE"));

    if (!party.tax_id.isEmpty()) {
        xmlNodePtr scheme = xml.add(node, "cac:PartyTaxScheme");
        xml.add(scheme, "cbc:CompanyID", party.tax_id);
        xml.add(xml.add(scheme, "cac:TaxScheme"), "cbc:ID", QStringLiteral("VAT"));
    }

    xmlNodePtr legal = xml.add(node, "cac:PartyLegalEntity");
    xml.add(legal, "cbc:RegistrationName", or_if_empty(party.name, "Unbekannt"));
    if (!party.company_id.isEmpty()) {
        xml.add(legal, "cbc:CompanyID", party.company_id);
    }

    if (!party.contact.isEmpty() || !party.phone.isEmpty() || !party.email.isEmpty()) {
        xmlNodePtr contact = xml.add(node, "cac:Contact");
        if (!party.contact.isEmpty()) {
            xml.add(contact, "cbc:Name", party.contact);
        }
        if (!party.phone.isEmpty()) {
            xml.add(contact, "cbc:Telephone", party.phone);
        }
        if (!party.email.isEmpty()) {
            xml.add(contact, "cbc:ElectronicMail", party.email);
        }
    }
}

void XRechnungGenerator::_build_payment_means(XmlWriter& xml, Node root, const Invoice& invoice)
{
    xmlNodePtr means = xml.add(root, "cac:PaymentMeans");
    xml.add(means, "cbc:PaymentMeansCode", QStringLiteral("58"));
    xmlNodePtr account = xml.add(means, "cac:PayeeFinancialAccount");
    QString iban = invoice.iban;
    iban.remove(QLatin1Char(' '));
    xml.add(account, "cbc:ID", iban);
    if (!invoice.bank.isEmpty()) {
        xml.add(account, "cbc:Name", invoice.bank);
    }
    if (!invoice.bic.isEmpty()) {
        xml.add(xml.add(account, "cac:FinancialInstitutionBranch"), "cbc:ID", invoice.bic);
    }
}

void XRechnungGenerator::_build_tax_total(XmlWriter& xml, Node root, const Invoice& invoice)
{
    const QString currency = currency_of(invoice);
    xmlNodePtr total = xml.add(root, "cac:TaxTotal");
    add_amount(xml, total, "cbc:TaxAmount", invoice.vat_amount, currency);
    xmlNodePtr subtotal = xml.add(total, "cac:TaxSubtotal");
    add_amount(xml, subtotal, "cbc:TaxableAmount", invoice.net_total, currency);
    add_amount(xml, subtotal, "cbc:TaxAmount", invoice.vat_amount, currency);
    xmlNodePtr category = xml.add(subtotal, "cac:TaxCategory");
    xml.add(category, "cbc:ID", category_of(invoice));
    xml.add(category, "cbc:Percent", _fmt_amt(invoice.vat_rate));
    if (!invoice.vat_exemption_code.isEmpty()) {
        xml.add(category, "cbc:TaxExemptionReasonCode", invoice.vat_exemption_code);
    }
    if (!invoice.vat_exemption_reason.isEmpty()) {
        xml.add(category, "cbc:TaxExemptionReason", invoice.vat_exemption_reason);
    }
    xml.add(xml.add(category, "cac:TaxScheme"), "cbc:ID", QStringLiteral("VAT"));
}

void XRechnungGenerator::_build_totals(XmlWriter& xml, Node root, const Invoice& invoice)
{
    const QString currency = currency_of(invoice);
    const Decimal gross = invoice.net_total + invoice.vat_amount;
    xmlNodePtr totals = xml.add(root, "cac:LegalMonetaryTotal");
    add_amount(xml, totals, "cbc:LineExtensionAmount", invoice.net_total, currency);
    add_amount(xml, totals, "cbc:TaxExclusiveAmount", invoice.net_total, currency);
    add_amount(xml, totals, "cbc:TaxInclusiveAmount", gross, currency);
    add_amount(xml, totals, "cbc:PayableAmount", gross, currency);
}

void XRechnungGenerator::_build_line_item(XmlWriter& xml, Node root, const Invoice& invoice, const LineItem& line)
{
    add_line(xml, root, invoice,
             {QString::number(line.position), line.quantity.with_places(3, 6).to_string(), unit_code_or_fallback(line.unit),
              line.line_total,
              line.description, first_code_points(line.description, ITEM_NAME_LENGTH), line.article_id,
              line.vat_rate, line.unit_price});
}

void XRechnungGenerator::_build_synthetic_line(XmlWriter& xml, Node root, const Invoice& invoice)
{
    const QString text = QStringLiteral("Rechnung ") + invoice.invoice_number;
    add_line(xml, root, invoice,
             {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("C62"), invoice.net_total, text, text,
              QString(), invoice.vat_rate, invoice.net_total});
}

}  // namespace tabulon
