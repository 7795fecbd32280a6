/*
 * Builds a Cross Industry Invoice XML document from an Invoice through XmlWriter, one subtree per
 * helper, in a fixed order: document context, the exchanged document with its notes, the line
 * items, the header agreement with the parties and references, the delivery, and last the
 * settlement with tax, terms and totals. Elements whose source fields are blank are left out,
 * while required ones get fallback text such as "Unbekannt", "00000" or "DE". Amounts go through
 * _amt (two places, half-even) and dates through _d (yyyyMMdd, format 102, today when unset).
 * generate_cii returns the finished bytes; write_cii hands the same document to a sink instead.
 */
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

// A missing date becomes the current date; the text is eight digits with no separators, the form
// that format code 102 marks in add_date.
QString _d(const OptionalDate& date)
{
    return date.value_or(QDate::currentDate()).toString(u"yyyyMMdd");
}

// Half-even rounding to two places: 2.345 becomes 2.34 and 2.355 becomes 2.36, while 7 becomes
// 7.00.
QString _amt(const Decimal& value)
{
    return value.quantize(2, Rounding::HalfEven).to_string();
}

// Text made only of whitespace counts as empty here.
bool _nonempty(const QString& text)
{
    return !text.trimmed().isEmpty();
}

// Only a truly empty text is replaced; unlike or_if_blank, a whitespace-only text is kept as it
// is.
QString or_if_empty(const QString& text, const char* fallback)
{
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

QString or_if_blank(const QString& text, const char* fallback)
{
    return _nonempty(text) ? text : QString::fromUtf8(fallback);
}

// The date is always written, as a holder element around a udt:DateTimeString with format="102",
// so an unset date shows up as today.
void add_date(XmlWriter& xml, XmlWriter::Element parent, const char* name, const OptionalDate& date)
{
    XmlWriter::Element holder = xml.add(parent, name);
    XmlWriter::Element text = xml.add(holder, "udt:DateTimeString", _d(date));
    xml.set_attribute(text, "format", QStringLiteral("102"));
}

// A billing period with whichever ends it has; nothing without either.
void add_period(XmlWriter& xml, XmlWriter::Element parent, const OptionalDate& start, const OptionalDate& end)
{
    if (!start && !end) {
        return;
    }
    XmlWriter::Element period = xml.add(parent, "ram:BillingSpecifiedPeriod");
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
    // Position 1 and quantity 1 in unit C62, with the unit price and the line total both equal to
    // net_total and taxed at the invoice's vat_rate.
    return LineItem(1, Decimal(1), QStringLiteral("C62"), QString(),
                    QStringLiteral("Rechnung ") + invoice.invoice_number, invoice.net_total, invoice.net_total,
                    invoice.vat_rate);
}

// Type, category and rate of a tax element; "not subject to VAT" carries no rate at all.
void add_category(XmlWriter& xml, XmlWriter::Element tax, const QString& category, const Decimal& rate)
{
    xml.add(tax, "ram:TypeCode", QStringLiteral("VAT"));
    xml.add(tax, "ram:CategoryCode", category);
    if (!has_no_rate(category)) {
        xml.add(tax, "ram:RateApplicablePercent", _amt(rate));
    }
}

// A discount or surcharge; `category` only at document level, where it says how it is taxed.
void add_allowance_charge(XmlWriter& xml, XmlWriter::Element parent, const AllowanceCharge& allowance_charge,
                          const QString& category = QString())
{
    XmlWriter::Element node = xml.add(parent, "ram:SpecifiedTradeAllowanceCharge");
    // The indicator tells a charge (true) from a discount (false); ActualAmount is always written,
    // while percentage, base, reason code and reason appear only when present.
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
    // Line-level calls pass no category, so only document-level allowances and charges get a
    // CategoryTradeTax.
    if (!category.isEmpty()) {
        add_category(xml, xml.add(node, "ram:CategoryTradeTax"), category, allowance_charge.vat_rate);
    }
}

// A price's base quantity with its unit.
void add_basis_quantity(XmlWriter& xml, XmlWriter::Element price, const LineItem& line)
{
    // Without a base quantity nothing is written; with one, its unit falls back to the line's own
    // unit when base_quantity_unit is empty.
    if (!line.base_quantity) {
        return;
    }
    xml.set_attribute(xml.add(price, "ram:BasisQuantity", line.base_quantity->normalized().to_string()), "unitCode",
                      unit_code_or_fallback(line.base_quantity_unit.isEmpty() ? line.unit : line.base_quantity_unit));
}

void add_line_product(XmlWriter& xml, XmlWriter::Element item, const LineItem& line)
{
    XmlWriter::Element product = xml.add(item, "ram:SpecifiedTradeProduct");
    // The global item id is written only when it is not blank, and a blank scheme becomes "0160".
    if (_nonempty(line.standard_item_id.id)) {
        xml.set_attribute(xml.add(product, "ram:GlobalID", line.standard_item_id.id), "schemeID",
                          or_if_blank(line.standard_item_id.scheme, "0160"));
    }
    if (_nonempty(line.article_id)) {
        xml.add(product, "ram:SellerAssignedID", line.article_id);
    }
    if (_nonempty(line.buyer_item_id)) {
        xml.add(product, "ram:BuyerAssignedID", line.buyer_item_id);
    }
    // The name is always written: an empty description becomes "Position", while a whitespace-only
    // one is kept.
    xml.add(product, "ram:Name", or_if_empty(line.description, "Position"));
    if (_nonempty(line.item_description)) {
        xml.add(product, "ram:Description", line.item_description);
    }
    for (const ItemAttribute& attribute : line.attributes) {
        XmlWriter::Element characteristic = xml.add(product, "ram:ApplicableProductCharacteristic");
        xml.add(characteristic, "ram:Description", attribute.name);
        xml.add(characteristic, "ram:Value", attribute.value);
    }
    for (const ItemClassification& classification : line.classifications) {
        XmlWriter::Element code = xml.add(xml.add(product, "ram:DesignatedProductClassification"), "ram:ClassCode",
                                  classification.code);
        // A blank list id becomes "ZZZ"; the list version is added only when it is given.
        xml.set_attribute(code, "listID", or_if_blank(classification.list_id, "ZZZ"));
        if (_nonempty(classification.list_version)) {
            xml.set_attribute(code, "listVersionID", classification.list_version);
        }
    }
    if (_nonempty(line.origin_country)) {
        xml.add(xml.add(product, "ram:OriginTradeCountry"), "ram:ID", line.origin_country);
    }
}

void add_line(XmlWriter& xml, XmlWriter::Element transaction, const Invoice& invoice, const LineItem& line)
{
    // The line's children are added in the order the document lists them: line document, product,
    // agreement, delivery, settlement.
    XmlWriter::Element item = xml.add(transaction, "ram:IncludedSupplyChainTradeLineItem");
    XmlWriter::Element line_document = xml.add(item, "ram:AssociatedDocumentLineDocument");
    xml.add(line_document, "ram:LineID", line.position);
    if (_nonempty(line.note)) {
        xml.add(xml.add(line_document, "ram:IncludedNote"), "ram:Content", line.note);
    }
    add_line_product(xml, item, line);

    XmlWriter::Element agreement = xml.add(item, "ram:SpecifiedLineTradeAgreement");
    if (_nonempty(line.order_line_reference)) {
        xml.add(xml.add(agreement, "ram:BuyerOrderReferencedDocument"), "ram:LineID", line.order_line_reference);
    }
    // The gross price block, and the price discount inside it, exist only when a gross price is
    // set; that discount is always marked as an allowance (indicator false), and a price discount
    // is dropped when there is no gross price.
    if (line.gross_price) {
        XmlWriter::Element gross = xml.add(agreement, "ram:GrossPriceProductTradePrice");
        xml.add(gross, "ram:ChargeAmount", line.gross_price->at_least_places(2).to_string());
        add_basis_quantity(xml, gross, line);
        if (line.price_discount) {
            XmlWriter::Element discount = xml.add(gross, "ram:AppliedTradeAllowanceCharge");
            xml.add(xml.add(discount, "ram:ChargeIndicator"), "udt:Indicator", QStringLiteral("false"));
            xml.add(discount, "ram:ActualAmount", line.price_discount->at_least_places(2).to_string());
        }
    }
    // Prices keep all their places (0.061232374 €) and quantities theirs up to six, unlike the amounts.
    XmlWriter::Element net = xml.add(agreement, "ram:NetPriceProductTradePrice");
    xml.add(net, "ram:ChargeAmount", line.unit_price.at_least_places(2).to_string());
    add_basis_quantity(xml, net, line);

    XmlWriter::Element delivery = xml.add(item, "ram:SpecifiedLineTradeDelivery");
    XmlWriter::Element quantity = xml.add(delivery, "ram:BilledQuantity", line.quantity.with_places(2, 6).to_string());
    xml.set_attribute(quantity, "unitCode", unit_code_or_fallback(line.unit));

    XmlWriter::Element settlement = xml.add(item, "ram:SpecifiedLineTradeSettlement");
    // category_of decides each line's category from the invoice and the line; for categories
    // without a rate, add_category leaves out the percentage.
    add_category(xml, xml.add(settlement, "ram:ApplicableTradeTax"), category_of(invoice, line), line.vat_rate);
    add_period(xml, settlement, line.period_start, line.period_end);
    for (const AllowanceCharge& allowance_charge : line.allowances_charges) {
        add_allowance_charge(xml, settlement, allowance_charge);
    }
    // Unlike the prices above, the line total is rounded to two places.
    xml.add(xml.add(settlement, "ram:SpecifiedTradeSettlementLineMonetarySummation"), "ram:LineTotalAmount",
            _amt(line.line_total));
    if (_nonempty(line.object_id.id)) {
        XmlWriter::Element object = xml.add(settlement, "ram:AdditionalReferencedDocument");
        xml.add(object, "ram:IssuerAssignedID", line.object_id.id);
        // The object identifier uses the same TypeCode 130 as the invoiced object in the header
        // agreement.
        xml.add(object, "ram:TypeCode", QStringLiteral("130"));
        if (_nonempty(line.object_id.scheme)) {
            xml.add(object, "ram:ReferenceTypeCode", line.object_id.scheme);
        }
    }
    if (_nonempty(line.accounting_reference)) {
        xml.add(xml.add(settlement, "ram:ReceivableSpecifiedTradeAccountingAccount"), "ram:ID",
                line.accounting_reference);
    }
}

// A party's identifier: its own number, or with a scheme a global one.
void add_party_id(XmlWriter& xml, XmlWriter::Element party, const QString& id, const QString& scheme)
{
    if (!_nonempty(id)) {
        return;
    }
    // Only the scheme is trimmed; the id is written as given.
    if (_nonempty(scheme)) {
        xml.set_attribute(xml.add(party, "ram:GlobalID", id), "schemeID", scheme.trimmed());
    } else {
        xml.add(party, "ram:ID", id);
    }
}

// `placeholders`: a party's address needs city and postcode, which a deliver-to place may lack.
void add_address(XmlWriter& xml, XmlWriter::Element party_node, const Party& party, bool placeholders = true)
{
    XmlWriter::Element address = xml.add(party_node, "ram:PostalTradeAddress");
    // With placeholders a blank postcode becomes "00000" and a blank city "Unbekannt"; without
    // them, blank fields are left out, which is how deliver-to places and the tax representative
    // are written.
    if (placeholders || _nonempty(party.postcode)) {
        xml.add(address, "ram:PostcodeCode", or_if_blank(party.postcode, "00000"));
    }
    // Each of the three address lines is written only when it is not blank, so a blank street
    // followed by a filled second line gives a LineTwo without a LineOne.
    for (const auto& [name, text] : {std::pair{"ram:LineOne", &party.street}, std::pair{"ram:LineTwo", &party.address_line2},
                                     std::pair{"ram:LineThree", &party.address_line3}}) {
        if (_nonempty(*text)) {
            xml.add(address, name, *text);
        }
    }
    if (placeholders || _nonempty(party.city)) {
        xml.add(address, "ram:CityName", or_if_blank(party.city, "Unbekannt"));
    }
    // The country is always written, "DE" when it is empty.
    xml.add(address, "ram:CountryID", or_if_empty(party.country, "DE"));
    if (_nonempty(party.subdivision)) {
        xml.add(address, "ram:CountrySubDivisionName", party.subdivision);
    }
}

// The legal registration with its scheme and the trading name.
void add_legal_organization(XmlWriter& xml, XmlWriter::Element party_node, const Party& party)
{
    // The legal organization is written only when there is a registration number or a trading
    // name; a scheme without a number is dropped.
    if (!_nonempty(party.company_id) && !_nonempty(party.trading_name)) {
        return;
    }
    XmlWriter::Element legal = xml.add(party_node, "ram:SpecifiedLegalOrganization");
    if (_nonempty(party.company_id)) {
        XmlWriter::Element id = xml.add(legal, "ram:ID", party.company_id);
        if (_nonempty(party.company_id_scheme)) {
            xml.set_attribute(id, "schemeID", party.company_id_scheme);
        }
    }
    if (_nonempty(party.trading_name)) {
        xml.add(legal, "ram:TradingBusinessName", party.trading_name);
    }
}

// The VAT point date code as CII has it: UNTDID 2475 where UBL takes UNTDID 2005.
QString due_date_type_code(const QString& code)
{
    // Exact matches are mapped (for example "35" gives "29"); any other code is passed on trimmed,
    // so "  1 " becomes "1".
    if (code == u"3") {
        return QStringLiteral("5");
    }
    if (code == u"35") {
        return QStringLiteral("29");
    }
    if (code == u"432") {
        return QStringLiteral("72");
    }
    return code.trimmed();
}

// A reference by identifier, of a type, with a scheme.
void add_referenced_document(XmlWriter& xml, XmlWriter::Element parent, const char* name, const QString& id,
                             const char* type_code = nullptr, const QString& scheme = QString())
{
    // Nothing is written for a blank id; a null type_code leaves out the TypeCode.
    if (!_nonempty(id)) {
        return;
    }
    XmlWriter::Element reference = xml.add(parent, name);
    xml.add(reference, "ram:IssuerAssignedID", id);
    if (type_code) {
        xml.add(reference, "ram:TypeCode", QString::fromLatin1(type_code));
    }
    if (_nonempty(scheme)) {
        xml.add(reference, "ram:ReferenceTypeCode", scheme);
    }
}

void add_supporting_document(XmlWriter& xml, XmlWriter::Element agreement, const SupportingDocument& document)
{
    // The id is written even when it is blank; the attachment is added only when there is a file
    // name, with the content in Base64 and the MIME code and file name as attributes.
    XmlWriter::Element reference = xml.add(agreement, "ram:AdditionalReferencedDocument");
    xml.add(reference, "ram:IssuerAssignedID", document.id);
    if (_nonempty(document.uri)) {
        xml.add(reference, "ram:URIID", document.uri);
    }
    xml.add(reference, "ram:TypeCode", QStringLiteral("916"));
    if (_nonempty(document.description)) {
        xml.add(reference, "ram:Name", document.description);
    }
    if (!document.filename.isEmpty()) {
        XmlWriter::Element binary =
            xml.add(reference, "ram:AttachmentBinaryObject", QString::fromLatin1(document.content.toBase64()));
        xml.set_attribute(binary, "mimeCode", document.mime_code);
        xml.set_attribute(binary, "filename", document.filename);
    }
}

void add_tax_representative(XmlWriter& xml, XmlWriter::Element agreement, const Party& representative)
{
    // Without a name, no representative is written. Its address has no placeholders, and its VAT
    // registration with scheme VA is written even when tax_id is blank.
    if (!_nonempty(representative.name)) {
        return;
    }
    XmlWriter::Element party = xml.add(agreement, "ram:SellerTaxRepresentativeTradeParty");
    xml.add(party, "ram:Name", representative.name);
    add_address(xml, party, representative, false);
    xml.set_attribute(xml.add(xml.add(party, "ram:SpecifiedTaxRegistration"), "ram:ID", representative.tax_id),
                      "schemeID", QStringLiteral("VA"));
}

// Whether any line or document allowance or charge is of `category`.
bool has_category(const Invoice& invoice, QStringView category)
{
    // vat_groups is rebuilt on every call; write_document calls this once for "O" and up to twice
    // for "K".
    const QList<VatGroup> groups = vat_groups(invoice);
    return std::any_of(groups.begin(), groups.end(), [category](const VatGroup& group) {
        return group.category == category;
    });
}

// An invoice for supplies not subject to VAT must not name VAT identifiers.
void add_electronic_address_and_tax(XmlWriter& xml, XmlWriter::Element party_node, const Party& party,
                                    const char* placeholder, bool with_vat_id)
{
    // The electronic address is always present: the party's own address with its scheme ("EM" when
    // the scheme is blank), or else the email or the placeholder, always with "EM".
    XmlWriter::Element uri = xml.add(party_node, "ram:URIUniversalCommunication");
    const bool own_address = _nonempty(party.electronic_address);
    XmlWriter::Element uri_id =
        xml.add(uri, "ram:URIID", own_address ? party.electronic_address : or_if_blank(party.email, placeholder));
    xml.set_attribute(uri_id, "schemeID",
                      own_address ? or_if_blank(party.electronic_address_scheme, "EM") : QStringLiteral("EM"));
    // The tax number is written under scheme FC whenever it is present; the VAT id under VA is
    // added only when with_vat_id allows it.
    if (_nonempty(party.tax_number)) {
        XmlWriter::Element registration = xml.add(party_node, "ram:SpecifiedTaxRegistration");
        xml.set_attribute(xml.add(registration, "ram:ID", party.tax_number), "schemeID", QStringLiteral("FC"));
    }
    if (with_vat_id && _nonempty(party.tax_id)) {
        XmlWriter::Element registration = xml.add(party_node, "ram:SpecifiedTaxRegistration");
        XmlWriter::Element id = xml.add(registration, "ram:ID", party.tax_id);
        xml.set_attribute(id, "schemeID", QStringLiteral("VA"));
    }
}

void add_seller(XmlWriter& xml, XmlWriter::Element agreement, const Party& seller, bool with_vat_id)
{
    XmlWriter::Element party = xml.add(agreement, "ram:SellerTradeParty");
    // Two passes put every identifier without a scheme (as ram:ID) before every one with a scheme
    // (as ram:GlobalID), whatever order the seller's list has.
    for (const SchemedId& identifier : seller.identifiers) {
        if (!_nonempty(identifier.scheme)) {
            add_party_id(xml, party, identifier.id, QString());
        }
    }
    for (const SchemedId& identifier : seller.identifiers) {
        if (_nonempty(identifier.scheme)) {
            add_party_id(xml, party, identifier.id, identifier.scheme);
        }
    }
    xml.add(party, "ram:Name", or_if_empty(seller.name, "Unbekannt"));
    if (_nonempty(seller.legal_info)) {
        xml.add(party, "ram:Description", seller.legal_info);
    }
    // The registration number is the seller's identifier when it has no VAT number.
    add_legal_organization(xml, party, seller);

    XmlWriter::Element contact = xml.add(party, "ram:DefinedTradeContact");
    // The contact person falls back to the seller's name and then to "Buchhaltung"; the name is
    // tested with isEmpty, so a whitespace-only name is still used.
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

    // The address comes after the contact and is written with placeholders; then the electronic
    // address and the tax registrations follow.
    add_address(xml, party, seller);
    add_electronic_address_and_tax(xml, party, seller, SELLER_PLACEHOLDER_EMAIL, with_vat_id);
}

void add_buyer(XmlWriter& xml, XmlWriter::Element agreement, const Party& buyer, bool with_vat_id)
{
    XmlWriter::Element party = xml.add(agreement, "ram:BuyerTradeParty");
    // The buyer's own identifier, where it has no scheme, takes the place of the customer number.
    const bool global = _nonempty(buyer.identifier_scheme);
    add_party_id(xml, party, !global && _nonempty(buyer.identifier) ? buyer.identifier : buyer.id, QString());
    if (global) {
        add_party_id(xml, party, buyer.identifier, buyer.identifier_scheme);
    }
    xml.add(party, "ram:Name", or_if_blank(buyer.name, "Unbekannt"));
    add_legal_organization(xml, party, buyer);
    // Unlike the seller's, the buyer's contact is written only when it has a person or a phone,
    // and it has no email.
    if (_nonempty(buyer.contact) || _nonempty(buyer.phone)) {
        XmlWriter::Element contact = xml.add(party, "ram:DefinedTradeContact");
        if (_nonempty(buyer.contact)) {
            xml.add(contact, "ram:PersonName", buyer.contact);
        }
        if (_nonempty(buyer.phone)) {
            xml.add(xml.add(contact, "ram:TelephoneUniversalCommunication"), "ram:CompleteNumber", buyer.phone);
        }
    }
    add_address(xml, party, buyer);
    add_electronic_address_and_tax(xml, party, buyer, PLACEHOLDER_EMAIL, with_vat_id);
}

// The party paid instead of the seller; nothing when there is none.
void add_payee(XmlWriter& xml, XmlWriter::Element settlement, const Payee& payee)
{
    // Without a name, no payee is written, even if an id or a registration number is set.
    if (!_nonempty(payee.name)) {
        return;
    }
    XmlWriter::Element party = xml.add(settlement, "ram:PayeeTradeParty");
    add_party_id(xml, party, payee.id, payee.id_scheme);
    xml.add(party, "ram:Name", payee.name);
    if (_nonempty(payee.company_id)) {
        xml.add(xml.add(party, "ram:SpecifiedLegalOrganization"), "ram:ID", payee.company_id);
    }
}

// The way of paying: one entry per account of a credit transfer (none without an account), the
// buyer's account of a direct debit, the card of a card payment, the code alone for any other.
void add_payment_means(XmlWriter& xml, XmlWriter::Element settlement, const Invoice& invoice)
{
    const PaymentMeans& payment = invoice.payment_means;
    // Creates one means element with the type code and any information text; a credit transfer
    // calls it once per account, and every other kind calls it exactly once.
    const auto means_node = [&xml, settlement, &payment] {
        XmlWriter::Element means = xml.add(settlement, "ram:SpecifiedTradeSettlementPaymentMeans");
        xml.add(means, "ram:TypeCode", payment.code);
        if (_nonempty(payment.text)) {
            xml.add(means, "ram:Information", payment.text);
        }
        return means;
    };
    if (is_credit_transfer(payment.code)) {
        for (const PaymentAccount& account : payment_accounts(invoice)) {
            XmlWriter::Element means = means_node();
            QString iban = account.iban;
            // Spaces are removed from the IBAN, so "DE12 3456" is written as "DE123456"; the
            // debited account of a direct debit is written as given.
            iban.remove(QLatin1Char(' '));
            XmlWriter::Element account_node = xml.add(means, "ram:PayeePartyCreditorFinancialAccount");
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
    XmlWriter::Element means = means_node();
    // The card block needs a card number and the debtor account needs debited_account; without
    // them, only the code and text remain.
    if (is_card_payment(payment.code) && _nonempty(payment.card_number)) {
        XmlWriter::Element card = xml.add(means, "ram:ApplicableTradeSettlementFinancialCard");
        xml.add(card, "ram:ID", payment.card_number);
        if (_nonempty(payment.card_holder)) {
            xml.add(card, "ram:CardholderName", payment.card_holder);
        }
    } else if (is_direct_debit(payment.code) && _nonempty(payment.debited_account)) {
        xml.add(xml.add(means, "ram:PayerPartyDebtorFinancialAccount"), "ram:IBANID", payment.debited_account);
    }
}

void add_settlement(XmlWriter& xml, XmlWriter::Element transaction, const Invoice& invoice)
{
    XmlWriter::Element settlement = xml.add(transaction, "ram:ApplicableHeaderTradeSettlement");
    const PaymentMeans& payment = invoice.payment_means;
    const bool direct_debit = is_direct_debit(payment.code);
    // The creditor reference is written only for a direct debit, while the payment reference is
    // written for every kind of payment.
    if (direct_debit && _nonempty(payment.creditor_id)) {
        xml.add(settlement, "ram:CreditorReferenceID", payment.creditor_id);
    }
    if (_nonempty(payment.remittance_information)) {
        xml.add(settlement, "ram:PaymentReference", payment.remittance_information);
    }
    const QString currency = or_if_empty(invoice.currency, "EUR");
    // Compared with the currency after its "EUR" fallback, so a tax currency of "EUR" on an
    // invoice without a currency writes no TaxCurrencyCode.
    const bool tax_currency = _nonempty(invoice.tax_currency) && invoice.tax_currency != currency;
    if (tax_currency) {
        xml.add(settlement, "ram:TaxCurrencyCode", invoice.tax_currency);
    }
    xml.add(settlement, "ram:InvoiceCurrencyCode", currency);
    add_payee(xml, settlement, invoice.payee);
    add_payment_means(xml, settlement, invoice);

    bool first_group = true;
    // One ApplicableTradeTax element for each group of vat_breakdown, with its tax, basis,
    // category and any exemption reason and code.
    for (const VatGroup& group : vat_breakdown(invoice)) {
        XmlWriter::Element tax = xml.add(settlement, "ram:ApplicableTradeTax");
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
        // The syntax takes the VAT point date once, in the first breakdown.
        const QString due_code = first_group ? due_date_type_code(invoice.tax_point_code) : QString();
        // In the first group, a tax point date takes precedence over the code, so when both are
        // set only the date is written; later groups get neither.
        if (first_group && invoice.tax_point_date) {
            xml.set_attribute(xml.add(xml.add(tax, "ram:TaxPointDate"), "udt:DateString", _d(invoice.tax_point_date)),
                              "format", QStringLiteral("102"));
        } else if (!due_code.isEmpty()) {
            xml.add(tax, "ram:DueDateTypeCode", due_code);
        }
        first_group = false;
        // The breakdown names a rate also where the lines must not (not subject to VAT: 0).
        xml.add(tax, "ram:RateApplicablePercent", _amt(group.rate));
    }
    add_period(xml, settlement, invoice.period_start, invoice.period_end);
    for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        add_allowance_charge(xml, settlement, allowance_charge, category_of(invoice, allowance_charge));
    }

    // The terms block is written only when there are terms text, a due date, a cash discount or a
    // direct-debit mandate; its description comes from payment_terms_text.
    const bool mandate = direct_debit && _nonempty(payment.mandate_reference);
    if (!invoice.payment_terms.isEmpty() || invoice.due_date || invoice.cash_discount || mandate) {
        XmlWriter::Element terms = xml.add(settlement, "ram:SpecifiedTradePaymentTerms");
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
    // Charge and allowance totals appear only when the invoice has document-level allowances or
    // charges; line-level ones alone do not add them.
    const bool has_allowances_charges = !invoice.allowances_charges.isEmpty();
    XmlWriter::Element sums = xml.add(settlement, "ram:SpecifiedTradeSettlementHeaderMonetarySummation");
    xml.add(sums, "ram:LineTotalAmount", _amt(totals.line_total));
    if (has_allowances_charges) {
        xml.add(sums, "ram:ChargeTotalAmount", _amt(totals.charge_total));
        xml.add(sums, "ram:AllowanceTotalAmount", _amt(totals.allowance_total));
    }
    xml.add(sums, "ram:TaxBasisTotalAmount", _amt(totals.tax_basis));
    // The first TaxTotalAmount is in the invoice currency; a second one in the tax currency
    // follows only when that currency differs and its amount is known.
    XmlWriter::Element tax_total = xml.add(sums, "ram:TaxTotalAmount", _amt(totals.vat_total));
    xml.set_attribute(tax_total, "currencyID", currency);
    if (tax_currency && invoice.tax_total_in_tax_currency) {
        xml.set_attribute(xml.add(sums, "ram:TaxTotalAmount", _amt(*invoice.tax_total_in_tax_currency)), "currencyID",
                          invoice.tax_currency);
    }
    // Rounding and prepaid amounts are left out when zero, while the grand total and the amount
    // due are always written.
    if (!totals.rounding.is_zero()) {
        xml.add(sums, "ram:RoundingAmount", _amt(totals.rounding));
    }
    xml.add(sums, "ram:GrandTotalAmount", _amt(totals.grand_total));
    if (!totals.prepaid.is_zero()) {
        xml.add(sums, "ram:TotalPrepaidAmount", _amt(totals.prepaid));
    }
    xml.add(sums, "ram:DuePayableAmount", _amt(totals.due_payable));

    // The preceding invoice's date uses the qdt namespace and is written only when it is set.
    if (_nonempty(invoice.preceding_invoice_number)) {
        XmlWriter::Element preceding = xml.add(settlement, "ram:InvoiceReferencedDocument");
        xml.add(preceding, "ram:IssuerAssignedID", invoice.preceding_invoice_number);
        if (invoice.preceding_invoice_date) {
            XmlWriter::Element date = xml.add(xml.add(preceding, "ram:FormattedIssueDateTime"), "qdt:DateTimeString",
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

// Joins the terms text, or "Fällig am" with the due date when there is no text, to a cash discount
// line. For example, 14 days at 2 on a base of 100 gives
// "#SKONTO#TAGE=14#PROZENT=2.00#BASISBETRAG=100.00#" ending in a newline. The result is empty when
// there are no terms, no due date and no discount.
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
    // A newline is added between the two parts only when the text does not already end with one.
    return text.endsWith(u'\n') ? text + line : text + u'\n' + line;
}

const char* facturx_conformance_level(const Invoice& invoice)
{
    // The same test on leitweg_id also chooses the guideline id in write_document, so the level
    // and the guideline always match.
    return invoice.leitweg_id.isEmpty() ? "EN 16931" : "XRECHNUNG";
}

namespace {

// The whole document with no sink, else an empty array.
QByteArray write_document(const Invoice& invoice, const XmlWriter::Sink& sink)
{
    // The root element declares the five namespace prefixes that the helpers use in element names.
    XmlWriter xml("rsm:CrossIndustryInvoice",
                  {{"rsm", RSM}, {"qdt", QDT}, {"ram", RAM}, {"udt", UDT}, {"xsi", XSI}}, sink);
    XmlWriter::Element root = xml.root();

    XmlWriter::Element context = xml.add(root, "rsm:ExchangedDocumentContext");
    xml.add(xml.add(context, "ram:BusinessProcessSpecifiedDocumentContextParameter"), "ram:ID",
            QString::fromUtf8(BUSINESS_PROCESS_ID));
    xml.add(xml.add(context, "ram:GuidelineSpecifiedDocumentContextParameter"), "ram:ID",
            QString::fromUtf8(invoice.leitweg_id.isEmpty() ? GUIDELINE_ID : XRECHNUNG_GUIDELINE_ID));

    XmlWriter::Element document = xml.add(root, "rsm:ExchangedDocument");
    // An empty invoice number becomes "UNBEKANNT" and an empty type code "380".
    xml.add(document, "ram:ID", or_if_empty(invoice.invoice_number, "UNBEKANNT"));
    xml.add(document, "ram:TypeCode", or_if_empty(invoice.type_code, "380"));
    add_date(xml, document, "ram:IssueDateTime", invoice.invoice_date);
    for (const DocumentNote& note : invoice.notes) {
        XmlWriter::Element included = xml.add(document, "ram:IncludedNote");
        xml.add(included, "ram:Content", note.text);
        if (_nonempty(note.subject_code)) {
            xml.add(included, "ram:SubjectCode", note.subject_code);
        }
    }

    XmlWriter::Element transaction = xml.add(root, "rsm:SupplyChainTradeTransaction");
    // With a summary line, the invoice's own line items are not written at all; only the single
    // line from FakeLine is.
    if (invoice.has_summary_line()) {
        add_line(xml, transaction, invoice, FakeLine(invoice));
    } else {
        for (const LineItem& line : invoice.line_items) {
            add_line(xml, transaction, invoice, line);
        }
    }

    XmlWriter::Element agreement = xml.add(transaction, "ram:ApplicableHeaderTradeAgreement");
    // The buyer reference is always written: the leitweg_id, else the order reference, else the
    // placeholder.
    xml.add(agreement, "ram:BuyerReference",
            invoice.leitweg_id.isEmpty() ? or_if_empty(invoice.order_reference, PLACEHOLDER_BUYER_REFERENCE) : invoice.leitweg_id);
    // As soon as any group has category "O", both seller and buyer are written without VAT ids.
    const bool with_vat_ids = !has_category(invoice, u"O");
    add_seller(xml, agreement, invoice.seller, with_vat_ids);
    add_buyer(xml, agreement, invoice.buyer, with_vat_ids);
    add_tax_representative(xml, agreement, invoice.tax_representative);
    add_referenced_document(xml, agreement, "ram:SellerOrderReferencedDocument", invoice.sales_order_reference);
    add_referenced_document(xml, agreement, "ram:BuyerOrderReferencedDocument", invoice.order_reference);
    add_referenced_document(xml, agreement, "ram:ContractReferencedDocument", invoice.contract_reference);
    for (const SupportingDocument& supporting : invoice.supporting_documents) {
        add_supporting_document(xml, agreement, supporting);
    }
    // The tender reference goes out with type code 50 and no scheme; the invoiced object with type
    // code 130 and its scheme.
    add_referenced_document(xml, agreement, "ram:AdditionalReferencedDocument", invoice.tender_reference, "50");
    add_referenced_document(xml, agreement, "ram:AdditionalReferencedDocument", invoice.invoiced_object.id, "130",
                            invoice.invoiced_object.scheme);
    if (_nonempty(invoice.project_reference)) {
        XmlWriter::Element project = xml.add(agreement, "ram:SpecifiedProcuringProject");
        xml.add(project, "ram:ID", invoice.project_reference);
        // The syntax wants a project name, which the invoice does not know.
        xml.add(project, "ram:Name", QStringLiteral("Projekt"));
    }

    XmlWriter::Element delivery = xml.add(transaction, "ram:ApplicableHeaderTradeDelivery");
    const Party& deliver_to = invoice.deliver_to;
    // Only street, city and postcode count as a place. With a place, its address is written
    // without placeholders. With only a name or an identifier and a "K" group, the buyer's address
    // is used instead, and without either there is no address.
    const bool place = _nonempty(deliver_to.street) || _nonempty(deliver_to.city) || _nonempty(deliver_to.postcode);
    if (place || _nonempty(deliver_to.name) || _nonempty(deliver_to.identifier)) {
        XmlWriter::Element ship_to = xml.add(delivery, "ram:ShipToTradeParty");
        add_party_id(xml, ship_to, deliver_to.identifier, deliver_to.identifier_scheme);
        if (_nonempty(deliver_to.name)) {
            xml.add(ship_to, "ram:Name", deliver_to.name);
        }
        if (place) {
            add_address(xml, ship_to, deliver_to, false);
        } else if (has_category(invoice, u"K")) {
            add_address(xml, ship_to, invoice.buyer);
        }
    } else if (has_category(invoice, u"K")) {
        // An intra-community supply names the country it was delivered to: the buyer's address.
        add_address(xml, xml.add(delivery, "ram:ShipToTradeParty"), invoice.buyer);
    }
    if (invoice.delivery_date) {
        add_date(xml, xml.add(delivery, "ram:ActualDeliverySupplyChainEvent"), "ram:OccurrenceDateTime",
                 invoice.delivery_date);
    }
    add_referenced_document(xml, delivery, "ram:DespatchAdviceReferencedDocument", invoice.despatch_advice_reference);
    add_referenced_document(xml, delivery, "ram:ReceivingAdviceReferencedDocument", invoice.receiving_advice_reference);

    // Settlement is added last, after the delivery, to follow the element order of the
    // transaction.
    add_settlement(xml, transaction, invoice);
    // With a sink this is an empty array; without one it is the finished document.
    return xml.finish();
}

}  // namespace

QByteArray generate_cii(const Invoice& invoice)
{
    // An empty sink makes XmlWriter collect the document and return it.
    return write_document(invoice, {});
}

void write_cii(const Invoice& invoice, const XmlWriter::Sink& sink)
{
    // The empty array that comes back when a sink is used is discarded.
    write_document(invoice, sink);
}

}  // namespace tabulon
