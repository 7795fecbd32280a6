/*
 * Reads an invoice in CII syntax, held in an XmlTree, into a ReceivedInvoice. CiiDocument::read
 * walks the header, the header agreement, the delivery, the settlement and the line items, and
 * each read_ method writes into the invoice it is given. Stated totals and the VAT breakdown go to
 * received.stated, apart from the invoice fields. Whatever the model cannot hold is added to
 * received.unheld as German text naming the element. Order matters: the delivery is compared with
 * the buyer from the agreement, and the totals sort TaxTotalAmount by the currencies read in the
 * settlement.
 */
#include "einvoice_reader/cii_reader.h"

#include "einvoice_reader/received_fields.h"
#include "einvoice_reader/xml_tree.h"

namespace tabulon {

namespace {

using Node = XmlTree::Node;

// The one format for every CII date string here: year, month and day as digits, with no
// separators.
const QString DATE = QStringLiteral("yyyyMMdd");

// A missing amount becomes 0, so afterwards an absent element and an explicit zero look alike.
// Fields that must tell the two apart, such as percentage, base_amount, gross_price and
// base_quantity, keep the optional from tree_.amount instead.
Decimal or_zero(const std::optional<Decimal>& value)
{
    return value.value_or(Decimal(0));
}

// Reads one document and holds only a reference to the tree, so the tree must outlive it. No
// invoice state is kept in members; each method writes into the ReceivedInvoice or Invoice passed
// to it.
class CiiDocument
{
public:
    explicit CiiDocument(XmlTree& tree) : tree_(tree), root_(tree.root()) {}

    ReceivedInvoice read();

private:
    void read_header(ReceivedInvoice& received);
    void read_agreement(ReceivedInvoice& received, Node agreement);
    Party read_party(Node node, bool seller = false);
    void read_address(Node address, Party& party);
    void read_party_ids(Node node, Party& party, bool seller);
    void read_product(Node product, LineItem& line);
    void read_delivery(ReceivedInvoice& received, Node delivery);
    void read_settlement(ReceivedInvoice& received, Node settlement);
    void read_payment_means(Invoice& invoice, Node settlement, QStringList& unheld);
    void read_totals(ReceivedInvoice& received, Node settlement);
    AllowanceCharge read_allowance_charge(Node node, bool document_level);
    LineItem read_line(Node line);
    void read_period(Node context, OptionalDate& start, OptionalDate& end);
    // Every CII date-time string goes through here with DATE; the tax point date, whose path ends
    // in udt:DateString, calls tree_.date itself with the same format.
    OptionalDate date(Node context, const char* path) { return tree_.date(context, path, DATE); }

    XmlTree& tree_;
    Node root_;
};

ReceivedInvoice CiiDocument::read()
{
    ReceivedInvoice received;
    received.syntax = QStringLiteral("CII");
    read_header(received);
    // A place the file does not name has no country either.
    received.invoice.deliver_to.country.clear();
    received.invoice.tax_representative.country.clear();
    // The three header parts are read in this order because read_delivery compares the ship-to
    // address with invoice.buyer, which read_agreement sets.
    Node transaction = tree_.node(root_, "rsm:SupplyChainTradeTransaction");
    read_agreement(received, tree_.node(transaction, "ram:ApplicableHeaderTradeAgreement"));
    read_delivery(received, tree_.node(transaction, "ram:ApplicableHeaderTradeDelivery"));
    read_settlement(received, tree_.node(transaction, "ram:ApplicableHeaderTradeSettlement"));
    Invoice& invoice = received.invoice;
    for (Node line : tree_.nodes(transaction, "ram:IncludedSupplyChainTradeLineItem")) {
        invoice.line_items << read_line(line);
    }
    invoice.lines_mapped = true;
    // Only a file without any line item is handed to add_group_lines; line items read from the
    // file are kept as they are.
    if (invoice.line_items.isEmpty()) {
        add_group_lines(received);
    }
    settle_invoice_category(received);
    return received;
}

void CiiDocument::read_header(ReceivedInvoice& received)
{
    Invoice& invoice = received.invoice;
    Node context = tree_.node(root_, "rsm:ExchangedDocumentContext");
    received.profile = tree_.text(context, "ram:GuidelineSpecifiedDocumentContextParameter/ram:ID");
    // The business process ID is read and its value dropped, which keeps it off the tree's list of
    // unread elements.
    tree_.text(context, "ram:BusinessProcessSpecifiedDocumentContextParameter/ram:ID");
    Node document = tree_.node(root_, "rsm:ExchangedDocument");
    invoice.invoice_number = tree_.text(document, "ram:ID");
    invoice.type_code = tree_.text(document, "ram:TypeCode");
    invoice.invoice_date = date(document, "ram:IssueDateTime/udt:DateTimeString");
    // Each note keeps its text and subject code together, in file order.
    for (Node note : tree_.nodes(document, "ram:IncludedNote")) {
        invoice.notes << DocumentNote{tree_.text(note, "ram:Content"), tree_.text(note, "ram:SubjectCode")};
    }
}

void CiiDocument::read_period(Node context, OptionalDate& start, OptionalDate& end)
{
    // Shared by the header and by every line, each passing its own settlement node.
    Node period = tree_.node(context, "ram:BillingSpecifiedPeriod");
    start = date(period, "ram:StartDateTime/udt:DateTimeString");
    end = date(period, "ram:EndDateTime/udt:DateTimeString");
}

void CiiDocument::read_agreement(ReceivedInvoice& received, Node agreement)
{
    Invoice& invoice = received.invoice;
    // The order reference is read first because buyer_reference_as_leitweg_id receives it together
    // with BuyerReference.
    invoice.order_reference = tree_.text(agreement, "ram:BuyerOrderReferencedDocument/ram:IssuerAssignedID");
    invoice.sales_order_reference = tree_.text(agreement, "ram:SellerOrderReferencedDocument/ram:IssuerAssignedID");
    invoice.leitweg_id = buyer_reference_as_leitweg_id(tree_.text(agreement, "ram:BuyerReference"), invoice.order_reference);
    invoice.seller = read_party(tree_.node(agreement, "ram:SellerTradeParty"), true);
    invoice.buyer = read_party(tree_.node(agreement, "ram:BuyerTradeParty"));
    if (Node representative = tree_.node(agreement, "ram:SellerTaxRepresentativeTradeParty")) {
        invoice.tax_representative = read_party(representative);
    }
    invoice.contract_reference = tree_.text(agreement, "ram:ContractReferencedDocument/ram:IssuerAssignedID");
    Node project = tree_.node(agreement, "ram:SpecifiedProcuringProject");
    invoice.project_reference = tree_.text(project, "ram:ID");
    // Our writer names every project "Projekt", for want of a name.
    if (const QString name = tree_.text(project, "ram:Name"); !name.isEmpty() && name != u"Projekt") {
        // Any other project name cannot be held by the model, so it is listed as unheld, naming
        // its element.
        received.unheld << QStringLiteral("Projektname „%1“ (SpecifiedProcuringProject/Name)").arg(name);
    }
    for (Node reference : tree_.nodes(agreement, "ram:AdditionalReferencedDocument")) {
        const QString id = tree_.text(reference, "ram:IssuerAssignedID");
        const QString type = tree_.text(reference, "ram:TypeCode");
        // Only the first reference with type code 50 becomes the tender reference, and only the
        // first with 130 becomes the invoiced object. A second one of either code, and every other
        // code, goes to take_supporting_document, with the attachment content passed beside the
        // empty byte array in the struct.
        if (type == u"50" && invoice.tender_reference.isEmpty()) {
            invoice.tender_reference = id;
            continue;
        }
        if (type == u"130" && invoice.invoiced_object.id.isEmpty()) {
            invoice.invoiced_object = {id, tree_.text(reference, "ram:ReferenceTypeCode")};
            continue;
        }
        take_supporting_document(received,
                                 {id, tree_.text(reference, "ram:Name"), tree_.text(reference, "ram:URIID"),
                                  tree_.attribute(reference, "ram:AttachmentBinaryObject", "filename"),
                                  tree_.attribute(reference, "ram:AttachmentBinaryObject", "mimeCode"), QByteArray()},
                                 tree_.text(reference, "ram:AttachmentBinaryObject"));
    }
}

// The seller's identifiers are a list. Any other party has its own number and one global
// identifier; further ones stay unread, so that they are listed.
void CiiDocument::read_party_ids(Node node, Party& party, bool seller)
{
    if (seller) {
        // The union yields ID and GlobalID elements in document order, each with its own schemeID,
        // so the seller keeps all of them.
        for (Node id : tree_.nodes(node, "ram:ID | ram:GlobalID")) {
            party.identifiers << SchemedId{tree_.text(id, "."), tree_.attribute(id, ".", "schemeID")};
        }
        return;
    }
    // For example, a buyer with two ram:ID elements gets the first as id; the second is never read
    // and so shows up in tree.unread().
    party.id = tree_.text(node, "ram:ID[1]");
    party.identifier = tree_.text(node, "ram:GlobalID[1]");
    party.identifier_scheme = tree_.attribute(node, "ram:GlobalID[1]", "schemeID");
}

Party CiiDocument::read_party(Node node, bool seller)
{
    Party party;
    // The country is cleared before the early return, so a seller or buyer missing from the file
    // comes back as a Party without a country.
    party.country.clear();
    if (!node) {
        return party;
    }
    read_party_ids(node, party, seller);
    party.name = tree_.text(node, "ram:Name");
    party.legal_info = tree_.text(node, "ram:Description");
    Node legal = tree_.node(node, "ram:SpecifiedLegalOrganization");
    party.company_id = tree_.text(legal, "ram:ID");
    party.company_id_scheme = tree_.attribute(legal, "ram:ID", "schemeID");
    // The trading name is kept only when it differs from the party name, so a file that repeats
    // the name there leaves trading_name empty.
    if (const QString trading = tree_.text(legal, "ram:TradingBusinessName"); trading != party.name) {
        party.trading_name = trading;
    }
    Node contact = tree_.node(node, "ram:DefinedTradeContact");
    party.contact = tree_.text(contact, "ram:PersonName");
    // PersonName wins; DepartmentName is used only when there is no person name.
    if (party.contact.isEmpty()) {
        party.contact = tree_.text(contact, "ram:DepartmentName");
    }
    // Our writer names the seller itself where the seller gave no contact person.
    if (party.contact == party.name) {
        party.contact.clear();
    }
    party.phone = tree_.text(contact, "ram:TelephoneUniversalCommunication/ram:CompleteNumber");
    party.email = tree_.text(contact, "ram:EmailURIUniversalCommunication/ram:URIID");
    read_address(tree_.node(node, "ram:PostalTradeAddress"), party);
    take_endpoint(party, tree_.text(node, "ram:URIUniversalCommunication/ram:URIID"),
                  tree_.attribute(node, "ram:URIUniversalCommunication/ram:URIID", "schemeID"));
    // A registration with schemeID VA goes to tax_id and any other one to tax_number; with two of
    // the same kind, the later overwrites the earlier.
    for (Node registration : tree_.nodes(node, "ram:SpecifiedTaxRegistration/ram:ID")) {
        const bool vat = tree_.attribute(registration, ".", "schemeID") == u"VA";
        (vat ? party.tax_id : party.tax_number) = tree_.text(registration, ".");
    }
    return party;
}

void CiiDocument::read_address(Node address, Party& party)
{
    // The address lines are taken as given; the country is empty when the file names none, because
    // read_party has cleared it.
    party.postcode = tree_.text(address, "ram:PostcodeCode");
    party.street = tree_.text(address, "ram:LineOne");
    party.address_line2 = tree_.text(address, "ram:LineTwo");
    party.address_line3 = tree_.text(address, "ram:LineThree");
    party.city = tree_.text(address, "ram:CityName");
    party.country = tree_.text(address, "ram:CountryID");
    party.subdivision = tree_.text(address, "ram:CountrySubDivisionName");
}

void CiiDocument::read_delivery(ReceivedInvoice& received, Node delivery)
{
    Invoice& invoice = received.invoice;
    invoice.delivery_date = date(delivery, "ram:ActualDeliverySupplyChainEvent/ram:OccurrenceDateTime/udt:DateTimeString");
    invoice.despatch_advice_reference = tree_.text(delivery, "ram:DespatchAdviceReferencedDocument/ram:IssuerAssignedID");
    invoice.receiving_advice_reference = tree_.text(delivery, "ram:ReceivingAdviceReferencedDocument/ram:IssuerAssignedID");
    Node ship_to = tree_.node(delivery, "ram:ShipToTradeParty");
    if (!ship_to) {
        return;
    }
    Party place = read_party(ship_to);
    // The location id without a scheme stands where a party's own number would.
    if (place.identifier.isEmpty()) {
        // For example, a ship-to with ram:ID 4711 and no GlobalID reads as id "4711" and
        // identifier ""; the swap leaves identifier "4711" and id empty.
        std::swap(place.identifier, place.id);
    }
    // Our writer names the buyer's address alone for an intra-community supply: no deliver-to place.
    const Party& buyer = invoice.buyer;
    // For example, a ship-to with the buyer's street, city, postcode and country, but no name and
    // no identifier, is dropped. deliver_to then stays as read() left it, without a country. A
    // name or an identifier on that place keeps it.
    const bool buyers_address = place.street == buyer.street && place.city == buyer.city
                                && place.postcode == buyer.postcode && place.country == buyer.country;
    if (!buyers_address || !place.name.isEmpty() || !place.identifier.isEmpty()) {
        invoice.deliver_to = place;
    }
}

void CiiDocument::read_payment_means(Invoice& invoice, Node settlement, QStringList& unheld)
{
    QList<PaymentAccount> accounts;
    bool first = true;
    // The first payment means sets the code and the information text. A later one is listed as
    // unheld only when its code differs, so a second account under the same code adds nothing
    // there.
    for (Node means : tree_.nodes(settlement, "ram:SpecifiedTradeSettlementPaymentMeans")) {
        const QString code = tree_.text(means, "ram:TypeCode");
        if (first) {
            invoice.payment_means.code = code;
            invoice.payment_means.text = tree_.text(means, "ram:Information");
        } else if (code != invoice.payment_means.code) {
            unheld << QStringLiteral("weiterer Zahlungsweg mit Code %1 (SpecifiedTradeSettlementPaymentMeans)").arg(code);
        }
        first = false;
        if (Node account = tree_.node(means, "ram:PayeePartyCreditorFinancialAccount")) {
            // IBANID is preferred; an account without one puts its ProprietaryID in the same
            // place.
            QString iban = tree_.text(account, "ram:IBANID");
            if (iban.isEmpty()) {
                iban = tree_.text(account, "ram:ProprietaryID");
            }
            // The BIC comes from the payment means node rather than from the account, and the
            // third field stays empty. Accounts from every payment means are collected.
            accounts << PaymentAccount{iban, tree_.text(means, "ram:PayeeSpecifiedCreditorFinancialInstitution/ram:BICID"),
                                       QString(), tree_.text(account, "ram:AccountName")};
        }
        // With several cards, or several debited IBANs, the last payment means that has one wins.
        if (Node card = tree_.node(means, "ram:ApplicableTradeSettlementFinancialCard")) {
            invoice.payment_means.card_number = tree_.text(card, "ram:ID");
            invoice.payment_means.card_holder = tree_.text(card, "ram:CardholderName");
        }
        if (const QString debited = tree_.text(means, "ram:PayerPartyDebtorFinancialAccount/ram:IBANID"); !debited.isEmpty()) {
            invoice.payment_means.debited_account = debited;
        }
    }
    // All collected accounts go to take_accounts at once, after the loop has seen every payment
    // means.
    take_accounts(invoice, accounts);
}

void CiiDocument::read_settlement(ReceivedInvoice& received, Node settlement)
{
    Invoice& invoice = received.invoice;
    invoice.payment_means.creditor_id = tree_.text(settlement, "ram:CreditorReferenceID");
    invoice.payment_means.remittance_information = tree_.text(settlement, "ram:PaymentReference");
    invoice.tax_currency = tree_.text(settlement, "ram:TaxCurrencyCode");
    invoice.currency = tree_.text(settlement, "ram:InvoiceCurrencyCode");
    if (Node payee = tree_.node(settlement, "ram:PayeeTradeParty")) {
        invoice.payee.id = tree_.text(payee, "ram:ID");
        // The payee's own ID wins. GlobalID and its scheme are read only when that ID is empty, so
        // id_scheme stays empty for a plain ID.
        if (invoice.payee.id.isEmpty()) {
            invoice.payee.id = tree_.text(payee, "ram:GlobalID");
            invoice.payee.id_scheme = tree_.attribute(payee, "ram:GlobalID", "schemeID");
        }
        invoice.payee.name = tree_.text(payee, "ram:Name");
        invoice.payee.company_id = tree_.text(payee, "ram:SpecifiedLegalOrganization/ram:ID");
    }
    read_payment_means(invoice, settlement, received.unheld);
    // Each ApplicableTradeTax becomes one VatGroup of the stated breakdown, with any missing
    // amount as 0.
    for (Node tax : tree_.nodes(settlement, "ram:ApplicableTradeTax")) {
        VatGroup group;
        group.tax = or_zero(tree_.amount(tax, "ram:CalculatedAmount"));
        group.basis = or_zero(tree_.amount(tax, "ram:BasisAmount"));
        group.category = tree_.text(tax, "ram:CategoryCode");
        group.rate = or_zero(tree_.amount(tax, "ram:RateApplicablePercent"));
        group.exemption_reason = tree_.text(tax, "ram:ExemptionReason");
        group.exemption_code = tree_.text(tax, "ram:ExemptionReasonCode");
        tree_.text(tax, "ram:TypeCode");
        // The first tax element that carries a tax point date sets it, and the same goes for the
        // due date type code; later elements never overwrite either.
        if (!invoice.tax_point_date) {
            invoice.tax_point_date = tree_.date(tax, "ram:TaxPointDate/udt:DateString", DATE);
        }
        if (invoice.tax_point_code.isEmpty()) {
            invoice.tax_point_code = tax_point_code_from_cii(tree_.text(tax, "ram:DueDateTypeCode"));
        }
        received.stated.breakdown << group;
    }
    received.stated.breakdown_element = QStringLiteral("ApplicableHeaderTradeSettlement/ApplicableTradeTax");
    read_period(settlement, invoice.period_start, invoice.period_end);
    // Document-level entries also read their own VAT category and rate.
    for (Node node : tree_.nodes(settlement, "ram:SpecifiedTradeAllowanceCharge")) {
        invoice.allowances_charges << read_allowance_charge(node, true);
    }
    // EXTENDED: a logistics charge is a document charge to the model.
    for (Node node : tree_.nodes(settlement, "ram:SpecifiedLogisticsServiceCharge")) {
        // A logistics charge has no charge indicator, so it is always a charge, with its
        // description as the reason.
        AllowanceCharge charge;
        charge.is_charge = true;
        charge.reason = tree_.text(node, "ram:Description");
        charge.amount = or_zero(tree_.amount(node, "ram:AppliedAmount"));
        charge.vat_category = tree_.text(node, "ram:AppliedTradeTax/ram:CategoryCode");
        charge.vat_rate = or_zero(tree_.amount(node, "ram:AppliedTradeTax/ram:RateApplicablePercent"));
        tree_.text(node, "ram:AppliedTradeTax/ram:TypeCode");
        invoice.allowances_charges << charge;
    }
    QStringList terms;
    std::optional<CashDiscount> structured_discount;
    // Across several payment terms, the first structured discount and the first due date are kept,
    // while the last mandate reference wins. Every non-empty description is collected.
    for (Node node : tree_.nodes(settlement, "ram:SpecifiedTradePaymentTerms")) {
        // EXTENDED states a Skonto in elements of its own.
        if (Node discount = tree_.node(node, "ram:ApplicableTradePaymentDiscountTerms"); discount && !structured_discount) {
            // The period and the percent fall back to 0, while BasisAmount stays optional, so an
            // absent basis is not read as 0.
            structured_discount = CashDiscount{or_zero(tree_.amount(discount, "ram:BasisPeriodMeasure")).to_int64(),
                                               or_zero(tree_.amount(discount, "ram:CalculationPercent")),
                                               tree_.amount(discount, "ram:BasisAmount")};
        }
        if (const QString description = tree_.text(node, "ram:Description"); !description.isEmpty()) {
            terms << description;
        }
        if (!invoice.due_date) {
            invoice.due_date = date(node, "ram:DueDateDateTime/udt:DateTimeString");
        }
        if (const QString mandate = tree_.text(node, "ram:DirectDebitMandateID"); !mandate.isEmpty()) {
            invoice.payment_means.mandate_reference = mandate;
        }
    }
    // The descriptions are joined with newlines before take_payment_terms reads them. The
    // structured discount is used only when that step leaves cash_discount unset.
    take_payment_terms(invoice, terms.join(u'\n'), received.unheld);
    if (!invoice.cash_discount) {
        invoice.cash_discount = structured_discount;
    }
    // read_totals needs invoice.currency and tax_currency, which are read above.
    read_totals(received, settlement);
    Node preceding = tree_.node(settlement, "ram:InvoiceReferencedDocument");
    invoice.preceding_invoice_number = tree_.text(preceding, "ram:IssuerAssignedID");
    invoice.preceding_invoice_date = date(preceding, "ram:FormattedIssueDateTime/qdt:DateTimeString");
    invoice.buyer_accounting_reference = tree_.text(settlement, "ram:ReceivableSpecifiedTradeAccountingAccount/ram:ID");
}

void CiiDocument::read_totals(ReceivedInvoice& received, Node settlement)
{
    Node sums = tree_.node(settlement, "ram:SpecifiedTradeSettlementHeaderMonetarySummation");
    StatedTotals& stated = received.stated;
    // For example, "LineTotalAmount" gives the element
    // "SpecifiedTradeSettlementHeaderMonetarySummation/LineTotalAmount" and the path
    // "ram:LineTotalAmount". The value stays optional, so an absent total is not mistaken for 0.
    const auto take = [&](StatedAmount& amount, const char* element) {
        amount.element = QStringLiteral("SpecifiedTradeSettlementHeaderMonetarySummation/") + QString::fromUtf8(element);
        const QByteArray path = QByteArray("ram:") + element;
        amount.value = tree_.amount(sums, path.constData());
    };
    take(stated.line_total, "LineTotalAmount");
    take(stated.charge_total, "ChargeTotalAmount");
    take(stated.allowance_total, "AllowanceTotalAmount");
    take(stated.tax_basis, "TaxBasisTotalAmount");
    take(stated.rounding, "RoundingAmount");
    take(stated.grand_total, "GrandTotalAmount");
    take(stated.prepaid, "TotalPrepaidAmount");
    take(stated.due_payable, "DuePayableAmount");
    // The VAT total in the invoice's currency; a second one in the tax currency is BT-111.
    const QString currency = received.invoice.currency;
    stated.vat_total.element = QStringLiteral("SpecifiedTradeSettlementHeaderMonetarySummation/TaxTotalAmount");
    // For example, with currency EUR and tax currency SEK: the first total in EUR, or without a
    // currencyID, is the VAT total, and the first in SEK is the tax total. Any further one, such
    // as a second EUR total, is listed as unheld with its text.
    for (Node total : tree_.nodes(sums, "ram:TaxTotalAmount")) {
        const QString of = tree_.attribute(total, ".", "currencyID");
        if (!stated.vat_total.value && (of.isEmpty() || of == currency)) {
            stated.vat_total.value = tree_.amount(total, ".");
        } else if (of == received.invoice.tax_currency && !received.invoice.tax_total_in_tax_currency) {
            received.invoice.tax_total_in_tax_currency = tree_.amount(total, ".");
        } else {
            received.unheld << QStringLiteral("Umsatzsteuer in %1: %2 (BT-111, TaxTotalAmount)").arg(of, tree_.text(total, "."));
        }
    }
    // The invoice gets 0 for a missing VAT total, while stated.vat_total keeps the absence.
    received.invoice.vat_amount = or_zero(stated.vat_total.value);
    // take_stated_totals runs only after every stated amount, including the VAT total, has been
    // filled in.
    take_stated_totals(received);
}

AllowanceCharge CiiDocument::read_allowance_charge(Node node, bool document_level)
{
    AllowanceCharge allowance_charge;
    // Only the exact text "true" makes a charge; "false", a missing indicator or any other text
    // gives an allowance.
    allowance_charge.is_charge = tree_.text(node, "ram:ChargeIndicator/udt:Indicator") == u"true";
    allowance_charge.percentage = tree_.amount(node, "ram:CalculationPercent");
    allowance_charge.base_amount = tree_.amount(node, "ram:BasisAmount");
    allowance_charge.amount = or_zero(tree_.amount(node, "ram:ActualAmount"));
    allowance_charge.reason_code = tree_.text(node, "ram:ReasonCode");
    allowance_charge.reason = tree_.text(node, "ram:Reason");
    // Only document-level entries carry their own category tax; a line's entries leave
    // vat_category and vat_rate unset.
    if (document_level) {
        allowance_charge.vat_category = tree_.text(node, "ram:CategoryTradeTax/ram:CategoryCode");
        allowance_charge.vat_rate = or_zero(tree_.amount(node, "ram:CategoryTradeTax/ram:RateApplicablePercent"));
        tree_.text(node, "ram:CategoryTradeTax/ram:TypeCode");
    }
    return allowance_charge;
}

LineItem CiiDocument::read_line(Node line)
{
    Node document = tree_.node(line, "ram:AssociatedDocumentLineDocument");
    const QString position = tree_.text(document, "ram:LineID");
    Node product = tree_.node(line, "ram:SpecifiedTradeProduct");
    Node agreement = tree_.node(line, "ram:SpecifiedLineTradeAgreement");
    Node delivery = tree_.node(line, "ram:SpecifiedLineTradeDelivery");
    Node settlement = tree_.node(line, "ram:SpecifiedLineTradeSettlement");
    Node tax = tree_.node(settlement, "ram:ApplicableTradeTax");
    // The constructor takes the position, quantity, unit code, seller's item ID, an empty field,
    // net price, line total and VAT rate, with missing amounts as 0.
    LineItem read(position, or_zero(tree_.amount(delivery, "ram:BilledQuantity")),
                  tree_.attribute(delivery, "ram:BilledQuantity", "unitCode"), tree_.text(product, "ram:SellerAssignedID"),
                  QString(), or_zero(tree_.amount(agreement, "ram:NetPriceProductTradePrice/ram:ChargeAmount")),
                  or_zero(tree_.amount(settlement, "ram:SpecifiedTradeSettlementLineMonetarySummation/ram:LineTotalAmount")),
                  or_zero(tree_.amount(tax, "ram:RateApplicablePercent")));
    read.note = tree_.text(document, "ram:IncludedNote/ram:Content");
    read.vat_category = tree_.text(tax, "ram:CategoryCode");
    tree_.text(tax, "ram:TypeCode");
    read_period(settlement, read.period_start, read.period_end);
    for (Node node : tree_.nodes(settlement, "ram:SpecifiedTradeAllowanceCharge")) {
        read.allowances_charges << read_allowance_charge(node, false);
    }
    Node object = tree_.node(settlement, "ram:AdditionalReferencedDocument");
    read.object_id = {tree_.text(object, "ram:IssuerAssignedID"), tree_.text(object, "ram:ReferenceTypeCode")};
    tree_.text(object, "ram:TypeCode");
    read.accounting_reference = tree_.text(settlement, "ram:ReceivableSpecifiedTradeAccountingAccount/ram:ID");
    read.order_line_reference = tree_.text(agreement, "ram:BuyerOrderReferencedDocument/ram:LineID");
    read_product(product, read);
    // The base quantity comes from the net price; the gross price's base quantity is used only
    // when the net price has none.
    const char* basis = "ram:NetPriceProductTradePrice/ram:BasisQuantity";
    if (!tree_.node(agreement, basis)) {
        basis = "ram:GrossPriceProductTradePrice/ram:BasisQuantity";
    }
    read.base_quantity = tree_.amount(agreement, basis);
    read.base_quantity_unit = tree_.attribute(agreement, basis, "unitCode");
    // The gross price and its discount are read only when a gross price element exists, and
    // otherwise stay unset. The indicator is read and dropped.
    if (Node gross = tree_.node(agreement, "ram:GrossPriceProductTradePrice")) {
        read.gross_price = tree_.amount(gross, "ram:ChargeAmount");
        read.price_discount = tree_.amount(gross, "ram:AppliedTradeAllowanceCharge/ram:ActualAmount");
        tree_.text(gross, "ram:AppliedTradeAllowanceCharge/ram:ChargeIndicator/udt:Indicator");
    }
    return read;
}

void CiiDocument::read_product(Node product, LineItem& line)
{
    take_line_description(line, tree_.text(product, "ram:Name"), tree_.text(product, "ram:Description"));
    line.buyer_item_id = tree_.text(product, "ram:BuyerAssignedID");
    line.standard_item_id = {tree_.text(product, "ram:GlobalID"), tree_.attribute(product, "ram:GlobalID", "schemeID")};
    line.origin_country = tree_.text(product, "ram:OriginTradeCountry/ram:ID");
    // Each class code keeps its list ID and list version, in file order.
    for (Node code : tree_.nodes(product, "ram:DesignatedProductClassification/ram:ClassCode")) {
        line.classifications << ItemClassification{tree_.text(code, "."), tree_.attribute(code, ".", "listID"),
                                                   tree_.attribute(code, ".", "listVersionID")};
    }
    for (Node characteristic : tree_.nodes(product, "ram:ApplicableProductCharacteristic")) {
        line.attributes << ItemAttribute{tree_.text(characteristic, "ram:Description"), tree_.text(characteristic, "ram:Value")};
    }
}

}  // namespace

ReceivedInvoice CiiReader::read(XmlTree& tree)
{
    ReceivedInvoice received = CiiDocument(tree).read();
    // The tree's unread elements are added only after CiiDocument has finished, so every read
    // counts. removeDuplicates keeps the first of any equal entries.
    received.unheld << tree.unread();
    received.unheld.removeDuplicates();
    return received;
}

}  // namespace tabulon
