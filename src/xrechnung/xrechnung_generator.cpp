#include "xrechnung/xrechnung_generator.h"

#include "cii_xml/cii_generator.h"
#include "platform/logging.h"
#include "platform/xml_writer.h"

#include <QHash>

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

QString _map_unit(const QString& unit)
{
    static const QHash<QString, QString> UNITS = {
        {QStringLiteral("stk"), QStringLiteral("C62")},   {QStringLiteral("st"), QStringLiteral("C62")},
        {QStringLiteral("pcs"), QStringLiteral("C62")},   {QStringLiteral("stück"), QStringLiteral("C62")},
        {QString(), QStringLiteral("C62")},               {QStringLiteral("h"), QStringLiteral("HUR")},
        {QStringLiteral("std"), QStringLiteral("HUR")},   {QStringLiteral("stunden"), QStringLiteral("HUR")},
        {QStringLiteral("kg"), QStringLiteral("KGM")},    {QStringLiteral("g"), QStringLiteral("GRM")},
        {QStringLiteral("m"), QStringLiteral("MTR")},     {QStringLiteral("cm"), QStringLiteral("CMT")},
        {QStringLiteral("mm"), QStringLiteral("MMT")},    {QStringLiteral("l"), QStringLiteral("LTR")},
        {QStringLiteral("ltr"), QStringLiteral("LTR")},   {QStringLiteral("ml"), QStringLiteral("MLT")},
    };
    return UNITS.value(unit.toLower(), QStringLiteral("C62"));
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

class UblBuilder
{
public:
    explicit UblBuilder(const Invoice& invoice)
        : invoice_(invoice)
        , currency_(or_if_empty(invoice.currency, "EUR"))
        , category_(or_if_empty(invoice.vat_category, "S"))
        , xml_("Invoice", {{"", XRechnungGenerator::UBL_INVOICE},
                           {"cac", XRechnungGenerator::UBL_CAC},
                           {"cbc", XRechnungGenerator::UBL_CBC},
                           {"xsi", XSI}})
    {
    }

    QByteArray build()
    {
        xmlNodePtr root = xml_.root();
        xml_.set_attribute(root, "xsi:schemaLocation", QString::fromUtf8(XRechnungGenerator::SCHEMA_LOCATION));
        xml_.add(root, "cbc:CustomizationID", QString::fromUtf8(XRechnungGenerator::CUSTOMIZATION_ID));
        xml_.add(root, "cbc:ProfileID", QString::fromUtf8(XRechnungGenerator::PROFILE_ID));
        xml_.add(root, "cbc:ID", or_if_empty(invoice_.invoice_number, "UNBEKANNT"));
        xml_.add(root, "cbc:IssueDate", _fmt_date(invoice_.invoice_date));
        if (invoice_.delivery_date) {
            xml_.add(root, "cbc:DueDate", _fmt_date(invoice_.due_date ? invoice_.due_date : invoice_.delivery_date));
        }
        xml_.add(root, "cbc:InvoiceTypeCode", QStringLiteral("380"));
        xml_.add(root, "cbc:DocumentCurrencyCode", currency_);
        QString buyer_reference = invoice_.leitweg_id;
        if (buyer_reference.isEmpty()) {
            buyer_reference = or_if_empty(invoice_.order_reference, "keine");
        }
        xml_.add(root, "cbc:BuyerReference", buyer_reference);
        if (!invoice_.order_reference.isEmpty()) {
            xml_.add(xml_.add(root, "cac:OrderReference"), "cbc:ID", invoice_.order_reference);
        }
        _build_party(xml_.add(root, "cac:AccountingSupplierParty"), invoice_.seller);
        _build_party(xml_.add(root, "cac:AccountingCustomerParty"), invoice_.buyer);
        if (invoice_.delivery_date) {
            xml_.add(xml_.add(root, "cac:Delivery"), "cbc:ActualDeliveryDate", _fmt_date(invoice_.delivery_date));
        }
        if (!invoice_.iban.isEmpty()) {
            _build_payment_means(root);
        }
        if (!invoice_.payment_terms.isEmpty() || invoice_.due_date) {
            xml_.add(xml_.add(root, "cac:PaymentTerms"), "cbc:Note",
                     invoice_.payment_terms.isEmpty()
                         ? QStringLiteral("Fällig am ") + _fmt_date(invoice_.due_date)
                         : invoice_.payment_terms);
        }
        _build_tax_total(root);
        _build_totals(root);
        if (invoice_.line_items.isEmpty()) {
            _build_synthetic_line(root);
        } else {
            for (const LineItem& line : invoice_.line_items) {
                _build_line_item(root, line);
            }
        }
        return xml_.serialise();
    }

private:
    void _amount(xmlNodePtr parent, const char* name, const Decimal& value)
    {
        xml_.set_attribute(xml_.add(parent, name, _fmt_amt(value)), "currencyID", currency_);
    }

    void _build_party(xmlNodePtr wrapper, const Party& party)
    {
        xmlNodePtr node = xml_.add(wrapper, "cac:Party");
        xml_.set_attribute(xml_.add(node, "cbc:EndpointID", or_if_empty(party.email, PLACEHOLDER_EMAIL)), "schemeID",
                           QStringLiteral("EM"));
        xml_.add(xml_.add(node, "cac:PartyName"), "cbc:Name", or_if_empty(party.name, "Unbekannt"));

        xmlNodePtr address = xml_.add(node, "cac:PostalAddress");
        if (!party.street.trimmed().isEmpty()) {
            xml_.add(address, "cbc:StreetName", party.street);
        }
        xml_.add(address, "cbc:CityName", or_if_empty(party.city, "Unbekannt"));
        xml_.add(address, "cbc:PostalZone", or_if_empty(party.postcode, "00000"));
        xml_.add(xml_.add(address, "cac:Country"), "cbc:IdentificationCode", or_if_empty(party.country, "DE"));

        if (!party.tax_id.isEmpty()) {
            xmlNodePtr scheme = xml_.add(node, "cac:PartyTaxScheme");
            xml_.add(scheme, "cbc:CompanyID", party.tax_id);
            xml_.add(xml_.add(scheme, "cac:TaxScheme"), "cbc:ID", QStringLiteral("VAT"));
        }

        xmlNodePtr legal = xml_.add(node, "cac:PartyLegalEntity");
        xml_.add(legal, "cbc:RegistrationName", or_if_empty(party.name, "Unbekannt"));
        if (!party.company_id.isEmpty()) {
            xml_.add(legal, "cbc:CompanyID", party.company_id);
        }

        if (!party.contact.isEmpty() || !party.phone.isEmpty() || !party.email.isEmpty()) {
            xmlNodePtr contact = xml_.add(node, "cac:Contact");
            if (!party.contact.isEmpty()) {
                xml_.add(contact, "cbc:Name", party.contact);
            }
            if (!party.phone.isEmpty()) {
                xml_.add(contact, "cbc:Telephone", party.phone);
            }
            if (!party.email.isEmpty()) {
                xml_.add(contact, "cbc:ElectronicMail", party.email);
            }
        }
    }

    void _build_payment_means(xmlNodePtr root)
    {
        xmlNodePtr means = xml_.add(root, "cac:PaymentMeans");
        xml_.add(means, "cbc:PaymentMeansCode", QStringLiteral("58"));
        xmlNodePtr account = xml_.add(means, "cac:PayeeFinancialAccount");
        QString iban = invoice_.iban;
        iban.remove(QLatin1Char(' '));
        xml_.add(account, "cbc:ID", iban);
        if (!invoice_.bank.isEmpty()) {
            xml_.add(account, "cbc:Name", invoice_.bank);
        }
        if (!invoice_.bic.isEmpty()) {
            xml_.add(xml_.add(account, "cac:FinancialInstitutionBranch"), "cbc:ID", invoice_.bic);
        }
    }

    void _build_tax_total(xmlNodePtr root)
    {
        xmlNodePtr total = xml_.add(root, "cac:TaxTotal");
        _amount(total, "cbc:TaxAmount", invoice_.vat_amount);
        xmlNodePtr subtotal = xml_.add(total, "cac:TaxSubtotal");
        _amount(subtotal, "cbc:TaxableAmount", invoice_.net_total);
        _amount(subtotal, "cbc:TaxAmount", invoice_.vat_amount);
        xmlNodePtr category = xml_.add(subtotal, "cac:TaxCategory");
        xml_.add(category, "cbc:ID", category_);
        xml_.add(category, "cbc:Percent", _fmt_amt(invoice_.vat_rate));
        if (!invoice_.vat_exemption_code.isEmpty()) {
            xml_.add(category, "cbc:TaxExemptionReasonCode", invoice_.vat_exemption_code);
        }
        if (!invoice_.vat_exemption_reason.isEmpty()) {
            xml_.add(category, "cbc:TaxExemptionReason", invoice_.vat_exemption_reason);
        }
        xml_.add(xml_.add(category, "cac:TaxScheme"), "cbc:ID", QStringLiteral("VAT"));
    }

    void _build_totals(xmlNodePtr root)
    {
        const Decimal gross = invoice_.net_total + invoice_.vat_amount;
        xmlNodePtr totals = xml_.add(root, "cac:LegalMonetaryTotal");
        _amount(totals, "cbc:LineExtensionAmount", invoice_.net_total);
        _amount(totals, "cbc:TaxExclusiveAmount", invoice_.net_total);
        _amount(totals, "cbc:TaxInclusiveAmount", gross);
        _amount(totals, "cbc:PayableAmount", gross);
    }

    void _build_line(xmlNodePtr root, const QString& id, const QString& quantity, const QString& unit_code,
                     const Decimal& line_total, const QString& description, const QString& name,
                     const QString& article_id, const Decimal& rate, const Decimal& price)
    {
        xmlNodePtr line = xml_.add(root, "cac:InvoiceLine");
        xml_.add(line, "cbc:ID", id);
        xml_.set_attribute(xml_.add(line, "cbc:InvoicedQuantity", quantity), "unitCode", unit_code);
        _amount(line, "cbc:LineExtensionAmount", line_total);
        xmlNodePtr item = xml_.add(line, "cac:Item");
        xml_.add(item, "cbc:Description", description);
        xml_.add(item, "cbc:Name", name);
        if (!article_id.isEmpty()) {
            xml_.add(xml_.add(item, "cac:SellersItemIdentification"), "cbc:ID", article_id);
        }
        xmlNodePtr category = xml_.add(item, "cac:ClassifiedTaxCategory");
        xml_.add(category, "cbc:ID", category_);
        xml_.add(category, "cbc:Percent", _fmt_amt(rate));
        xml_.add(xml_.add(category, "cac:TaxScheme"), "cbc:ID", QStringLiteral("VAT"));
        _amount(xml_.add(line, "cac:Price"), "cbc:PriceAmount", price);
    }

    void _build_line_item(xmlNodePtr root, const LineItem& line)
    {
        XmlWriter::check_text(line.description);
        _build_line(root, QString::number(line.position), _fmt_amt(line.quantity, 3), _map_unit(line.unit),
                    line.line_total, line.description, first_code_points(line.description, ITEM_NAME_LENGTH),
                    line.article_id, line.vat_rate, line.unit_price);
    }

    void _build_synthetic_line(xmlNodePtr root)
    {
        const QString text = QStringLiteral("Rechnung ") + invoice_.invoice_number;
        _build_line(root, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("C62"), invoice_.net_total, text,
                    text, QString(), invoice_.vat_rate, invoice_.net_total);
    }

    const Invoice& invoice_;
    const QString currency_;
    const QString category_;
    XmlWriter xml_;
};

}  // namespace

QByteArray XRechnungGenerator::generate(const Invoice& invoice) const
{
    const QByteArray xml = UblBuilder(invoice).build();
    qCInfo(lc_xrechnung).noquote() << QStringLiteral("XRechnung XML erzeugt (%1 Bytes).").arg(xml.size());
    return xml;
}

}  // namespace tabulon
