/*
 * Turns a received invoice and its verdict, or a refusal, into a JSON object for output. The
 * JsonFields builder makes every object: texts are left out when empty, dates and optional amounts
 * when absent, and amounts are written as decimal strings. Nested objects and arrays are always
 * inserted, even when empty. The helpers build party, line, allowance, payment and invoice objects
 * bottom up, and received_to_json wraps them with syntax, profile, attachments and the verdict.
 * The VAT breakdown and totals written here come from the model through vat_breakdown and
 * monetary_totals, not from the figures the file states.
 */
#include "einvoice_reader/received_json.h"

#include "invoice_parser/vat_breakdown.h"

#include <QJsonArray>

namespace tabulon {

namespace {

// Builds an object leaving out empty texts and absent dates, so that the output shows what the
// file holds.
class JsonFields
{
public:
    // Each setter returns the builder so calls chain; a later call with the same key replaces the
    // earlier value.
    JsonFields& text(const char* key, const QString& value)
    {
        // An empty text leaves the key out entirely instead of writing an empty string.
        if (!value.isEmpty()) {
            object_.insert(QLatin1String(key), value);
        }
        return *this;
    }
    JsonFields& amount(const char* key, const Decimal& value)
    {
        // A Decimal is always written, zero included, in its string form, so the JSON keeps its
        // exact digits rather than a double.
        object_.insert(QLatin1String(key), value.to_string());
        return *this;
    }
    JsonFields& amount(const char* key, const std::optional<Decimal>& value)
    {
        // A present value goes through the Decimal overload above; an absent one adds no key.
        if (value) {
            amount(key, *value);
        }
        return *this;
    }
    JsonFields& date(const char* key, const OptionalDate& value)
    {
        // A date is written as ISO 8601 text; an empty optional adds no key.
        if (value) {
            object_.insert(QLatin1String(key), value->toString(Qt::ISODate));
        }
        return *this;
    }
    JsonFields& value(const char* key, const QJsonValue& value)
    {
        // No emptiness test here: nested objects, arrays and booleans are always written.
        object_.insert(QLatin1String(key), value);
        return *this;
    }
    // Returns a copy of the object built so far.
    QJsonObject object() const { return object_; }

private:
    QJsonObject object_;
};

// An identifier with its scheme; empty when there is none.
QJsonObject schemed_json(const SchemedId& id)
{
    // An identifier without id and scheme yields {}, which callers still insert under their key.
    return JsonFields().text("id", id.id).text("scheme", id.scheme).object();
}

QJsonObject party_json(const Party& party)
{
    // identifiers is always written, as an empty array when the party has none, so an otherwise
    // empty party gives {"identifiers": []}.
    QJsonArray identifiers;
    for (const SchemedId& identifier : party.identifiers) {
        identifiers << schemed_json(identifier);
    }
    return JsonFields()
        .text("name", party.name)
        .text("trading_name", party.trading_name)
        .text("street", party.street)
        .text("address_line2", party.address_line2)
        .text("address_line3", party.address_line3)
        .text("subdivision", party.subdivision)
        .text("postcode", party.postcode)
        .text("city", party.city)
        .text("country", party.country)
        .text("tax_id", party.tax_id)
        .text("tax_number", party.tax_number)
        .text("company_id", party.company_id)
        .text("company_id_scheme", party.company_id_scheme)
        .text("legal_info", party.legal_info)
        .value("identifiers", identifiers)
        .text("electronic_address", party.electronic_address)
        .text("electronic_address_scheme", party.electronic_address_scheme)
        .text("id", party.id)
        .text("identifier", party.identifier)
        .text("identifier_scheme", party.identifier_scheme)
        .text("contact", party.contact)
        .text("email", party.email)
        .text("phone", party.phone)
        .object();
}

QJsonObject allowance_charge_json(const AllowanceCharge& allowance_charge)
{
    // is_charge is always written, so an allowance (false) and a charge (true) can be told apart.
    return JsonFields()
        .value("is_charge", allowance_charge.is_charge)
        .amount("amount", allowance_charge.amount)
        .amount("base_amount", allowance_charge.base_amount)
        .amount("percentage", allowance_charge.percentage)
        .text("reason", allowance_charge.reason)
        .text("reason_code", allowance_charge.reason_code)
        .text("vat_category", allowance_charge.vat_category)
        .amount("vat_rate", allowance_charge.vat_rate)
        .object();
}

QJsonArray allowances_charges_json(const QList<AllowanceCharge>& list)
{
    QJsonArray array;
    for (const AllowanceCharge& allowance_charge : list) {
        array << allowance_charge_json(allowance_charge);
    }
    return array;
}

QJsonObject line_json(const LineItem& line)
{
    // Classifications and attributes become arrays of objects that each omit their empty texts;
    // both arrays are always written.
    QJsonArray classifications;
    for (const ItemClassification& classification : line.classifications) {
        classifications << JsonFields()
                               .text("code", classification.code)
                               .text("list_id", classification.list_id)
                               .text("list_version", classification.list_version)
                               .object();
    }
    QJsonArray attributes;
    for (const ItemAttribute& attribute : line.attributes) {
        attributes << JsonFields().text("name", attribute.name).text("value", attribute.value).object();
    }
    // quantity, unit_price and line_total are Decimals and so always present; object_id and
    // standard_item_id are written as objects even when they are {}.
    return JsonFields()
        .text("position", line.position)
        .amount("quantity", line.quantity)
        .text("unit", line.unit)
        .text("article_id", line.article_id)
        .text("description", line.description)
        .amount("unit_price", line.unit_price)
        .amount("line_total", line.line_total)
        .text("vat_category", line.vat_category)
        .amount("vat_rate", line.vat_rate)
        .date("period_start", line.period_start)
        .date("period_end", line.period_end)
        .value("allowances_charges", allowances_charges_json(line.allowances_charges))
        .text("note", line.note)
        .text("order_line_reference", line.order_line_reference)
        .value("object_id", schemed_json(line.object_id))
        .text("accounting_reference", line.accounting_reference)
        .text("item_description", line.item_description)
        .text("buyer_item_id", line.buyer_item_id)
        .value("standard_item_id", schemed_json(line.standard_item_id))
        .value("classifications", classifications)
        .text("origin_country", line.origin_country)
        .value("attributes", attributes)
        .amount("gross_price", line.gross_price)
        .amount("price_discount", line.price_discount)
        .amount("base_quantity", line.base_quantity)
        .text("base_quantity_unit", line.base_quantity_unit)
        .object();
}

QJsonObject payment_json(const Invoice& invoice)
{
    QJsonArray accounts;
    // The invoice's own account comes first and only when it has an IBAN; each further account
    // follows, written even if its IBAN is empty.
    if (!invoice.iban.isEmpty()) {
        accounts << JsonFields().text("iban", invoice.iban).text("bic", invoice.bic).text("holder", invoice.account_holder).object();
    }
    for (const PaymentAccount& account : invoice.further_accounts) {
        accounts << JsonFields().text("iban", account.iban).text("bic", account.bic).text("holder", account.holder).object();
    }
    const PaymentMeans& means = invoice.payment_means;
    JsonFields payment;
    // The payment terms text sits in the payment object next to the payment means.
    payment.text("code", means.code)
        .value("accounts", accounts)
        .text("mandate_reference", means.mandate_reference)
        .text("creditor_id", means.creditor_id)
        .text("debited_account", means.debited_account)
        .text("card_number", means.card_number)
        .text("card_holder", means.card_holder)
        .text("text", means.text)
        .text("remittance_information", means.remittance_information)
        .text("terms", invoice.payment_terms);
    // cash_discount appears only when the invoice has one; days is written as a JSON number.
    if (invoice.cash_discount) {
        payment.value("cash_discount", JsonFields()
                                           .value("days", static_cast<qint64>(invoice.cash_discount->days))
                                           .amount("percentage", invoice.cash_discount->percentage)
                                           .amount("base_amount", invoice.cash_discount->base_amount)
                                           .object());
    }
    return payment.object();
}

QJsonObject invoice_json(const Invoice& invoice)
{
    QJsonArray notes;
    for (const DocumentNote& note : invoice.notes) {
        notes << JsonFields().text("text", note.text).text("subject_code", note.subject_code).object();
    }
    QJsonArray lines;
    for (const LineItem& line : invoice.line_items) {
        lines << line_json(line);
    }
    QJsonArray breakdown;
    // This is vat_breakdown of the invoice as read, not the breakdown the file states.
    for (const VatGroup& group : vat_breakdown(invoice)) {
        breakdown << JsonFields()
                         .text("category", group.category)
                         .amount("rate", group.rate)
                         .amount("basis", group.basis)
                         .amount("tax", group.tax)
                         .text("exemption_reason", group.exemption_reason)
                         .text("exemption_code", group.exemption_code)
                         .object();
    }
    QJsonArray documents;
    for (const SupportingDocument& document : invoice.supporting_documents) {
        JsonFields fields;
        fields.text("id", document.id)
            .text("description", document.description)
            .text("uri", document.uri)
            .text("filename", document.filename)
            .text("mime_code", document.mime_code);
        // size is the byte length of the decoded content and appears only when the document names
        // a file; a document given only by URI has no size.
        if (!document.filename.isEmpty()) {
            fields.value("size", static_cast<qint64>(document.content.size()));
        }
        documents << fields.object();
    }
    // These totals are computed from the model, so they can differ from the stated totals that
    // cross_check compares.
    const MonetaryTotals totals = monetary_totals(invoice);
    // The buyer_reference key carries the model's leitweg_id field; the deliver_to,
    // tax_representative and payee objects are written even when empty.
    return JsonFields()
        .text("invoice_number", invoice.invoice_number)
        .text("type_code", invoice.type_code)
        .date("invoice_date", invoice.invoice_date)
        .date("delivery_date", invoice.delivery_date)
        .date("due_date", invoice.due_date)
        .date("period_start", invoice.period_start)
        .date("period_end", invoice.period_end)
        .text("currency", invoice.currency)
        .text("buyer_reference", invoice.leitweg_id)
        .text("order_reference", invoice.order_reference)
        .text("contract_reference", invoice.contract_reference)
        .text("project_reference", invoice.project_reference)
        .text("buyer_accounting_reference", invoice.buyer_accounting_reference)
        .text("preceding_invoice_number", invoice.preceding_invoice_number)
        .date("preceding_invoice_date", invoice.preceding_invoice_date)
        .text("sales_order_reference", invoice.sales_order_reference)
        .text("tender_reference", invoice.tender_reference)
        .text("receiving_advice_reference", invoice.receiving_advice_reference)
        .text("despatch_advice_reference", invoice.despatch_advice_reference)
        .value("invoiced_object", schemed_json(invoice.invoiced_object))
        .date("tax_point_date", invoice.tax_point_date)
        .text("tax_point_code", invoice.tax_point_code)
        .text("tax_currency", invoice.tax_currency)
        .amount("tax_total_in_tax_currency", invoice.tax_total_in_tax_currency)
        .value("notes", notes)
        .value("seller", party_json(invoice.seller))
        .value("buyer", party_json(invoice.buyer))
        .value("deliver_to", party_json(invoice.deliver_to))
        .value("tax_representative", party_json(invoice.tax_representative))
        .value("supporting_documents", documents)
        .value("payee", JsonFields()
                            .text("name", invoice.payee.name)
                            .text("id", invoice.payee.id)
                            .text("id_scheme", invoice.payee.id_scheme)
                            .text("company_id", invoice.payee.company_id)
                            .object())
        .value("payment", payment_json(invoice))
        .value("lines", lines)
        .value("allowances_charges", allowances_charges_json(invoice.allowances_charges))
        .value("vat_breakdown", breakdown)
        .value("totals", JsonFields()
                             .amount("line_total", totals.line_total)
                             .amount("allowance_total", totals.allowance_total)
                             .amount("charge_total", totals.charge_total)
                             .amount("tax_basis", totals.tax_basis)
                             .amount("vat_total", totals.vat_total)
                             .amount("grand_total", totals.grand_total)
                             .amount("prepaid", totals.prepaid)
                             .amount("rounding", totals.rounding)
                             .amount("due_payable", totals.due_payable)
                             .object())
        .object();
}

}  // namespace

QJsonObject received_to_json(const QString& file, const ReceivedInvoice& received, const ReceivedVerdict& verdict)
{
    // file is written with value(), so the key is present even for an empty path; the verdict's
    // errors and hints are copied as string arrays.
    return JsonFields()
        .value("file", file)
        .text("syntax", received.syntax)
        .text("profile", received.profile)
        .value("invoice", invoice_json(received.invoice))
        .value("attachments", QJsonArray::fromStringList(received.attachments))
        .value("valid", verdict.valid)
        .value("errors", QJsonArray::fromStringList(verdict.errors))
        .value("hints", QJsonArray::fromStringList(verdict.hints))
        .object();
}

QJsonObject refusal_to_json(const QString& file, const QString& error)
{
    // A refusal has the same file, valid, errors and hints keys as a checked file, with valid
    // false and the message as its only error. It adds an error key with the same text and has no
    // invoice object.
    return QJsonObject{{QStringLiteral("file"), file},
                       {QStringLiteral("valid"), false},
                       {QStringLiteral("errors"), QJsonArray{error}},
                       {QStringLiteral("hints"), QJsonArray()},
                       {QStringLiteral("error"), error}};
}

}  // namespace tabulon
