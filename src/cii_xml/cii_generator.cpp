#include "cii_xml/cii_generator.h"

#include "invoice_parser/payment_code.h"
#include "invoice_parser/placeholders.h"
#include "invoice_parser/vat_breakdown.h"
#include "invoice_parser/unit_code.h"
#include "invoice_parser/vat_category.h"
#include "platform/xml_writer.h"

#include <algorithm>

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

// A billing period with whichever ends it has; nothing without either.
void add_period(XmlWriter& xml, xmlNodePtr parent, const OptionalDate& start, const OptionalDate& end)
{
    if (!start && !end) {
        return;
    }
    xmlNodePtr period = xml.add(parent, "ram:BillingSpecifiedPeriod");
    if (start) {
        add_date(xml, period, "ram:StartDateTime", start);
    }
    if (end) {
        add_date(xml, period, "ram:EndDateTime", end);
    }
}

// The line the document needs when the invoice has none: the whole net amount as one unit.
LineItem FakeLine(const Invoice& invoice)
{
    return LineItem(1, Decimal(1), QStringLiteral("C62"), QString(),
                    QStringLiteral("Rechnung ") + invoice.invoice_number, invoice.net_total, invoice.net_total,
                    invoice.vat_rate);
}

// Type, category and rate of a tax element; "not subject to VAT" carries no rate at all.
void add_category(XmlWriter& xml, xmlNodePtr tax, const QString& category, const Decimal& rate)
{
    xml.add(tax, "ram:TypeCode", QStringLiteral("VAT"));
    xml.add(tax, "ram:CategoryCode", category);
    if (!has_no_rate(category)) {
        xml.add(tax, "ram:RateApplicablePercent", _amt(rate));
    }
}

// A discount or surcharge; `category` only at document level, where it says how it is taxed.
void add_allowance_charge(XmlWriter& xml, xmlNodePtr parent, const AllowanceCharge& allowance_charge,
                          const QString& category = QString())
{
    xmlNodePtr node = xml.add(parent, "ram:SpecifiedTradeAllowanceCharge");
    xml.add(xml.add(node, "ram:ChargeIndicator"), "udt:Indicator",
            allowance_charge.is_charge ? QStringLiteral("true") : QStringLiteral("false"));
    if (allowance_charge.percentage) {
        xml.add(node, "ram:CalculationPercent", _amt(*allowance_charge.percentage));
    }
    if (allowance_charge.base_amount) {
        xml.add(node, "ram:BasisAmount", _amt(*allowance_charge.base_amount));
    }
    xml.add(node, "ram:ActualAmount", _amt(allowance_charge.amount));
    if (_nonempty(allowance_charge.reason_code)) {
        xml.add(node, "ram:ReasonCode", allowance_charge.reason_code);
    }
    if (_nonempty(allowance_charge.reason)) {
        xml.add(node, "ram:Reason", allowance_charge.reason);
    }
    if (!category.isEmpty()) {
        add_category(xml, xml.add(node, "ram:CategoryTradeTax"), category, allowance_charge.vat_rate);
    }
}

void add_line(XmlWriter& xml, xmlNodePtr transaction, const Invoice& invoice, const LineItem& line)
{
    xmlNodePtr item = xml.add(transaction, "ram:IncludedSupplyChainTradeLineItem");
    xml.add(xml.add(item, "ram:AssociatedDocumentLineDocument"), "ram:LineID", line.position);

    xmlNodePtr product = xml.add(item, "ram:SpecifiedTradeProduct");
    if (_nonempty(line.article_id)) {
        xml.add(product, "ram:SellerAssignedID", line.article_id);
    }
    xml.add(product, "ram:Name", or_if_empty(line.description, "Position"));

    xmlNodePtr agreement = xml.add(item, "ram:SpecifiedLineTradeAgreement");
    // Prices keep all their places (0.061232374 €) and quantities theirs up to six, unlike the amounts.
    xml.add(xml.add(agreement, "ram:NetPriceProductTradePrice"), "ram:ChargeAmount",
            line.unit_price.at_least_places(2).to_string());

    xmlNodePtr delivery = xml.add(item, "ram:SpecifiedLineTradeDelivery");
    xmlNodePtr quantity = xml.add(delivery, "ram:BilledQuantity", line.quantity.with_places(2, 6).to_string());
    xml.set_attribute(quantity, "unitCode", unit_code_or_fallback(line.unit));

    xmlNodePtr settlement = xml.add(item, "ram:SpecifiedLineTradeSettlement");
    add_category(xml, xml.add(settlement, "ram:ApplicableTradeTax"), category_of(invoice, line), line.vat_rate);
    add_period(xml, settlement, line.period_start, line.period_end);
    for (const AllowanceCharge& allowance_charge : line.allowances_charges) {
        add_allowance_charge(xml, settlement, allowance_charge);
    }
    xml.add(xml.add(settlement, "ram:SpecifiedTradeSettlementLineMonetarySummation"), "ram:LineTotalAmount",
            _amt(line.line_total));
}

// A party's identifier: its own number, or with a scheme a global one.
void add_party_id(XmlWriter& xml, xmlNodePtr party, const QString& id, const QString& scheme)
{
    if (!_nonempty(id)) {
        return;
    }
    if (_nonempty(scheme)) {
        xml.set_attribute(xml.add(party, "ram:GlobalID", id), "schemeID", scheme.trimmed());
    } else {
        xml.add(party, "ram:ID", id);
    }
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

// Whether any line or document allowance or charge is of `category`.
bool has_category(const Invoice& invoice, QStringView category)
{
    const QList<VatGroup> groups = vat_groups(invoice);
    return std::any_of(groups.begin(), groups.end(), [category](const VatGroup& group) {
        return group.category == category;
    });
}

// An invoice for supplies not subject to VAT must not name VAT identifiers.
void add_electronic_address_and_tax(XmlWriter& xml, xmlNodePtr party_node, const Party& party,
                                    const char* placeholder, bool with_vat_id)
{
    xmlNodePtr uri = xml.add(party_node, "ram:URIUniversalCommunication");
    xmlNodePtr uri_id = xml.add(uri, "ram:URIID", or_if_blank(party.email, placeholder));
    xml.set_attribute(uri_id, "schemeID", QStringLiteral("EM"));
    if (_nonempty(party.tax_number)) {
        xmlNodePtr registration = xml.add(party_node, "ram:SpecifiedTaxRegistration");
        xml.set_attribute(xml.add(registration, "ram:ID", party.tax_number), "schemeID", QStringLiteral("FC"));
    }
    if (with_vat_id && _nonempty(party.tax_id)) {
        xmlNodePtr registration = xml.add(party_node, "ram:SpecifiedTaxRegistration");
        xmlNodePtr id = xml.add(registration, "ram:ID", party.tax_id);
        xml.set_attribute(id, "schemeID", QStringLiteral("VA"));
    }
}

void add_seller(XmlWriter& xml, xmlNodePtr agreement, const Party& seller, bool with_vat_id)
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
    add_electronic_address_and_tax(xml, party, seller, SELLER_PLACEHOLDER_EMAIL, with_vat_id);
}

void add_buyer(XmlWriter& xml, xmlNodePtr agreement, const Party& buyer, bool with_vat_id)
{
    xmlNodePtr party = xml.add(agreement, "ram:BuyerTradeParty");
    // The buyer's own identifier, where it has no scheme, takes the place of the customer number.
    const bool global = _nonempty(buyer.identifier_scheme);
    add_party_id(xml, party, !global && _nonempty(buyer.identifier) ? buyer.identifier : buyer.id, QString());
    if (global) {
        add_party_id(xml, party, buyer.identifier, buyer.identifier_scheme);
    }
    xml.add(party, "ram:Name", or_if_blank(buyer.name, "Unbekannt"));
    if (_nonempty(buyer.company_id)) {
        xml.add(xml.add(party, "ram:SpecifiedLegalOrganization"), "ram:ID", buyer.company_id);
    }
    if (_nonempty(buyer.contact)) {
        xml.add(xml.add(party, "ram:DefinedTradeContact"), "ram:PersonName", buyer.contact);
    }
    add_address(xml, party, buyer);
    add_electronic_address_and_tax(xml, party, buyer, PLACEHOLDER_EMAIL, with_vat_id);
}

// The party paid instead of the seller; nothing when there is none.
void add_payee(XmlWriter& xml, xmlNodePtr settlement, const Payee& payee)
{
    if (!_nonempty(payee.name)) {
        return;
    }
    xmlNodePtr party = xml.add(settlement, "ram:PayeeTradeParty");
    add_party_id(xml, party, payee.id, QString());
    xml.add(party, "ram:Name", payee.name);
    if (_nonempty(payee.company_id)) {
        xml.add(xml.add(party, "ram:SpecifiedLegalOrganization"), "ram:ID", payee.company_id);
    }
}

// The way of paying: one entry per account of a credit transfer (none without an account), the
// buyer's account of a direct debit, the card of a card payment, the code alone for any other.
void add_payment_means(XmlWriter& xml, xmlNodePtr settlement, const Invoice& invoice)
{
    const PaymentMeans& payment = invoice.payment_means;
    const auto means_node = [&xml, settlement, &payment] {
        xmlNodePtr means = xml.add(settlement, "ram:SpecifiedTradeSettlementPaymentMeans");
        xml.add(means, "ram:TypeCode", payment.code);
        return means;
    };
    if (is_credit_transfer(payment.code)) {
        for (const PaymentAccount& account : payment_accounts(invoice)) {
            xmlNodePtr means = means_node();
            QString iban = account.iban;
            iban.remove(QLatin1Char(' '));
            xmlNodePtr account_node = xml.add(means, "ram:PayeePartyCreditorFinancialAccount");
            xml.add(account_node, "ram:IBANID", iban);
            if (_nonempty(account.holder)) {
                xml.add(account_node, "ram:AccountName", account.holder);
            }
            if (_nonempty(account.bic)) {
                xml.add(xml.add(means, "ram:PayeeSpecifiedCreditorFinancialInstitution"), "ram:BICID", account.bic);
            }
        }
        return;
    }
    xmlNodePtr means = means_node();
    if (is_card_payment(payment.code) && _nonempty(payment.card_number)) {
        xmlNodePtr card = xml.add(means, "ram:ApplicableTradeSettlementFinancialCard");
        xml.add(card, "ram:ID", payment.card_number);
        if (_nonempty(payment.card_holder)) {
            xml.add(card, "ram:CardholderName", payment.card_holder);
        }
    } else if (is_direct_debit(payment.code) && _nonempty(payment.debited_account)) {
        xml.add(xml.add(means, "ram:PayerPartyDebtorFinancialAccount"), "ram:IBANID", payment.debited_account);
    }
}

void add_settlement(XmlWriter& xml, xmlNodePtr transaction, const Invoice& invoice)
{
    xmlNodePtr settlement = xml.add(transaction, "ram:ApplicableHeaderTradeSettlement");
    const PaymentMeans& payment = invoice.payment_means;
    const bool direct_debit = is_direct_debit(payment.code);
    if (direct_debit && _nonempty(payment.creditor_id)) {
        xml.add(settlement, "ram:CreditorReferenceID", payment.creditor_id);
    }
    const QString currency = or_if_empty(invoice.currency, "EUR");
    xml.add(settlement, "ram:InvoiceCurrencyCode", currency);
    add_payee(xml, settlement, invoice.payee);
    add_payment_means(xml, settlement, invoice);

    for (const VatGroup& group : vat_breakdown(invoice)) {
        xmlNodePtr tax = xml.add(settlement, "ram:ApplicableTradeTax");
        xml.add(tax, "ram:CalculatedAmount", _amt(group.tax));
        xml.add(tax, "ram:TypeCode", QStringLiteral("VAT"));
        if (_nonempty(group.exemption_reason)) {
            xml.add(tax, "ram:ExemptionReason", group.exemption_reason);
        }
        xml.add(tax, "ram:BasisAmount", _amt(group.basis));
        xml.add(tax, "ram:CategoryCode", group.category);
        if (_nonempty(group.exemption_code)) {
            xml.add(tax, "ram:ExemptionReasonCode", group.exemption_code);
        }
        // The breakdown names a rate also where the lines must not (not subject to VAT: 0).
        xml.add(tax, "ram:RateApplicablePercent", _amt(group.rate));
    }
    add_period(xml, settlement, invoice.period_start, invoice.period_end);
    for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        add_allowance_charge(xml, settlement, allowance_charge, category_of(invoice, allowance_charge));
    }

    const bool mandate = direct_debit && _nonempty(payment.mandate_reference);
    if (!invoice.payment_terms.isEmpty() || invoice.due_date || invoice.cash_discount || mandate) {
        xmlNodePtr terms = xml.add(settlement, "ram:SpecifiedTradePaymentTerms");
        const QString text = payment_terms_text(invoice);
        if (!text.isEmpty()) {
            xml.add(terms, "ram:Description", text);
        }
        if (invoice.due_date) {
            add_date(xml, terms, "ram:DueDateDateTime", invoice.due_date);
        }
        if (mandate) {
            xml.add(terms, "ram:DirectDebitMandateID", payment.mandate_reference);
        }
    }

    const MonetaryTotals totals = monetary_totals(invoice);
    const bool has_allowances_charges = !invoice.allowances_charges.isEmpty();
    xmlNodePtr sums = xml.add(settlement, "ram:SpecifiedTradeSettlementHeaderMonetarySummation");
    xml.add(sums, "ram:LineTotalAmount", _amt(totals.line_total));
    if (has_allowances_charges) {
        xml.add(sums, "ram:ChargeTotalAmount", _amt(totals.charge_total));
        xml.add(sums, "ram:AllowanceTotalAmount", _amt(totals.allowance_total));
    }
    xml.add(sums, "ram:TaxBasisTotalAmount", _amt(totals.tax_basis));
    xmlNodePtr tax_total = xml.add(sums, "ram:TaxTotalAmount", _amt(totals.vat_total));
    xml.set_attribute(tax_total, "currencyID", currency);
    if (!totals.rounding.is_zero()) {
        xml.add(sums, "ram:RoundingAmount", _amt(totals.rounding));
    }
    xml.add(sums, "ram:GrandTotalAmount", _amt(totals.grand_total));
    if (!totals.prepaid.is_zero()) {
        xml.add(sums, "ram:TotalPrepaidAmount", _amt(totals.prepaid));
    }
    xml.add(sums, "ram:DuePayableAmount", _amt(totals.due_payable));

    if (_nonempty(invoice.preceding_invoice_number)) {
        xmlNodePtr preceding = xml.add(settlement, "ram:InvoiceReferencedDocument");
        xml.add(preceding, "ram:IssuerAssignedID", invoice.preceding_invoice_number);
        if (invoice.preceding_invoice_date) {
            xmlNodePtr date = xml.add(xml.add(preceding, "ram:FormattedIssueDateTime"), "qdt:DateTimeString",
                                      _d(invoice.preceding_invoice_date));
            xml.set_attribute(date, "format", QStringLiteral("102"));
        }
    }
    if (_nonempty(invoice.buyer_accounting_reference)) {
        xml.add(xml.add(settlement, "ram:ReceivableSpecifiedTradeAccountingAccount"), "ram:ID",
                invoice.buyer_accounting_reference);
    }
}

}  // namespace

QString payment_terms_text(const Invoice& invoice)
{
    QString text = invoice.payment_terms;
    if (text.isEmpty() && invoice.due_date) {
        // Read by people: the German form, the same in both files.
        text = QStringLiteral("Fällig am ") + invoice.due_date->toString(u"dd.MM.yyyy");
    }
    const std::optional<CashDiscount>& cash_discount = invoice.cash_discount;
    if (!cash_discount) {
        return text;
    }
    QString line = QStringLiteral("#SKONTO#TAGE=%1#PROZENT=%2#")
                       .arg(cash_discount->days)
                       .arg(_amt(cash_discount->percentage));
    if (cash_discount->base_amount) {
        line += QStringLiteral("BASISBETRAG=%1#").arg(_amt(*cash_discount->base_amount));
    }
    line += u'\n';
    if (text.isEmpty()) {
        return line;
    }
    return text.endsWith(u'\n') ? text + line : text + u'\n' + line;
}

const char* facturx_conformance_level(const Invoice& invoice)
{
    return invoice.leitweg_id.isEmpty() ? "EN 16931" : "XRECHNUNG";
}

QByteArray generate_cii(const Invoice& invoice)
{
    XmlWriter xml("rsm:CrossIndustryInvoice",
                  {{"rsm", RSM}, {"qdt", QDT}, {"ram", RAM}, {"udt", UDT}, {"xsi", XSI}});
    xmlNodePtr root = xml.root();

    xmlNodePtr context = xml.add(root, "rsm:ExchangedDocumentContext");
    xml.add(xml.add(context, "ram:BusinessProcessSpecifiedDocumentContextParameter"), "ram:ID",
            QString::fromUtf8(BUSINESS_PROCESS_ID));
    xml.add(xml.add(context, "ram:GuidelineSpecifiedDocumentContextParameter"), "ram:ID",
            QString::fromUtf8(invoice.leitweg_id.isEmpty() ? GUIDELINE_ID : XRECHNUNG_GUIDELINE_ID));

    xmlNodePtr document = xml.add(root, "rsm:ExchangedDocument");
    xml.add(document, "ram:ID", or_if_empty(invoice.invoice_number, "UNBEKANNT"));
    xml.add(document, "ram:TypeCode", or_if_empty(invoice.type_code, "380"));
    add_date(xml, document, "ram:IssueDateTime", invoice.invoice_date);
    for (const DocumentNote& note : invoice.notes) {
        xmlNodePtr included = xml.add(document, "ram:IncludedNote");
        xml.add(included, "ram:Content", note.text);
        if (_nonempty(note.subject_code)) {
            xml.add(included, "ram:SubjectCode", note.subject_code);
        }
    }

    xmlNodePtr transaction = xml.add(root, "rsm:SupplyChainTradeTransaction");
    if (invoice.has_summary_line()) {
        add_line(xml, transaction, invoice, FakeLine(invoice));
    } else {
        for (const LineItem& line : invoice.line_items) {
            add_line(xml, transaction, invoice, line);
        }
    }

    xmlNodePtr agreement = xml.add(transaction, "ram:ApplicableHeaderTradeAgreement");
    xml.add(agreement, "ram:BuyerReference",
            invoice.leitweg_id.isEmpty() ? or_if_empty(invoice.order_reference, PLACEHOLDER_BUYER_REFERENCE) : invoice.leitweg_id);
    const bool with_vat_ids = !has_category(invoice, u"O");
    add_seller(xml, agreement, invoice.seller, with_vat_ids);
    add_buyer(xml, agreement, invoice.buyer, with_vat_ids);
    if (_nonempty(invoice.order_reference)) {
        xml.add(xml.add(agreement, "ram:BuyerOrderReferencedDocument"), "ram:IssuerAssignedID",
                invoice.order_reference);
    }
    if (_nonempty(invoice.contract_reference)) {
        xml.add(xml.add(agreement, "ram:ContractReferencedDocument"), "ram:IssuerAssignedID",
                invoice.contract_reference);
    }
    if (_nonempty(invoice.project_reference)) {
        xmlNodePtr project = xml.add(agreement, "ram:SpecifiedProcuringProject");
        xml.add(project, "ram:ID", invoice.project_reference);
        // The syntax wants a project name, which the invoice does not know.
        xml.add(project, "ram:Name", QStringLiteral("Projekt"));
    }

    xmlNodePtr delivery = xml.add(transaction, "ram:ApplicableHeaderTradeDelivery");
    if (has_category(invoice, u"K")) {
        // An intra-community supply names the country it was delivered to: the buyer's address.
        add_address(xml, xml.add(delivery, "ram:ShipToTradeParty"), invoice.buyer);
    }
    if (invoice.delivery_date) {
        add_date(xml, xml.add(delivery, "ram:ActualDeliverySupplyChainEvent"), "ram:OccurrenceDateTime",
                 invoice.delivery_date);
    }

    add_settlement(xml, transaction, invoice);
    return xml.serialise();
}

}  // namespace tabulon
