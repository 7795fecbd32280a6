/*
 * Turns a parsed UBL invoice or credit note into a ReceivedInvoice: the invoice fields, the totals
 * and VAT breakdown as the file states them, and a list of things it could not hold.
 * UblReader::read picks the credit-note element names when the root is CreditNote, lets
 * UblDocument walk the tree section by section, then appends what the tree reports as unread.
 * UblDocument::read fixes the order: header, references, parties, payee and tax representative,
 * delivery, payment, document allowances and charges, tax, totals, lines, and last the category
 * settlement. Several XmlTree calls drop their result; they exist for their effect on the tree,
 * which is later asked for unread().
 */
#include "einvoice_reader/ubl_reader.h"

#include "einvoice_reader/received_fields.h"
#include "einvoice_reader/xml_tree.h"

namespace tabulon {

namespace {

using Node = XmlTree::Node;

// Date pattern for every cbc date element read here, matching the YYYY-MM-DD form UBL uses.
const QString DATE = QStringLiteral("yyyy-MM-dd");

// Reads the parts of one document; `credit` picks the credit note's element names.
class UblDocument
{
public:
    // Holds a reference to the tree, so the tree must outlive the object; the root is fetched once
    // and every top-level path below is taken relative to it.
    UblDocument(XmlTree& tree, bool credit) : tree_(tree), credit_(credit), root_(tree.root()) {}

    // Builds the whole ReceivedInvoice in one pass; each private reader fills only its part, and
    // some depend on parts filled before them.
    ReceivedInvoice read();

private:
    void read_header(Invoice& invoice);
    void read_references(ReceivedInvoice& received);
    Party read_party(Node party, QString& creditor_id, bool seller, QStringList& unheld);
    void read_address(Node address, Party& party);
    void read_tax_representative(Invoice& invoice);
    void read_item(Node item, LineItem& line);
    void read_payee(Invoice& invoice);
    void read_delivery(ReceivedInvoice& received);
    void read_payment(Invoice& invoice, QStringList& unheld);
    AllowanceCharge read_allowance_charge(Node node, bool document_level);
    void read_tax(ReceivedInvoice& received);
    void read_totals(ReceivedInvoice& received);
    LineItem read_line(Node line);
    void read_period(Node context, OptionalDate& start, OptionalDate& end);

    // Read through non-const calls, including calls whose value is dropped, so the tree's record
    // of what was read is part of this object's work.
    XmlTree& tree_;
    // True for a CreditNote root; switches type code, line and quantity element names.
    bool credit_;
    Node root_;
};

// A missing amount counts as zero, e.g. an absent cbc:Amount gives Decimal(0); used where the
// target field is not optional.
Decimal or_zero(const std::optional<Decimal>& value)
{
    return value.value_or(Decimal(0));
}

ReceivedInvoice UblDocument::read()
{
    ReceivedInvoice received;
    // The syntax label is fixed by the root element alone, not by CustomizationID.
    received.syntax = credit_ ? QStringLiteral("UBL-Gutschrift") : QStringLiteral("UBL");
    received.profile = tree_.text(root_, "cbc:CustomizationID");
    // ProfileID and UBLVersionID are read and dropped so they do not show up among unread
    // elements.
    tree_.text(root_, "cbc:ProfileID");
    tree_.text(root_, "cbc:UBLVersionID");
    Invoice& invoice = received.invoice;
    read_header(invoice);
    // A place the file does not name has no country either.
    received.invoice.deliver_to.country.clear();
    received.invoice.tax_representative.country.clear();
    read_references(received);
    QString creditor_id;
    // The seller's SEPA identifier lands in creditor_id and is applied further down.
    invoice.seller =
        read_party(tree_.node(root_, "cac:AccountingSupplierParty/cac:Party"), creditor_id, true, received.unheld);
    // The buyer's SEPA identifier is collected but never used.
    QString buyer_creditor;
    invoice.buyer =
        read_party(tree_.node(root_, "cac:AccountingCustomerParty/cac:Party"), buyer_creditor, false, received.unheld);
    read_payee(invoice);
    read_tax_representative(invoice);
    if (!creditor_id.isEmpty()) {
        invoice.payment_means.creditor_id = creditor_id;
    }
    // Must follow the buyer's read, because read_delivery compares the delivery address with the
    // buyer's.
    read_delivery(received);
    read_payment(invoice, received.unheld);
    for (Node node : tree_.nodes(root_, "cac:AllowanceCharge")) {
        invoice.allowances_charges << read_allowance_charge(node, true);
    }
    read_tax(received);
    read_totals(received);
    // Lines are read after the document totals; the order in the file is kept.
    for (Node line : tree_.nodes(root_, credit_ ? "cac:CreditNoteLine" : "cac:InvoiceLine")) {
        invoice.line_items << read_line(line);
    }
    // Marks the lines as already carrying their stated amounts, as read from the file.
    invoice.lines_mapped = true;
    // Runs last because it receives the complete result, lines and tax breakdown included.
    settle_invoice_category(received);
    return received;
}

void UblDocument::read_header(Invoice& invoice)
{
    invoice.invoice_number = tree_.text(root_, "cbc:ID");
    invoice.invoice_date = tree_.date(root_, "cbc:IssueDate", DATE);
    invoice.due_date = tree_.date(root_, "cbc:DueDate", DATE);
    // Falls back to the payment means' due date only when cbc:DueDate is absent or unreadable.
    if (!invoice.due_date) {
        invoice.due_date = tree_.date(root_, "cac:PaymentMeans/cbc:PaymentDueDate", DATE);
    }
    invoice.type_code = tree_.text(root_, credit_ ? "cbc:CreditNoteTypeCode" : "cbc:InvoiceTypeCode");
    for (Node note : tree_.nodes(root_, "cbc:Note")) {
        // Each cbc:Note becomes one note, passed through note_with_subject.
        invoice.notes << note_with_subject(tree_.text(note, "."));
    }
    invoice.currency = tree_.text(root_, "cbc:DocumentCurrencyCode");
    invoice.tax_currency = tree_.text(root_, "cbc:TaxCurrencyCode");
    invoice.tax_point_date = tree_.date(root_, "cbc:TaxPointDate", DATE);
    invoice.buyer_accounting_reference = tree_.text(root_, "cbc:AccountingCost");
    read_period(tree_.node(root_, "cac:InvoicePeriod"), invoice.period_start, invoice.period_end);
    // The tax point code is taken from the same InvoicePeriod as the period dates.
    invoice.tax_point_code = tree_.text(root_, "cac:InvoicePeriod/cbc:DescriptionCode");
}

// Either date stays empty when its element is missing; a null context yields no dates.
void UblDocument::read_period(Node context, OptionalDate& start, OptionalDate& end)
{
    start = tree_.date(context, "cbc:StartDate", DATE);
    end = tree_.date(context, "cbc:EndDate", DATE);
}

void UblDocument::read_references(ReceivedInvoice& received)
{
    Invoice& invoice = received.invoice;
    invoice.order_reference = tree_.text(root_, "cac:OrderReference/cbc:ID");
    invoice.sales_order_reference = tree_.text(root_, "cac:OrderReference/cbc:SalesOrderID");
    // "NA" stands in for the buyer's order number beside the seller's own.
    if (invoice.order_reference == u"NA" && !invoice.sales_order_reference.isEmpty()) {
        invoice.order_reference.clear();
    }
    // The buyer reference is read as a Leitweg-ID together with the order reference already
    // settled above, so the NA clearing must come first.
    invoice.leitweg_id = buyer_reference_as_leitweg_id(tree_.text(root_, "cbc:BuyerReference"), invoice.order_reference);
    const QList<Node> preceding = tree_.nodes(root_, "cac:BillingReference/cac:InvoiceDocumentReference");
    // Only the first preceding invoice is taken; any further BillingReference is not read here.
    if (!preceding.isEmpty()) {
        invoice.preceding_invoice_number = tree_.text(preceding.first(), "cbc:ID");
        invoice.preceding_invoice_date = tree_.date(preceding.first(), "cbc:IssueDate", DATE);
    }
    invoice.despatch_advice_reference = tree_.text(root_, "cac:DespatchDocumentReference/cbc:ID");
    invoice.receiving_advice_reference = tree_.text(root_, "cac:ReceiptDocumentReference/cbc:ID");
    invoice.tender_reference = tree_.text(root_, "cac:OriginatorDocumentReference/cbc:ID");
    invoice.contract_reference = tree_.text(root_, "cac:ContractDocumentReference/cbc:ID");
    invoice.project_reference = tree_.text(root_, "cac:ProjectReference/cbc:ID");
    // Explicit ProjectReference is read first, so a type 50 reference only fills an empty project;
    // a second type 50 one falls through to the supporting documents, as does a second type 130.
    for (Node reference : tree_.nodes(root_, "cac:AdditionalDocumentReference")) {
        const QString id = tree_.text(reference, "cbc:ID");
        const QString type = tree_.text(reference, "cbc:DocumentTypeCode");
        if (type == u"50" && invoice.project_reference.isEmpty()) {
            invoice.project_reference = id;
            continue;
        }
        if (type == u"130" && invoice.invoiced_object.id.isEmpty()) {
            // The scheme comes from the schemeID of the reference's own cbc:ID.
            invoice.invoiced_object = {id, tree_.attribute(reference, "cbc:ID", "schemeID")};
            continue;
        }
        // The embedded content is passed as its text next to the entry, whose own bytes start
        // empty; take_supporting_document decides what to do with it.
        const char* binary = "cac:Attachment/cbc:EmbeddedDocumentBinaryObject";
        take_supporting_document(received,
                                 {id, tree_.text(reference, "cbc:DocumentDescription"),
                                  tree_.text(reference, "cac:Attachment/cac:ExternalReference/cbc:URI"),
                                  tree_.attribute(reference, binary, "filename"),
                                  tree_.attribute(reference, binary, "mimeCode"), QByteArray()},
                                 tree_.text(reference, binary));
    }
}

Party UblDocument::read_party(Node node, QString& creditor_id, bool seller, QStringList& unheld)
{
    Party party;
    // Cleared before the null check, so a missing party also comes back without a country.
    party.country.clear();
    if (!node) {
        return party;
    }
    // A SEPA scheme always goes to creditor_id, the last one winning. The seller keeps every other
    // identifier in a list; the buyer holds one schemed and one unschemed id, e.g. a second
    // schemed id goes to unheld with its text.
    for (Node identification : tree_.nodes(node, "cac:PartyIdentification/cbc:ID")) {
        const QString scheme = tree_.attribute(identification, ".", "schemeID");
        const QString id = tree_.text(identification, ".");
        if (scheme == u"SEPA") {
            creditor_id = id;
        } else if (seller) {
            party.identifiers << SchemedId{id, scheme};
        } else if (!scheme.isEmpty() && party.identifier.isEmpty()) {
            party.identifier = id;
            party.identifier_scheme = scheme;
        } else if (scheme.isEmpty() && party.id.isEmpty()) {
            party.id = id;
        } else {
            unheld << QStringLiteral("Käufer: weitere Kennung „%1“ (PartyIdentification)").arg(id);
        }
    }
    party.name = tree_.text(node, "cac:PartyLegalEntity/cbc:RegistrationName");
    const QString trading_name = tree_.text(node, "cac:PartyName/cbc:Name");
    // Registration name wins; the trading name is kept apart only when it differs, e.g. "A GmbH"
    // and "A" give name "A GmbH", trading name "A", while equal texts leave the trading name
    // empty.
    if (party.name.isEmpty()) {
        party.name = trading_name;
    } else if (trading_name != party.name) {
        party.trading_name = trading_name;
    }
    read_address(tree_.node(node, "cac:PostalAddress"), party);
    // A VAT scheme fills the VAT id, any other scheme the tax number; with several of one kind the
    // last one read stays.
    for (Node scheme : tree_.nodes(node, "cac:PartyTaxScheme")) {
        const QString id = tree_.text(scheme, "cbc:CompanyID");
        (tree_.text(scheme, "cac:TaxScheme/cbc:ID") == u"VAT" ? party.tax_id : party.tax_number) = id;
    }
    party.company_id = tree_.text(node, "cac:PartyLegalEntity/cbc:CompanyID");
    party.company_id_scheme = tree_.attribute(node, "cac:PartyLegalEntity/cbc:CompanyID", "schemeID");
    party.legal_info = tree_.text(node, "cac:PartyLegalEntity/cbc:CompanyLegalForm");
    party.contact = tree_.text(node, "cac:Contact/cbc:Name");
    party.phone = tree_.text(node, "cac:Contact/cbc:Telephone");
    party.email = tree_.text(node, "cac:Contact/cbc:ElectronicMail");
    // Endpoint id and its scheme are handed over together to take_endpoint.
    take_endpoint(party, tree_.text(node, "cbc:EndpointID"), tree_.attribute(node, "cbc:EndpointID", "schemeID"));
    return party;
}

void UblDocument::read_address(Node address, Party& party)
{
    party.street = tree_.text(address, "cbc:StreetName");
    party.address_line2 = tree_.text(address, "cbc:AdditionalStreetName");
    party.address_line3 = tree_.text(address, "cac:AddressLine/cbc:Line");
    party.city = tree_.text(address, "cbc:CityName");
    party.postcode = tree_.text(address, "cbc:PostalZone");
    party.subdivision = tree_.text(address, "cbc:CountrySubentity");
    // Every address field is overwritten, with empty text where an element is missing.
    party.country = tree_.text(address, "cac:Country/cbc:IdentificationCode");
}

void UblDocument::read_tax_representative(Invoice& invoice)
{
    Node node = tree_.node(root_, "cac:TaxRepresentativeParty");
    if (!node) {
        return;
    }
    Party& representative = invoice.tax_representative;
    // Only name, address and VAT id are kept for the representative.
    representative.name = tree_.text(node, "cac:PartyName/cbc:Name");
    read_address(tree_.node(node, "cac:PostalAddress"), representative);
    representative.tax_id = tree_.text(node, "cac:PartyTaxScheme/cbc:CompanyID");
    // The scheme id is read and dropped so it is not reported as unread.
    tree_.text(node, "cac:PartyTaxScheme/cac:TaxScheme/cbc:ID");
}

void UblDocument::read_payee(Invoice& invoice)
{
    Node node = tree_.node(root_, "cac:PayeeParty");
    if (!node) {
        return;
    }
    // Like the parties: a SEPA id becomes the creditor id, the first other id with its scheme
    // becomes the payee id, and any further ids are not kept.
    for (Node identification : tree_.nodes(node, "cac:PartyIdentification/cbc:ID")) {
        const QString id = tree_.text(identification, ".");
        const QString scheme = tree_.attribute(identification, ".", "schemeID");
        if (scheme == u"SEPA") {
            invoice.payment_means.creditor_id = id;
        } else if (invoice.payee.id.isEmpty()) {
            invoice.payee.id = id;
            invoice.payee.id_scheme = scheme;
        }
    }
    invoice.payee.name = tree_.text(node, "cac:PartyName/cbc:Name");
    invoice.payee.company_id = tree_.text(node, "cac:PartyLegalEntity/cbc:CompanyID");
}

void UblDocument::read_delivery(ReceivedInvoice& received)
{
    Invoice& invoice = received.invoice;
    Node delivery = tree_.node(root_, "cac:Delivery");
    if (!delivery) {
        return;
    }
    // The delivery date is taken even when the place is then dropped.
    invoice.delivery_date = tree_.date(delivery, "cbc:ActualDeliveryDate", DATE);
    Party& deliver_to = invoice.deliver_to;
    // Name and identifier are written before the address check; when the check keeps the old
    // place, they are the empty texts read here.
    deliver_to.identifier = tree_.text(delivery, "cac:DeliveryLocation/cbc:ID");
    deliver_to.identifier_scheme = tree_.attribute(delivery, "cac:DeliveryLocation/cbc:ID", "schemeID");
    deliver_to.name = tree_.text(delivery, "cac:DeliveryParty/cac:PartyName/cbc:Name");
    Party place;
    read_address(tree_.node(delivery, "cac:DeliveryLocation/cac:Address"), place);
    // Our writer names the buyer's address alone for an intra-community supply: no deliver-to place.
    const Party& buyer = invoice.buyer;
    // A missing address and a buyer without street, city, postcode and country also count as
    // equal.
    const bool buyers_address = place.street == buyer.street && place.city == buyer.city
                                && place.postcode == buyer.postcode && place.country == buyer.country;
    // A named or identified place is always kept, even at the buyer's address; it then replaces
    // deliver_to with the address plus the name and identifier read above.
    if (!buyers_address || !deliver_to.name.isEmpty() || !deliver_to.identifier.isEmpty()) {
        place.name = deliver_to.name;
        place.identifier = deliver_to.identifier;
        place.identifier_scheme = deliver_to.identifier_scheme;
        deliver_to = place;
    }
}

void UblDocument::read_payment(Invoice& invoice, QStringList& unheld)
{
    QList<PaymentAccount> accounts;
    bool first = true;
    // Only the first PaymentMeans sets code, text and remittance; a later one with another code is
    // listed as unheld, one with the same code merges silently.
    for (Node means : tree_.nodes(root_, "cac:PaymentMeans")) {
        const QString code = tree_.text(means, "cbc:PaymentMeansCode");
        if (first) {
            invoice.payment_means.code = code;
            invoice.payment_means.text = tree_.attribute(means, "cbc:PaymentMeansCode", "name");
            invoice.payment_means.remittance_information = tree_.text(means, "cbc:PaymentID");
        } else if (code != invoice.payment_means.code) {
            unheld << QStringLiteral("weiterer Zahlungsweg mit Code %1 (PaymentMeans)").arg(code);
        }
        first = false;
        // Compared with the first means' PaymentID, so repeats of it are not reported.
        if (const QString remittance = tree_.text(means, "cbc:PaymentID");
            !remittance.isEmpty() && remittance != invoice.payment_means.remittance_information) {
            unheld << QStringLiteral("weiterer Verwendungszweck „%1“ (BT-83, PaymentID)").arg(remittance);
        }
        // Accounts from every payment means are gathered and handed over together after the loop.
        for (Node account : tree_.nodes(means, "cac:PayeeFinancialAccount")) {
            accounts << PaymentAccount{tree_.text(account, "cbc:ID"), tree_.text(account, "cac:FinancialInstitutionBranch/cbc:ID"),
                                       QString(), tree_.text(account, "cbc:Name")};
        }
        // Card and mandate are overwritten by each later means that has one; the last wins.
        if (Node card = tree_.node(means, "cac:CardAccount")) {
            invoice.payment_means.card_number = tree_.text(card, "cbc:PrimaryAccountNumberID");
            invoice.payment_means.card_holder = tree_.text(card, "cbc:HolderName");
            // The card network is read and dropped so it is not reported as unread.
            tree_.text(card, "cbc:NetworkID");
        }
        if (Node mandate = tree_.node(means, "cac:PaymentMandate")) {
            invoice.payment_means.mandate_reference = tree_.text(mandate, "cbc:ID");
            invoice.payment_means.debited_account = tree_.text(mandate, "cac:PayerFinancialAccount/cbc:ID");
        }
    }
    take_accounts(invoice, accounts);
    QStringList terms;
    for (Node note : tree_.nodes(root_, "cac:PaymentTerms/cbc:Note")) {
        terms << tree_.text(note, ".");
    }
    // Several term notes become one text, one note per line.
    take_payment_terms(invoice, terms.join(u'\n'), unheld);
}

AllowanceCharge UblDocument::read_allowance_charge(Node node, bool document_level)
{
    AllowanceCharge allowance_charge;
    // Only the exact text "true" makes a charge; "false", other text or a missing indicator gives
    // an allowance.
    allowance_charge.is_charge = tree_.text(node, "cbc:ChargeIndicator") == u"true";
    allowance_charge.reason_code = tree_.text(node, "cbc:AllowanceChargeReasonCode");
    allowance_charge.reason = tree_.text(node, "cbc:AllowanceChargeReason");
    // Percentage and base stay optional; only the amount defaults to zero.
    allowance_charge.percentage = tree_.amount(node, "cbc:MultiplierFactorNumeric");
    allowance_charge.amount = or_zero(tree_.amount(node, "cbc:Amount"));
    allowance_charge.base_amount = tree_.amount(node, "cbc:BaseAmount");
    // Line-level allowances and charges carry no tax category here, so category and rate are read
    // only at document level.
    if (document_level) {
        allowance_charge.vat_category = tree_.text(node, "cac:TaxCategory/cbc:ID");
        allowance_charge.vat_rate = or_zero(tree_.amount(node, "cac:TaxCategory/cbc:Percent"));
        tree_.text(node, "cac:TaxCategory/cac:TaxScheme/cbc:ID");
    }
    return allowance_charge;
}

void UblDocument::read_tax(ReceivedInvoice& received)
{
    Invoice& invoice = received.invoice;
    // A second TaxTotal states the VAT in the tax currency (BT-111), without breakdown.
    for (Node total : tree_.nodes(root_, "cac:TaxTotal")) {
        const QString currency = tree_.attribute(total, "cbc:TaxAmount", "currencyID");
        // A total with a breakdown, in the document currency or without currency is the main VAT
        // total; with several such totals the last total wins and all their subtotals are
        // appended.
        if (!tree_.nodes(total, "cac:TaxSubtotal").isEmpty() || currency == invoice.currency || currency.isEmpty()) {
            received.stated.vat_total = {"BT-110", QStringLiteral("TaxTotal/TaxAmount"), tree_.amount(total, "cbc:TaxAmount")};
            for (Node subtotal : tree_.nodes(total, "cac:TaxSubtotal")) {
                VatGroup group;
                group.basis = or_zero(tree_.amount(subtotal, "cbc:TaxableAmount"));
                group.tax = or_zero(tree_.amount(subtotal, "cbc:TaxAmount"));
                group.category = tree_.text(subtotal, "cac:TaxCategory/cbc:ID");
                group.rate = or_zero(tree_.amount(subtotal, "cac:TaxCategory/cbc:Percent"));
                group.exemption_code = tree_.text(subtotal, "cac:TaxCategory/cbc:TaxExemptionReasonCode");
                group.exemption_reason = tree_.text(subtotal, "cac:TaxCategory/cbc:TaxExemptionReason");
                tree_.text(subtotal, "cac:TaxCategory/cac:TaxScheme/cbc:ID");
                received.stated.breakdown << group;
            }
        } else if (currency == invoice.tax_currency && !invoice.tax_total_in_tax_currency) {
            invoice.tax_total_in_tax_currency = tree_.amount(total, "cbc:TaxAmount");
        } else {
            received.unheld << QStringLiteral("Umsatzsteuer in %1: %2 (BT-111, TaxTotal/TaxAmount)")
                                   .arg(currency, tree_.text(total, "cbc:TaxAmount"));
        }
    }
    received.stated.breakdown_element = QStringLiteral("TaxTotal/TaxSubtotal");
    // Zero when no main VAT total was found.
    invoice.vat_amount = or_zero(received.stated.vat_total.value);
}

void UblDocument::read_totals(ReceivedInvoice& received)
{
    Node totals = tree_.node(root_, "cac:LegalMonetaryTotal");
    StatedTotals& stated = received.stated;
    // The element label is set even when the amount is missing, so a later message can name where
    // it should have been; e.g. "PayableAmount" is looked up as "cbc:PayableAmount".
    const auto take = [&](StatedAmount& amount, const char* element) {
        amount.element = QStringLiteral("LegalMonetaryTotal/") + QString::fromUtf8(element);
        const QByteArray path = QByteArray("cbc:") + element;
        amount.value = tree_.amount(totals, path.constData());
    };
    take(stated.line_total, "LineExtensionAmount");
    take(stated.tax_basis, "TaxExclusiveAmount");
    take(stated.grand_total, "TaxInclusiveAmount");
    take(stated.allowance_total, "AllowanceTotalAmount");
    take(stated.charge_total, "ChargeTotalAmount");
    take(stated.prepaid, "PrepaidAmount");
    take(stated.rounding, "PayableRoundingAmount");
    take(stated.due_payable, "PayableAmount");
    // Called after every stated amount has been taken, as it receives the whole result.
    take_stated_totals(received);
}

LineItem UblDocument::read_line(Node line)
{
    const QString position = tree_.text(line, "cbc:ID");
    // Credit notes state the line quantity in another element; its unitCode is read from the same
    // path.
    const char* quantity_path = credit_ ? "cbc:CreditedQuantity" : "cbc:InvoicedQuantity";
    Node item = tree_.node(line, "cac:Item");
    // Missing quantity, price, line amount or rate become zero; the unit stays as the file's code.
    LineItem read(position, or_zero(tree_.amount(line, quantity_path)), tree_.attribute(line, quantity_path, "unitCode"),
                  tree_.text(item, "cac:SellersItemIdentification/cbc:ID"), QString(),
                  or_zero(tree_.amount(line, "cac:Price/cbc:PriceAmount")),
                  or_zero(tree_.amount(line, "cbc:LineExtensionAmount")),
                  or_zero(tree_.amount(item, "cac:ClassifiedTaxCategory/cbc:Percent")));
    read.note = tree_.text(line, "cbc:Note");
    read.accounting_reference = tree_.text(line, "cbc:AccountingCost");
    read.order_line_reference = tree_.text(line, "cac:OrderLineReference/cbc:LineID");
    read.object_id = {tree_.text(line, "cac:DocumentReference/cbc:ID"),
                      tree_.attribute(line, "cac:DocumentReference/cbc:ID", "schemeID")};
    // The document reference type is read and dropped so it is not reported as unread.
    tree_.text(line, "cac:DocumentReference/cbc:DocumentTypeCode");
    read.vat_category = tree_.text(item, "cac:ClassifiedTaxCategory/cbc:ID");
    tree_.text(item, "cac:ClassifiedTaxCategory/cac:TaxScheme/cbc:ID");
    read_period(tree_.node(line, "cac:InvoicePeriod"), read.period_start, read.period_end);
    for (Node node : tree_.nodes(line, "cac:AllowanceCharge")) {
        read.allowances_charges << read_allowance_charge(node, false);
    }
    // Reads the item after the line's own fields, into the same LineItem.
    read_item(item, read);
    read.base_quantity = tree_.amount(line, "cac:Price/cbc:BaseQuantity");
    read.base_quantity_unit = tree_.attribute(line, "cac:Price/cbc:BaseQuantity", "unitCode");
    // A price allowance yields a discount and the gross price it is taken from; its indicator is
    // read and dropped.
    if (Node discount = tree_.node(line, "cac:Price/cac:AllowanceCharge")) {
        tree_.text(discount, "cbc:ChargeIndicator");
        read.price_discount = tree_.amount(discount, "cbc:Amount");
        read.gross_price = tree_.amount(discount, "cbc:BaseAmount");
    }
    return read;
}

void UblDocument::read_item(Node item, LineItem& line)
{
    // Name and description are handed over together, to be merged by take_line_description.
    take_line_description(line, tree_.text(item, "cbc:Name"), tree_.text(item, "cbc:Description"));
    line.buyer_item_id = tree_.text(item, "cac:BuyersItemIdentification/cbc:ID");
    line.standard_item_id = {tree_.text(item, "cac:StandardItemIdentification/cbc:ID"),
                             tree_.attribute(item, "cac:StandardItemIdentification/cbc:ID", "schemeID")};
    line.origin_country = tree_.text(item, "cac:OriginCountry/cbc:IdentificationCode");
    // One classification per code, keeping its list id and list version.
    for (Node code : tree_.nodes(item, "cac:CommodityClassification/cbc:ItemClassificationCode")) {
        line.classifications << ItemClassification{tree_.text(code, "."), tree_.attribute(code, ".", "listID"),
                                                   tree_.attribute(code, ".", "listVersionID")};
    }
    for (Node property : tree_.nodes(item, "cac:AdditionalItemProperty")) {
        line.attributes << ItemAttribute{tree_.text(property, "cbc:Name"), tree_.text(property, "cbc:Value")};
    }
}

}  // namespace

ReceivedInvoice UblReader::read(XmlTree& tree)
{
    // Any other root name is read with the invoice element names.
    const bool credit = tree.root_name() == u"CreditNote";
    ReceivedInvoice received = UblDocument(tree, credit).read();
    // Elements the walk did not touch join the unheld list after the document's own messages.
    received.unheld << tree.unread();
    // Repeated messages collapse to one, e.g. two further PaymentMeans with the same other code
    // give a single entry.
    received.unheld.removeDuplicates();
    return received;
}

}  // namespace tabulon
