#include "xrechnung/xrechnung_generator.h"

#include "cii_xml/cii_generator.h"
#include "invoice_parser/payment_code.h"
#include "invoice_parser/placeholders.h"
#include "invoice_parser/vat_breakdown.h"
#include "invoice_parser/unit_code.h"
#include "invoice_parser/vat_category.h"
#include "platform/logging.h"
#include "platform/xml_writer.h"

#include <algorithm>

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
    QString category;
    Decimal rate;
    Decimal price;
    QList<AllowanceCharge> allowances_charges;
    OptionalDate period_start;
    OptionalDate period_end;
};

// Category, rate and scheme of a tax category element. Lines and allowances or charges "not
// subject to VAT" carry no rate; the breakdown (`with_rate`) always names one.
void add_tax_category(XmlWriter& xml, xmlNodePtr parent, const char* name, const QString& category,
                      const Decimal& rate, const VatExemption& exemption = {}, bool with_rate = false)
{
    xmlNodePtr node = xml.add(parent, name);
    xml.add(node, "cbc:ID", category);
    if (with_rate || !has_no_rate(category)) {
        xml.add(node, "cbc:Percent", _fmt_amt(rate));
    }
    if (!exemption.code.isEmpty()) {
        xml.add(node, "cbc:TaxExemptionReasonCode", exemption.code);
    }
    if (!exemption.reason.isEmpty()) {
        xml.add(node, "cbc:TaxExemptionReason", exemption.reason);
    }
    xml.add(xml.add(node, "cac:TaxScheme"), "cbc:ID", QStringLiteral("VAT"));
}

// A discount or surcharge; `category` only at document level, where it says how it is taxed.
void add_allowance_charge(XmlWriter& xml, xmlNodePtr parent, const AllowanceCharge& allowance_charge,
                          const QString& currency, const QString& category = QString())
{
    xmlNodePtr node = xml.add(parent, "cac:AllowanceCharge");
    xml.add(node, "cbc:ChargeIndicator", allowance_charge.is_charge ? QStringLiteral("true") : QStringLiteral("false"));
    if (!allowance_charge.reason_code.isEmpty()) {
        xml.add(node, "cbc:AllowanceChargeReasonCode", allowance_charge.reason_code);
    }
    if (!allowance_charge.reason.isEmpty()) {
        xml.add(node, "cbc:AllowanceChargeReason", allowance_charge.reason);
    }
    if (allowance_charge.percentage) {
        xml.add(node, "cbc:MultiplierFactorNumeric", _fmt_amt(*allowance_charge.percentage));
    }
    add_amount(xml, node, "cbc:Amount", allowance_charge.amount, currency);
    if (allowance_charge.base_amount) {
        add_amount(xml, node, "cbc:BaseAmount", *allowance_charge.base_amount, currency);
    }
    if (!category.isEmpty()) {
        add_tax_category(xml, node, "cac:TaxCategory", category, allowance_charge.vat_rate);
    }
}

// An invoicing period with whichever ends it has; nothing without either.
void add_period(XmlWriter& xml, xmlNodePtr parent, const OptionalDate& start, const OptionalDate& end)
{
    if (!start && !end) {
        return;
    }
    xmlNodePtr period = xml.add(parent, "cac:InvoicePeriod");
    if (start) {
        xml.add(period, "cbc:StartDate", _fmt_date(start));
    }
    if (end) {
        xml.add(period, "cbc:EndDate", _fmt_date(end));
    }
}

// A party identifier, with its scheme when it has one.
void add_party_identification(XmlWriter& xml, xmlNodePtr party, const QString& id, const QString& scheme)
{
    if (id.trimmed().isEmpty()) {
        return;
    }
    xmlNodePtr node = xml.add(xml.add(party, "cac:PartyIdentification"), "cbc:ID", id);
    if (!scheme.trimmed().isEmpty()) {
        xml.set_attribute(node, "schemeID", scheme.trimmed());
    }
}

bool has_category(const Invoice& invoice, QStringView category)
{
    const QList<VatGroup> groups = vat_groups(invoice);
    return std::any_of(groups.begin(), groups.end(),
                       [category](const VatGroup& group) { return group.category == category; });
}

bool is_credit_note(const Invoice& invoice)
{
    return invoice.type_code == u"381";
}

void add_line(XmlWriter& xml, xmlNodePtr root, const Invoice& invoice, const LineContent& content)
{
    const QString currency = currency_of(invoice);
    const bool credit_note = is_credit_note(invoice);
    xmlNodePtr line = xml.add(root, credit_note ? "cac:CreditNoteLine" : "cac:InvoiceLine");
    xml.add(line, "cbc:ID", content.id);
    xml.set_attribute(xml.add(line, credit_note ? "cbc:CreditedQuantity" : "cbc:InvoicedQuantity", content.quantity),
                      "unitCode", content.unit_code);
    add_amount(xml, line, "cbc:LineExtensionAmount", content.line_total, currency);
    add_period(xml, line, content.period_start, content.period_end);
    for (const AllowanceCharge& allowance_charge : content.allowances_charges) {
        add_allowance_charge(xml, line, allowance_charge, currency);
    }
    xmlNodePtr item = xml.add(line, "cac:Item");
    xml.add(item, "cbc:Description", content.description);
    xml.add(item, "cbc:Name", content.name);
    if (!content.article_id.isEmpty()) {
        xml.add(xml.add(item, "cac:SellersItemIdentification"), "cbc:ID", content.article_id);
    }
    add_tax_category(xml, item, "cac:ClassifiedTaxCategory", content.category, content.rate);
    // A unit price keeps all its places (0.061232374 €), unlike the amounts.
    xmlNodePtr price = xml.add(xml.add(line, "cac:Price"), "cbc:PriceAmount", content.price.at_least_places(2).to_string());
    xml.set_attribute(price, "currencyID", currency);
}

}  // namespace

QByteArray XRechnungGenerator::generate(const Invoice& invoice) const
{
    const bool credit_note = is_credit_note(invoice);
    XmlWriter xml(credit_note ? "CreditNote" : "Invoice",
                  {{"", credit_note ? UBL_CREDIT_NOTE : UBL_INVOICE}, {"cac", UBL_CAC}, {"cbc", UBL_CBC}, {"xsi", XSI}});
    xmlNodePtr root = xml.root();
    xml.set_attribute(root, "xsi:schemaLocation",
                      QString::fromUtf8(credit_note ? CREDIT_NOTE_SCHEMA_LOCATION : SCHEMA_LOCATION));
    xml.add(root, "cbc:CustomizationID", QString::fromUtf8(CUSTOMIZATION_ID));
    xml.add(root, "cbc:ProfileID", QString::fromUtf8(PROFILE_ID));
    xml.add(root, "cbc:ID", or_if_empty(invoice.invoice_number, "UNBEKANNT"));
    xml.add(root, "cbc:IssueDate", _fmt_date(invoice.invoice_date));
    // A credit note has no due date of its own: it stands in the payment means.
    if (invoice.due_date && !credit_note) {
        xml.add(root, "cbc:DueDate", _fmt_date(invoice.due_date));
    }
    xml.add(root, credit_note ? "cbc:CreditNoteTypeCode" : "cbc:InvoiceTypeCode", or_if_empty(invoice.type_code, "380"));
    for (const DocumentNote& note : invoice.notes) {
        // UBL carries the subject code in front of the text.
        xml.add(root, "cbc:Note",
                note.subject_code.isEmpty() ? note.text
                                            : QStringLiteral("#%1#%2").arg(note.subject_code, note.text));
    }
    xml.add(root, "cbc:DocumentCurrencyCode", currency_of(invoice));
    if (!invoice.buyer_accounting_reference.isEmpty()) {
        xml.add(root, "cbc:AccountingCost", invoice.buyer_accounting_reference);
    }
    xml.add(root, "cbc:BuyerReference",
            invoice.leitweg_id.isEmpty() ? or_if_empty(invoice.order_reference, PLACEHOLDER_BUYER_REFERENCE) : invoice.leitweg_id);
    add_period(xml, root, invoice.period_start, invoice.period_end);
    if (!invoice.order_reference.isEmpty()) {
        xml.add(xml.add(root, "cac:OrderReference"), "cbc:ID", invoice.order_reference);
    }
    if (!invoice.preceding_invoice_number.isEmpty()) {
        xmlNodePtr preceding = xml.add(xml.add(root, "cac:BillingReference"), "cac:InvoiceDocumentReference");
        xml.add(preceding, "cbc:ID", invoice.preceding_invoice_number);
        if (invoice.preceding_invoice_date) {
            xml.add(preceding, "cbc:IssueDate", _fmt_date(invoice.preceding_invoice_date));
        }
    }
    if (!invoice.contract_reference.isEmpty()) {
        xml.add(xml.add(root, "cac:ContractDocumentReference"), "cbc:ID", invoice.contract_reference);
    }
    if (!invoice.project_reference.isEmpty()) {
        if (credit_note) {
            // A credit note has no project reference of its own: a document reference of type 50.
            xmlNodePtr reference = xml.add(root, "cac:AdditionalDocumentReference");
            xml.add(reference, "cbc:ID", invoice.project_reference);
            xml.add(reference, "cbc:DocumentTypeCode", QStringLiteral("50"));
        } else {
            xml.add(xml.add(root, "cac:ProjectReference"), "cbc:ID", invoice.project_reference);
        }
    }
    // An invoice for supplies not subject to VAT must not name VAT identifiers.
    const bool with_vat_ids = !has_category(invoice, u"O");
    // The creditor id of a direct debit belongs to whoever is paid.
    const QString creditor_id =
        is_direct_debit(invoice.payment_means.code) ? invoice.payment_means.creditor_id.trimmed() : QString();
    const bool payee = !invoice.payee.name.trimmed().isEmpty();
    _build_party(xml, xml.add(root, "cac:AccountingSupplierParty"), invoice.seller, with_vat_ids,
                 payee ? QString() : creditor_id, SELLER_PLACEHOLDER_EMAIL);
    _build_party(xml, xml.add(root, "cac:AccountingCustomerParty"), invoice.buyer, with_vat_ids, QString(),
                 PLACEHOLDER_EMAIL);
    if (payee) {
        _build_payee(xml, root, invoice.payee, creditor_id);
    }
    const bool intra_community = has_category(invoice, u"K");
    if (invoice.delivery_date || intra_community) {
        xmlNodePtr delivery = xml.add(root, "cac:Delivery");
        if (invoice.delivery_date) {
            xml.add(delivery, "cbc:ActualDeliveryDate", _fmt_date(invoice.delivery_date));
        }
        if (intra_community) {
            // An intra-community supply names the country it was delivered to: the buyer's address.
            _build_address(xml, xml.add(xml.add(delivery, "cac:DeliveryLocation"), "cac:Address"), invoice.buyer);
        }
    }
    _build_payment_means(xml, root, invoice, credit_note && invoice.due_date);
    if (const QString terms = payment_terms_text(invoice); !terms.isEmpty()) {
        xml.add(xml.add(root, "cac:PaymentTerms"), "cbc:Note", terms);
    }
    for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        add_allowance_charge(xml, root, allowance_charge, currency_of(invoice), category_of(invoice, allowance_charge));
    }
    _build_tax_total(xml, root, invoice);
    _build_totals(xml, root, invoice);
    if (invoice.has_summary_line()) {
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

void XRechnungGenerator::_build_address(XmlWriter& xml, Node address, const Party& party)
{
    if (!party.street.trimmed().isEmpty()) {
        xml.add(address, "cbc:StreetName", party.street);
    }
    xml.add(address, "cbc:CityName", or_if_empty(party.city, "Unbekannt"));
    xml.add(address, "cbc:PostalZone", or_if_empty(party.postcode, "00000"));
    xml.add(xml.add(address, "cac:Country"), "cbc:IdentificationCode", or_if_empty(party.country, "DE"));
}

void XRechnungGenerator::_build_party(XmlWriter& xml, Node wrapper, const Party& party, bool with_vat_id,
                                      const QString& creditor_id, const char* placeholder_email)
{
    xmlNodePtr node = xml.add(wrapper, "cac:Party");
    xml.set_attribute(xml.add(node, "cbc:EndpointID", or_if_empty(party.email, placeholder_email)), "schemeID",
                      QStringLiteral("EM"));
    // The syntax allows the buyer one identifier: its own (a GLN with its scheme) where it has
    // one, else the customer number, as the CII names it.
    const bool own_identifier = !party.identifier.trimmed().isEmpty();
    add_party_identification(xml, node, own_identifier ? party.identifier : party.id,
                             own_identifier ? party.identifier_scheme : QString());
    add_party_identification(xml, node, creditor_id, QStringLiteral("SEPA"));
    xml.add(xml.add(node, "cac:PartyName"), "cbc:Name", or_if_empty(party.name, "Unbekannt"));

    _build_address(xml, xml.add(node, "cac:PostalAddress"), party);

    if (with_vat_id && !party.tax_id.isEmpty()) {
        xmlNodePtr scheme = xml.add(node, "cac:PartyTaxScheme");
        xml.add(scheme, "cbc:CompanyID", party.tax_id);
        xml.add(xml.add(scheme, "cac:TaxScheme"), "cbc:ID", QStringLiteral("VAT"));
    }
    if (!party.tax_number.isEmpty()) {
        // The tax number is told from the VAT id by a tax scheme other than VAT.
        xmlNodePtr scheme = xml.add(node, "cac:PartyTaxScheme");
        xml.add(scheme, "cbc:CompanyID", party.tax_number);
        xml.add(xml.add(scheme, "cac:TaxScheme"), "cbc:ID", QStringLiteral("FC"));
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

void XRechnungGenerator::_build_payee(XmlWriter& xml, Node root, const Payee& payee, const QString& creditor_id)
{
    xmlNodePtr node = xml.add(root, "cac:PayeeParty");
    add_party_identification(xml, node, payee.id, QString());
    add_party_identification(xml, node, creditor_id, QStringLiteral("SEPA"));
    xml.add(xml.add(node, "cac:PartyName"), "cbc:Name", payee.name);
    if (!payee.company_id.trimmed().isEmpty()) {
        xml.add(xml.add(node, "cac:PartyLegalEntity"), "cbc:CompanyID", payee.company_id);
    }
}

void XRechnungGenerator::_build_payment_means(XmlWriter& xml, Node root, const Invoice& invoice, bool due_date_here)
{
    const PaymentMeans& payment = invoice.payment_means;
    const QList<PaymentAccount> accounts =
        is_credit_transfer(payment.code) ? payment_accounts(invoice) : QList<PaymentAccount>();
    if (is_credit_transfer(payment.code) && accounts.isEmpty() && !due_date_here) {
        return;
    }
    bool first = true;
    const auto means_node = [&] {
        xmlNodePtr means = xml.add(root, "cac:PaymentMeans");
        xml.add(means, "cbc:PaymentMeansCode", payment.code);
        if (first && due_date_here) {
            xml.add(means, "cbc:PaymentDueDate", _fmt_date(invoice.due_date));
        }
        first = false;
        return means;
    };
    if (is_credit_transfer(payment.code)) {
        for (const PaymentAccount& account : accounts) {
            xmlNodePtr financial = xml.add(means_node(), "cac:PayeeFinancialAccount");
            QString iban = account.iban;
            iban.remove(QLatin1Char(' '));
            xml.add(financial, "cbc:ID", iban);
            // The account's name is its holder; the bank is named by its BIC.
            if (!account.holder.isEmpty()) {
                xml.add(financial, "cbc:Name", account.holder);
            }
            if (!account.bic.isEmpty()) {
                xml.add(xml.add(financial, "cac:FinancialInstitutionBranch"), "cbc:ID", account.bic);
            }
        }
        if (accounts.isEmpty()) {
            means_node();
        }
        return;
    }
    xmlNodePtr means = means_node();
    if (is_card_payment(payment.code) && !payment.card_number.isEmpty()) {
        xmlNodePtr card = xml.add(means, "cac:CardAccount");
        xml.add(card, "cbc:PrimaryAccountNumberID", payment.card_number);
        // The syntax asks for the card network, which the invoice does not know.
        xml.add(card, "cbc:NetworkID", payment.code == u"55" ? QStringLiteral("Debitkarte")
                                                             : QStringLiteral("Kreditkarte"));
        if (!payment.card_holder.isEmpty()) {
            xml.add(card, "cbc:HolderName", payment.card_holder);
        }
    } else if (is_direct_debit(payment.code)
               && (!payment.mandate_reference.isEmpty() || !payment.debited_account.isEmpty())) {
        xmlNodePtr mandate = xml.add(means, "cac:PaymentMandate");
        if (!payment.mandate_reference.isEmpty()) {
            xml.add(mandate, "cbc:ID", payment.mandate_reference);
        }
        if (!payment.debited_account.isEmpty()) {
            xml.add(xml.add(mandate, "cac:PayerFinancialAccount"), "cbc:ID", payment.debited_account);
        }
    }
}

void XRechnungGenerator::_build_tax_total(XmlWriter& xml, Node root, const Invoice& invoice)
{
    const QString currency = currency_of(invoice);
    xmlNodePtr total = xml.add(root, "cac:TaxTotal");
    add_amount(xml, total, "cbc:TaxAmount", invoice.vat_amount, currency);
    for (const VatGroup& group : vat_breakdown(invoice)) {
        xmlNodePtr subtotal = xml.add(total, "cac:TaxSubtotal");
        add_amount(xml, subtotal, "cbc:TaxableAmount", group.basis, currency);
        add_amount(xml, subtotal, "cbc:TaxAmount", group.tax, currency);
        add_tax_category(xml, subtotal, "cac:TaxCategory", group.category, group.rate,
                         {group.exemption_reason, group.exemption_code}, true);
    }
}

void XRechnungGenerator::_build_totals(XmlWriter& xml, Node root, const Invoice& invoice)
{
    const QString currency = currency_of(invoice);
    const MonetaryTotals sums = monetary_totals(invoice);
    xmlNodePtr totals = xml.add(root, "cac:LegalMonetaryTotal");
    add_amount(xml, totals, "cbc:LineExtensionAmount", sums.line_total, currency);
    add_amount(xml, totals, "cbc:TaxExclusiveAmount", sums.tax_basis, currency);
    add_amount(xml, totals, "cbc:TaxInclusiveAmount", sums.grand_total, currency);
    if (!invoice.allowances_charges.isEmpty()) {
        add_amount(xml, totals, "cbc:AllowanceTotalAmount", sums.allowance_total, currency);
        add_amount(xml, totals, "cbc:ChargeTotalAmount", sums.charge_total, currency);
    }
    if (!sums.prepaid.is_zero()) {
        add_amount(xml, totals, "cbc:PrepaidAmount", sums.prepaid, currency);
    }
    if (!sums.rounding.is_zero()) {
        add_amount(xml, totals, "cbc:PayableRoundingAmount", sums.rounding, currency);
    }
    add_amount(xml, totals, "cbc:PayableAmount", sums.due_payable, currency);
}

void XRechnungGenerator::_build_line_item(XmlWriter& xml, Node root, const Invoice& invoice, const LineItem& line)
{
    add_line(xml, root, invoice,
             {line.position, line.quantity.with_places(3, 6).to_string(), unit_code_or_fallback(line.unit),
              line.line_total,
              line.description, first_code_points(line.description, ITEM_NAME_LENGTH), line.article_id,
              category_of(invoice, line), line.vat_rate, line.unit_price, line.allowances_charges, line.period_start,
              line.period_end});
}

void XRechnungGenerator::_build_synthetic_line(XmlWriter& xml, Node root, const Invoice& invoice)
{
    const QString text = QStringLiteral("Rechnung ") + invoice.invoice_number;
    add_line(xml, root, invoice,
             {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("C62"), invoice.net_total, text, text,
              QString(), or_if_empty(invoice.vat_category, "S"), invoice.vat_rate, invoice.net_total, {}, {}, {}});
}

}  // namespace tabulon
