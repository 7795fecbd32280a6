/*
 * Turns an Invoice into UBL XML for XRechnung, producing a CreditNote document when the type code
 * is 381 and an Invoice document otherwise. generate writes the header elements in the order the
 * syntax demands, then leaves parties, delivery, payment, tax and totals to the private _build_
 * methods, and writes the lines last. The lines are either one per LineItem or a single synthetic
 * line for a summary line. The helpers in the anonymous namespace each add one optional group and
 * write nothing when their inputs are empty. Required values that are missing get fixed fallbacks.
 */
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

// Maximum length, in code points rather than UTF-16 units, of an item name cut from a line's text.
constexpr qsizetype ITEM_NAME_LENGTH = 100;

// A missing date becomes today's date, so a date element is never left empty. Most callers only
// pass dates that are set.
QString _fmt_date(const OptionalDate& date)
{
    return date.value_or(QDate::currentDate()).toString(u"yyyy-MM-dd");
}

// Amounts are rounded half to even. With two places, 2.345 becomes 2.34 and 2.355 becomes 2.36.
QString _fmt_amt(const Decimal& value, int places = 2)
{
    return value.quantize(places, Rounding::HalfEven).to_string();
}

QString or_if_empty(const QString& text, const char* fallback)
{
    // Only a truly empty text falls back. A text made of spaces is kept as it is.
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

QString currency_of(const Invoice& invoice)
{
    return or_if_empty(invoice.currency, "EUR");
}

// The first `count` code points, so that a character outside the BMP is never cut in half.
QString first_code_points(const QString& text, qsizetype count)
{
    // For example, with "a", then a surrogate pair, then "b", a count of 2 takes units 1 and then
    // 3, so left(3) keeps the whole pair.
    qsizetype units = 0;
    for (qsizetype taken = 0; taken < count && units < text.size(); ++taken) {
        // A high surrogate without a following low surrogate, or at the end of the text, counts as
        // a single unit.
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size()
                          && text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return text.left(units);
}

void add_amount(XmlWriter& xml, XmlWriter::Element parent, const char* name, const Decimal& value, const QString& currency)
{
    xml.set_attribute(xml.add(parent, name, _fmt_amt(value)), "currencyID", currency);
}

// A price-like amount with all its places.
void add_amount_exact(XmlWriter& xml, XmlWriter::Element parent, const char* name, const Decimal& value, const QString& currency)
{
    xml.set_attribute(xml.add(parent, name, value.at_least_places(2).to_string()), "currencyID", currency);
}

// Everything add_line writes for one line. It is filled either from a LineItem or, for the summary
// line, from the invoice totals. The quantity is already formatted text.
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
    // The workbook's line with its references and item details; none for the summary line.
    const LineItem* details = nullptr;
};

// Category, rate and scheme of a tax category element. Lines and allowances or charges "not
// subject to VAT" carry no rate; the breakdown (`with_rate`) always names one.
void add_tax_category(XmlWriter& xml, XmlWriter::Element parent, const char* name, const QString& category,
                      const Decimal& rate, const VatExemption& exemption = {}, bool with_rate = false)
{
    XmlWriter::Element node = xml.add(parent, name);
    xml.add(node, "cbc:ID", category);
    // has_no_rate decides which categories leave out Percent. with_rate forces Percent for the
    // breakdown, where a rate is always given.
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
void add_allowance_charge(XmlWriter& xml, XmlWriter::Element parent, const AllowanceCharge& allowance_charge,
                          const QString& currency, const QString& category = QString())
{
    XmlWriter::Element node = xml.add(parent, "cac:AllowanceCharge");
    // The charge flag is written as the text "true" or "false". The optional reason and percentage
    // elements are written only when they are set.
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
        // Only the document-level call in generate passes a category. Line-level allowances and
        // charges therefore carry no TaxCategory.
        add_tax_category(xml, node, "cac:TaxCategory", category, allowance_charge.vat_rate);
    }
}

// An invoicing period with whichever ends it has, and the code of the VAT point date; nothing
// without any of them.
void add_period(XmlWriter& xml, XmlWriter::Element parent, const OptionalDate& start, const OptionalDate& end,
                const QString& tax_point_code = QString())
{
    // With no start, no end and no code, no empty InvoicePeriod element is written.
    if (!start && !end && tax_point_code.isEmpty()) {
        return;
    }
    XmlWriter::Element period = xml.add(parent, "cac:InvoicePeriod");
    if (start) {
        xml.add(period, "cbc:StartDate", _fmt_date(start));
    }
    if (end) {
        xml.add(period, "cbc:EndDate", _fmt_date(end));
    }
    if (!tax_point_code.isEmpty()) {
        xml.add(period, "cbc:DescriptionCode", tax_point_code);
    }
}

// A document reference with only an identifier, such as a despatch advice.
void add_reference(XmlWriter& xml, XmlWriter::Element root, const char* name, const QString& id)
{
    // A blank id is skipped, but an id that is written keeps its surrounding spaces.
    if (!id.trimmed().isEmpty()) {
        xml.add(xml.add(root, name), "cbc:ID", id);
    }
}

void add_supporting_document(XmlWriter& xml, XmlWriter::Element root, const SupportingDocument& document)
{
    XmlWriter::Element reference = xml.add(root, "cac:AdditionalDocumentReference");
    // The ID is written even when it is empty; only the description and attachment are optional.
    xml.add(reference, "cbc:ID", document.id);
    if (!document.description.isEmpty()) {
        xml.add(reference, "cbc:DocumentDescription", document.description);
    }
    // The Attachment group is written only when there is either something to embed or a link to
    // give.
    if (document.filename.isEmpty() && document.uri.isEmpty()) {
        return;
    }
    XmlWriter::Element attachment = xml.add(reference, "cac:Attachment");
    if (!document.filename.isEmpty()) {
        // The content is embedded only when a file name is given. The mimeCode attribute is then
        // set even if mime_code is empty.
        XmlWriter::Element binary = xml.add(attachment, "cbc:EmbeddedDocumentBinaryObject",
                                    QString::fromLatin1(document.content.toBase64()));
        xml.set_attribute(binary, "mimeCode", document.mime_code);
        xml.set_attribute(binary, "filename", document.filename);
    }
    if (!document.uri.isEmpty()) {
        xml.add(xml.add(attachment, "cac:ExternalReference"), "cbc:URI", document.uri);
    }
}

// An object the invoice or a line is for: a document reference of type 130.
void add_object_reference(XmlWriter& xml, XmlWriter::Element parent, const char* name, const SchemedId& object)
{
    // Nothing is written for a blank id. The scheme attribute is optional, and the type code 130
    // is always added.
    if (object.id.trimmed().isEmpty()) {
        return;
    }
    XmlWriter::Element reference = xml.add(parent, name);
    XmlWriter::Element id = xml.add(reference, "cbc:ID", object.id);
    if (!object.scheme.isEmpty()) {
        xml.set_attribute(id, "schemeID", object.scheme);
    }
    xml.add(reference, "cbc:DocumentTypeCode", QStringLiteral("130"));
}

// The item's identifiers, origin, classifications (all before the tax category).
void add_item_identity(XmlWriter& xml, XmlWriter::Element item, const LineItem& line)
{
    if (!line.buyer_item_id.isEmpty()) {
        xml.add(xml.add(item, "cac:BuyersItemIdentification"), "cbc:ID", line.buyer_item_id);
    }
    if (!line.article_id.isEmpty()) {
        xml.add(xml.add(item, "cac:SellersItemIdentification"), "cbc:ID", line.article_id);
    }
    if (!line.standard_item_id.id.isEmpty()) {
        XmlWriter::Element id = xml.add(xml.add(item, "cac:StandardItemIdentification"), "cbc:ID", line.standard_item_id.id);
        // An identifier without a scheme gets the scheme "0160".
        xml.set_attribute(id, "schemeID", or_if_empty(line.standard_item_id.scheme, "0160"));
    }
    if (!line.origin_country.isEmpty()) {
        xml.add(xml.add(item, "cac:OriginCountry"), "cbc:IdentificationCode", line.origin_country);
    }
    for (const ItemClassification& classification : line.classifications) {
        XmlWriter::Element code = xml.add(xml.add(item, "cac:CommodityClassification"), "cbc:ItemClassificationCode",
                                  classification.code);
        // A classification without a list gets the list "ZZZ". The version is set only when it is
        // known.
        xml.set_attribute(code, "listID", or_if_empty(classification.list_id, "ZZZ"));
        if (!classification.list_version.isEmpty()) {
            xml.set_attribute(code, "listVersionID", classification.list_version);
        }
    }
}

// A party identifier, with its scheme when it has one.
void add_party_identification(XmlWriter& xml, XmlWriter::Element party, const QString& id, const QString& scheme)
{
    // Both the id and the scheme are checked for blankness, but only the scheme is trimmed before
    // it is written.
    if (id.trimmed().isEmpty()) {
        return;
    }
    XmlWriter::Element node = xml.add(xml.add(party, "cac:PartyIdentification"), "cbc:ID", id);
    if (!scheme.trimmed().isEmpty()) {
        xml.set_attribute(node, "schemeID", scheme.trimmed());
    }
}

bool has_category(const Invoice& invoice, QStringView category)
{
    // The VAT groups are computed again on each call; the caller asks this question once per
    // category.
    const QList<VatGroup> groups = vat_groups(invoice);
    return std::any_of(groups.begin(), groups.end(),
                       [category](const VatGroup& group) { return group.category == category; });
}

bool is_credit_note(const Invoice& invoice)
{
    return invoice.type_code == u"381";
}

void add_line(XmlWriter& xml, XmlWriter::Element root, const Invoice& invoice, const LineContent& content)
{
    const QString currency = currency_of(invoice);
    const bool credit_note = is_credit_note(invoice);
    const LineItem* details = content.details;
    // In a credit note the line and quantity elements take the credit-note names. The order of
    // their children stays the same.
    XmlWriter::Element line = xml.add(root, credit_note ? "cac:CreditNoteLine" : "cac:InvoiceLine");
    xml.add(line, "cbc:ID", content.id);
    if (details && !details->note.isEmpty()) {
        xml.add(line, "cbc:Note", details->note);
    }
    xml.set_attribute(xml.add(line, credit_note ? "cbc:CreditedQuantity" : "cbc:InvoicedQuantity", content.quantity),
                      "unitCode", content.unit_code);
    add_amount(xml, line, "cbc:LineExtensionAmount", content.line_total, currency);
    if (details && !details->accounting_reference.isEmpty()) {
        xml.add(line, "cbc:AccountingCost", details->accounting_reference);
    }
    // Lines pass no tax point code, so a line's period appears only when it has a start or an end
    // date.
    add_period(xml, line, content.period_start, content.period_end);
    if (details) {
        if (!details->order_line_reference.isEmpty()) {
            xml.add(xml.add(line, "cac:OrderLineReference"), "cbc:LineID", details->order_line_reference);
        }
        add_object_reference(xml, line, "cac:DocumentReference", details->object_id);
    }
    for (const AllowanceCharge& allowance_charge : content.allowances_charges) {
        add_allowance_charge(xml, line, allowance_charge, currency);
    }
    XmlWriter::Element item = xml.add(line, "cac:Item");
    // An item with a description of its own puts that in Description. The line's text then goes
    // whole into the name, as _build_line_item arranges.
    xml.add(item, "cbc:Description",
            details && !details->item_description.isEmpty() ? details->item_description : content.description);
    xml.add(item, "cbc:Name", content.name);
    if (details) {
        add_item_identity(xml, item, *details);
    }
    // The line's category and rate come from LineContent, which for a real line was resolved
    // through category_of.
    add_tax_category(xml, item, "cac:ClassifiedTaxCategory", content.category, content.rate);
    if (details) {
        for (const ItemAttribute& attribute : details->attributes) {
            XmlWriter::Element property = xml.add(item, "cac:AdditionalItemProperty");
            xml.add(property, "cbc:Name", attribute.name);
            xml.add(property, "cbc:Value", attribute.value);
        }
    }
    // A unit price keeps all its places (0.061232374 €), unlike the amounts.
    XmlWriter::Element price_node = xml.add(line, "cac:Price");
    XmlWriter::Element price = xml.add(price_node, "cbc:PriceAmount", content.price.at_least_places(2).to_string());
    xml.set_attribute(price, "currencyID", currency);
    // When no separate unit is given for the base quantity, it takes the line's unit. Otherwise
    // the given unit goes through the same fallback as line units.
    if (details && details->base_quantity) {
        xml.set_attribute(xml.add(price_node, "cbc:BaseQuantity", details->base_quantity->normalized().to_string()),
                          "unitCode", details->base_quantity_unit.isEmpty() ? content.unit_code
                                                                            : unit_code_or_fallback(details->base_quantity_unit));
    }
    // A gross price is written as a price-level allowance, with the discount as Amount and the
    // gross price as BaseAmount. A missing discount is written as 0.
    if (details && details->gross_price) {
        XmlWriter::Element discount = xml.add(price_node, "cac:AllowanceCharge");
        xml.add(discount, "cbc:ChargeIndicator", QStringLiteral("false"));
        add_amount_exact(xml, discount, "cbc:Amount", details->price_discount.value_or(Decimal(0)), currency);
        add_amount_exact(xml, discount, "cbc:BaseAmount", *details->gross_price, currency);
    }
}

}  // namespace

QByteArray XRechnungGenerator::generate(const Invoice& invoice) const
{
    const bool credit_note = is_credit_note(invoice);
    // The default namespace switches between the invoice and credit-note schemas. The cac, cbc and
    // xsi prefixes are shared by both.
    XmlWriter xml(credit_note ? "CreditNote" : "Invoice",
                  {{"", credit_note ? UBL_CREDIT_NOTE : UBL_INVOICE}, {"cac", UBL_CAC}, {"cbc", UBL_CBC}, {"xsi", XSI}});
    XmlWriter::Element root = xml.root();
    xml.set_attribute(root, "xsi:schemaLocation",
                      QString::fromUtf8(credit_note ? CREDIT_NOTE_SCHEMA_LOCATION : SCHEMA_LOCATION));
    xml.add(root, "cbc:CustomizationID", QString::fromUtf8(CUSTOMIZATION_ID));
    xml.add(root, "cbc:ProfileID", QString::fromUtf8(PROFILE_ID));
    // An invoice without a number still gets an ID, the text "UNBEKANNT".
    xml.add(root, "cbc:ID", or_if_empty(invoice.invoice_number, "UNBEKANNT"));
    xml.add(root, "cbc:IssueDate", _fmt_date(invoice.invoice_date));
    // A credit note has no due date of its own: it stands in the payment means.
    if (invoice.due_date && !credit_note) {
        xml.add(root, "cbc:DueDate", _fmt_date(invoice.due_date));
    }
    // An empty type code means is_credit_note is false, so the document is an Invoice with the
    // code 380.
    xml.add(root, credit_note ? "cbc:CreditNoteTypeCode" : "cbc:InvoiceTypeCode", or_if_empty(invoice.type_code, "380"));
    for (const DocumentNote& note : invoice.notes) {
        // UBL carries the subject code in front of the text.
        xml.add(root, "cbc:Note",
                note.subject_code.isEmpty() ? note.text
                                            : QStringLiteral("#%1#%2").arg(note.subject_code, note.text));
    }
    if (invoice.tax_point_date) {
        xml.add(root, "cbc:TaxPointDate", _fmt_date(invoice.tax_point_date));
    }
    xml.add(root, "cbc:DocumentCurrencyCode", currency_of(invoice));
    // TaxCurrencyCode appears only when a tax currency is given and it differs from the document
    // currency; _build_tax_total uses the same test.
    if (!invoice.tax_currency.isEmpty() && invoice.tax_currency != currency_of(invoice)) {
        xml.add(root, "cbc:TaxCurrencyCode", invoice.tax_currency);
    }
    if (!invoice.buyer_accounting_reference.isEmpty()) {
        xml.add(root, "cbc:AccountingCost", invoice.buyer_accounting_reference);
    }
    // BuyerReference is always written. It is the Leitweg-ID, else the order reference, else the
    // placeholder.
    xml.add(root, "cbc:BuyerReference",
            invoice.leitweg_id.isEmpty() ? or_if_empty(invoice.order_reference, PLACEHOLDER_BUYER_REFERENCE) : invoice.leitweg_id);
    // The period's DescriptionCode is passed only when there is no TaxPointDate, so the two are
    // never both written.
    add_period(xml, root, invoice.period_start, invoice.period_end,
               invoice.tax_point_date ? QString() : invoice.tax_point_code);
    if (!invoice.order_reference.isEmpty() || !invoice.sales_order_reference.isEmpty()) {
        XmlWriter::Element order = xml.add(root, "cac:OrderReference");
        // The buyer's order number is required beside the seller's own: "NA" says there is none.
        xml.add(order, "cbc:ID", or_if_empty(invoice.order_reference, "NA"));
        if (!invoice.sales_order_reference.isEmpty()) {
            xml.add(order, "cbc:SalesOrderID", invoice.sales_order_reference);
        }
    }
    if (!invoice.preceding_invoice_number.isEmpty()) {
        // The preceding invoice's date is optional; its number alone is enough for a billing
        // reference.
        XmlWriter::Element preceding = xml.add(xml.add(root, "cac:BillingReference"), "cac:InvoiceDocumentReference");
        xml.add(preceding, "cbc:ID", invoice.preceding_invoice_number);
        if (invoice.preceding_invoice_date) {
            xml.add(preceding, "cbc:IssueDate", _fmt_date(invoice.preceding_invoice_date));
        }
    }
    add_reference(xml, root, "cac:DespatchDocumentReference", invoice.despatch_advice_reference);
    add_reference(xml, root, "cac:ReceiptDocumentReference", invoice.receiving_advice_reference);
    // The tender reference stands before the contract in an invoice, after the attachments in a
    // credit note.
    if (!credit_note) {
        add_reference(xml, root, "cac:OriginatorDocumentReference", invoice.tender_reference);
    }
    add_reference(xml, root, "cac:ContractDocumentReference", invoice.contract_reference);
    for (const SupportingDocument& document : invoice.supporting_documents) {
        add_supporting_document(xml, root, document);
    }
    // The invoiced object uses the same element name as the supporting documents and is written
    // after them.
    add_object_reference(xml, root, "cac:AdditionalDocumentReference", invoice.invoiced_object);
    if (!invoice.project_reference.isEmpty()) {
        if (credit_note) {
            // A credit note has no project reference of its own: a document reference of type 50.
            XmlWriter::Element reference = xml.add(root, "cac:AdditionalDocumentReference");
            xml.add(reference, "cbc:ID", invoice.project_reference);
            xml.add(reference, "cbc:DocumentTypeCode", QStringLiteral("50"));
        } else {
            xml.add(xml.add(root, "cac:ProjectReference"), "cbc:ID", invoice.project_reference);
        }
    }
    if (credit_note) {
        add_reference(xml, root, "cac:OriginatorDocumentReference", invoice.tender_reference);
    }
    // An invoice for supplies not subject to VAT must not name VAT identifiers.
    const bool with_vat_ids = !has_category(invoice, u"O");
    // The creditor id of a direct debit belongs to whoever is paid.
    const QString creditor_id =
        is_direct_debit(invoice.payment_means.code) ? invoice.payment_means.creditor_id.trimmed() : QString();
    // A payee counts as present only when its name is not blank. In that case the creditor id goes
    // to the payee, not the seller.
    const bool payee = !invoice.payee.name.trimmed().isEmpty();
    _build_party(xml, xml.add(root, "cac:AccountingSupplierParty"), invoice.seller, with_vat_ids,
                 payee ? QString() : creditor_id, SELLER_PLACEHOLDER_EMAIL);
    _build_party(xml, xml.add(root, "cac:AccountingCustomerParty"), invoice.buyer, with_vat_ids, QString(),
                 PLACEHOLDER_EMAIL);
    if (payee) {
        _build_payee(xml, root, invoice.payee, creditor_id);
    }
    // The representative is written only when its name is not blank. Its address is written
    // without placeholders, and it always gets a VAT scheme, even with an empty tax id.
    if (const Party& representative = invoice.tax_representative; !representative.name.trimmed().isEmpty()) {
        XmlWriter::Element node = xml.add(root, "cac:TaxRepresentativeParty");
        xml.add(xml.add(node, "cac:PartyName"), "cbc:Name", representative.name);
        _build_address(xml, xml.add(node, "cac:PostalAddress"), representative, false);
        XmlWriter::Element scheme = xml.add(node, "cac:PartyTaxScheme");
        xml.add(scheme, "cbc:CompanyID", representative.tax_id);
        xml.add(xml.add(scheme, "cac:TaxScheme"), "cbc:ID", QStringLiteral("VAT"));
    }
    _build_delivery(xml, root, invoice);
    // Only a credit note that has a due date carries that date inside PaymentMeans.
    _build_payment_means(xml, root, invoice, credit_note && invoice.due_date);
    if (const QString terms = payment_terms_text(invoice); !terms.isEmpty()) {
        xml.add(xml.add(root, "cac:PaymentTerms"), "cbc:Note", terms);
    }
    for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        // category_of resolves how each document-level allowance or charge is taxed. This is why
        // only these ones get a TaxCategory.
        add_allowance_charge(xml, root, allowance_charge, currency_of(invoice), category_of(invoice, allowance_charge));
    }
    _build_tax_total(xml, root, invoice);
    _build_totals(xml, root, invoice);
    // A summary line replaces all line items with the single synthetic line.
    if (invoice.has_summary_line()) {
        _build_synthetic_line(xml, root, invoice);
    } else {
        for (const LineItem& line : invoice.line_items) {
            _build_line_item(xml, root, invoice, line);
        }
    }

    const QByteArray bytes = xml.finish();
    qCInfo(lc_xrechnung).noquote() << QStringLiteral("XRechnung XML erzeugt (%1 Bytes).").arg(bytes.size());
    return bytes;
}

void XRechnungGenerator::_build_address(XmlWriter& xml, Node address, const Party& party, bool placeholders)
{
    // Optional elements are written only when the text is not blank. The value written keeps its
    // spaces.
    const auto optional = [&](const char* name, const QString& text) {
        if (!text.trimmed().isEmpty()) {
            xml.add(address, name, text);
        }
    };
    optional("cbc:StreetName", party.street);
    optional("cbc:AdditionalStreetName", party.address_line2);
    // With placeholders, city and postcode are always written, as "Unbekannt" and "00000" when
    // they are empty.
    if (placeholders) {
        xml.add(address, "cbc:CityName", or_if_empty(party.city, "Unbekannt"));
        xml.add(address, "cbc:PostalZone", or_if_empty(party.postcode, "00000"));
    } else {
        optional("cbc:CityName", party.city);
        optional("cbc:PostalZone", party.postcode);
    }
    optional("cbc:CountrySubentity", party.subdivision);
    if (!party.address_line3.trimmed().isEmpty()) {
        xml.add(xml.add(address, "cac:AddressLine"), "cbc:Line", party.address_line3);
    }
    // Country is always written and falls back to "DE".
    xml.add(xml.add(address, "cac:Country"), "cbc:IdentificationCode", or_if_empty(party.country, "DE"));
}

void XRechnungGenerator::_build_delivery(XmlWriter& xml, Node root, const Invoice& invoice)
{
    const Party& deliver_to = invoice.deliver_to;
    // A delivery place exists when street, city or postcode is not blank. The name and identifier
    // alone do not make one.
    const bool place = !deliver_to.street.trimmed().isEmpty() || !deliver_to.city.trimmed().isEmpty()
                       || !deliver_to.postcode.trimmed().isEmpty();
    const bool location_id = !deliver_to.identifier.trimmed().isEmpty();
    const bool name = !deliver_to.name.trimmed().isEmpty();
    // An intra-community supply names the country it was delivered to: the buyer's address
    // unless the goods went elsewhere.
    const bool intra_community = has_category(invoice, u"K") && !place;
    // With no date, place, location id, name or intra-community supply, no Delivery element is
    // written.
    if (!invoice.delivery_date && !place && !location_id && !name && !intra_community) {
        return;
    }
    XmlWriter::Element delivery = xml.add(root, "cac:Delivery");
    if (invoice.delivery_date) {
        xml.add(delivery, "cbc:ActualDeliveryDate", _fmt_date(invoice.delivery_date));
    }
    if (place || location_id || intra_community) {
        XmlWriter::Element location = xml.add(delivery, "cac:DeliveryLocation");
        if (location_id) {
            XmlWriter::Element id = xml.add(location, "cbc:ID", deliver_to.identifier);
            if (!deliver_to.identifier_scheme.trimmed().isEmpty()) {
                xml.set_attribute(id, "schemeID", deliver_to.identifier_scheme.trimmed());
            }
        }
        if (place) {
            _build_address(xml, xml.add(location, "cac:Address"), deliver_to, false);
        } else if (intra_community) {
            // The buyer's address is written with _build_address's default placeholder setting,
            // unlike the explicit false used for deliver_to.
            _build_address(xml, xml.add(location, "cac:Address"), invoice.buyer);
        }
    }
    if (name) {
        xml.add(xml.add(xml.add(delivery, "cac:DeliveryParty"), "cac:PartyName"), "cbc:Name", deliver_to.name);
    }
}

void XRechnungGenerator::_build_party(XmlWriter& xml, Node wrapper, const Party& party, bool with_vat_id,
                                      const QString& creditor_id, const char* placeholder_email)
{
    XmlWriter::Element node = xml.add(wrapper, "cac:Party");
    // Given an electronic address, the endpoint uses it with its scheme, or "EM" when no scheme is
    // given. Otherwise it uses the email, or the placeholder email, always with "EM".
    const bool own_address = !party.electronic_address.trimmed().isEmpty();
    xml.set_attribute(xml.add(node, "cbc:EndpointID",
                              own_address ? party.electronic_address : or_if_empty(party.email, placeholder_email)),
                      "schemeID", own_address ? or_if_empty(party.electronic_address_scheme, "EM") : QStringLiteral("EM"));
    // The syntax allows the buyer one identifier: its own (a GLN with its scheme) where it has
    // one, else the customer number, as the CII names it.
    const bool own_identifier = !party.identifier.trimmed().isEmpty();
    // For example, a buyer with the identifier "4000001000005" and scheme "0088" writes that pair.
    // A buyer without one writes its customer number id, with no scheme.
    add_party_identification(xml, node, own_identifier ? party.identifier : party.id,
                             own_identifier ? party.identifier_scheme : QString());
    for (const SchemedId& identifier : party.identifiers) {
        add_party_identification(xml, node, identifier.id, identifier.scheme);
    }
    // The creditor id is empty unless it is a direct debit and this party is the one being paid.
    // add_party_identification then writes nothing.
    add_party_identification(xml, node, creditor_id, QStringLiteral("SEPA"));
    // The trading name wins if it is not blank. Otherwise the legal name is used, with "Unbekannt"
    // when that is empty, which also fills RegistrationName below.
    xml.add(xml.add(node, "cac:PartyName"), "cbc:Name",
            party.trading_name.trimmed().isEmpty() ? or_if_empty(party.name, "Unbekannt") : party.trading_name);

    _build_address(xml, xml.add(node, "cac:PostalAddress"), party);

    if (with_vat_id && !party.tax_id.isEmpty()) {
        XmlWriter::Element scheme = xml.add(node, "cac:PartyTaxScheme");
        xml.add(scheme, "cbc:CompanyID", party.tax_id);
        xml.add(xml.add(scheme, "cac:TaxScheme"), "cbc:ID", QStringLiteral("VAT"));
    }
    if (!party.tax_number.isEmpty()) {
        // The tax number is told from the VAT id by a tax scheme other than VAT.
        XmlWriter::Element scheme = xml.add(node, "cac:PartyTaxScheme");
        xml.add(scheme, "cbc:CompanyID", party.tax_number);
        xml.add(xml.add(scheme, "cac:TaxScheme"), "cbc:ID", QStringLiteral("FC"));
    }

    XmlWriter::Element legal = xml.add(node, "cac:PartyLegalEntity");
    xml.add(legal, "cbc:RegistrationName", or_if_empty(party.name, "Unbekannt"));
    if (!party.company_id.isEmpty()) {
        XmlWriter::Element id = xml.add(legal, "cbc:CompanyID", party.company_id);
        if (!party.company_id_scheme.isEmpty()) {
            xml.set_attribute(id, "schemeID", party.company_id_scheme);
        }
    }
    if (!party.legal_info.isEmpty()) {
        xml.add(legal, "cbc:CompanyLegalForm", party.legal_info);
    }

    // A Contact group is written only when at least one of name, phone or email is given.
    if (!party.contact.isEmpty() || !party.phone.isEmpty() || !party.email.isEmpty()) {
        XmlWriter::Element contact = xml.add(node, "cac:Contact");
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
    XmlWriter::Element node = xml.add(root, "cac:PayeeParty");
    // The payee's own identifier comes first, then the SEPA creditor id. Either one is skipped
    // when blank.
    add_party_identification(xml, node, payee.id, payee.id_scheme);
    add_party_identification(xml, node, creditor_id, QStringLiteral("SEPA"));
    xml.add(xml.add(node, "cac:PartyName"), "cbc:Name", payee.name);
    if (!payee.company_id.trimmed().isEmpty()) {
        xml.add(xml.add(node, "cac:PartyLegalEntity"), "cbc:CompanyID", payee.company_id);
    }
}

void XRechnungGenerator::_build_payment_means(XmlWriter& xml, Node root, const Invoice& invoice, bool due_date_here)
{
    const PaymentMeans& payment = invoice.payment_means;
    // Accounts are only looked up for credit transfers. Other codes never write a
    // PayeeFinancialAccount.
    const QList<PaymentAccount> accounts =
        is_credit_transfer(payment.code) ? payment_accounts(invoice) : QList<PaymentAccount>();
    // A credit transfer with no account and no due date to carry writes no PaymentMeans at all.
    if (is_credit_transfer(payment.code) && accounts.isEmpty() && !due_date_here) {
        return;
    }
    // The name attribute and the due date are written only on the first PaymentMeans, while
    // PaymentID repeats on each of them.
    bool first = true;
    const auto means_node = [&] {
        XmlWriter::Element means = xml.add(root, "cac:PaymentMeans");
        XmlWriter::Element code = xml.add(means, "cbc:PaymentMeansCode", payment.code);
        if (first && !payment.text.isEmpty()) {
            xml.set_attribute(code, "name", payment.text);
        }
        if (first && due_date_here) {
            xml.add(means, "cbc:PaymentDueDate", _fmt_date(invoice.due_date));
        }
        if (!payment.remittance_information.isEmpty()) {
            xml.add(means, "cbc:PaymentID", payment.remittance_information);
        }
        first = false;
        return means;
    };
    if (is_credit_transfer(payment.code)) {
        // Each account gets a PaymentMeans element of its own.
        for (const PaymentAccount& account : accounts) {
            XmlWriter::Element financial = xml.add(means_node(), "cac:PayeeFinancialAccount");
            QString iban = account.iban;
            // For example, "DE12 3456 7890" becomes "DE1234567890".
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
        // This case is reached only when a due date must be carried. A single PaymentMeans without
        // an account is written to hold it.
        if (accounts.isEmpty()) {
            means_node();
        }
        return;
    }
    XmlWriter::Element means = means_node();
    // A card payment without a card number, or a direct debit without a mandate or debited
    // account, writes just the bare PaymentMeans.
    if (is_card_payment(payment.code) && !payment.card_number.isEmpty()) {
        XmlWriter::Element card = xml.add(means, "cac:CardAccount");
        xml.add(card, "cbc:PrimaryAccountNumberID", payment.card_number);
        // The syntax asks for the card network, which the invoice does not know.
        xml.add(card, "cbc:NetworkID", payment.code == u"55" ? QStringLiteral("Debitkarte")
                                                             : QStringLiteral("Kreditkarte"));
        if (!payment.card_holder.isEmpty()) {
            xml.add(card, "cbc:HolderName", payment.card_holder);
        }
    } else if (is_direct_debit(payment.code)
               && (!payment.mandate_reference.isEmpty() || !payment.debited_account.isEmpty())) {
        XmlWriter::Element mandate = xml.add(means, "cac:PaymentMandate");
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
    XmlWriter::Element total = xml.add(root, "cac:TaxTotal");
    add_amount(xml, total, "cbc:TaxAmount", invoice.vat_amount, currency);
    // The breakdown always names a rate, so with_rate is set even for categories whose lines carry
    // none.
    for (const VatGroup& group : vat_breakdown(invoice)) {
        XmlWriter::Element subtotal = xml.add(total, "cac:TaxSubtotal");
        add_amount(xml, subtotal, "cbc:TaxableAmount", group.basis, currency);
        add_amount(xml, subtotal, "cbc:TaxAmount", group.tax, currency);
        add_tax_category(xml, subtotal, "cac:TaxCategory", group.category, group.rate,
                         {group.exemption_reason, group.exemption_code}, true);
    }
    // The second TaxTotal carries only the amount in the tax currency, with no subtotals. It needs
    // the currency to differ and the amount to be known.
    if (!invoice.tax_currency.isEmpty() && invoice.tax_currency != currency && invoice.tax_total_in_tax_currency) {
        add_amount(xml, xml.add(root, "cac:TaxTotal"), "cbc:TaxAmount", *invoice.tax_total_in_tax_currency,
                   invoice.tax_currency);
    }
}

void XRechnungGenerator::_build_totals(XmlWriter& xml, Node root, const Invoice& invoice)
{
    const QString currency = currency_of(invoice);
    // All sums come from monetary_totals, so they agree with the breakdown rather than being
    // summed here.
    const MonetaryTotals sums = monetary_totals(invoice);
    XmlWriter::Element totals = xml.add(root, "cac:LegalMonetaryTotal");
    add_amount(xml, totals, "cbc:LineExtensionAmount", sums.line_total, currency);
    add_amount(xml, totals, "cbc:TaxExclusiveAmount", sums.tax_basis, currency);
    add_amount(xml, totals, "cbc:TaxInclusiveAmount", sums.grand_total, currency);
    // Both totals are written as soon as there is any document-level allowance or charge, even if
    // one of them is zero.
    if (!invoice.allowances_charges.isEmpty()) {
        add_amount(xml, totals, "cbc:AllowanceTotalAmount", sums.allowance_total, currency);
        add_amount(xml, totals, "cbc:ChargeTotalAmount", sums.charge_total, currency);
    }
    // Prepaid and rounding amounts that are zero are left out. PayableAmount is always written.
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
    // The name is the line's text cut short, as the whole text stands in the item's description;
    // where the item has a description of its own, the name is the only place for the whole text.
    const QString name =
        line.item_description.isEmpty() ? first_code_points(line.description, ITEM_NAME_LENGTH) : line.description;
    // For example, a 150-character line text with no item description gives a name of its first
    // 100 code points, while Description gets all 150.
    add_line(xml, root, invoice,
             {line.position, line.quantity.with_places(3, 6).to_string(), unit_code_or_fallback(line.unit),
              line.line_total, line.description, name, line.article_id,
              category_of(invoice, line), line.vat_rate, line.unit_price, line.allowances_charges, line.period_start,
              line.period_end, &line});
}

void XRechnungGenerator::_build_synthetic_line(XmlWriter& xml, Node root, const Invoice& invoice)
{
    // An invoice without a number gives the text "Rechnung " with a trailing space.
    const QString text = QStringLiteral("Rechnung ") + invoice.invoice_number;
    // One unit of C62, priced at the net total, gives a line total equal to the net total. The
    // category falls back to "S", and there are no allowances, no period and no LineItem details.
    add_line(xml, root, invoice,
             {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("C62"), invoice.net_total, text, text,
              QString(), or_if_empty(invoice.vat_category, "S"), invoice.vat_rate, invoice.net_total, {}, {}, {}, nullptr});
}

}  // namespace tabulon
