/*
 * Compares an invoice as it was written with the invoice read back from its UBL or CII file, field
 * by field, and returns one message per field whose two sides differ. Before each comparison the
 * written side is brought to what the file can state: blank fields get the fallback the read side
 * is expected to carry, fields the syntax has no place for are dropped, and identifiers and e-mail
 * addresses are arranged as the file puts them. Differences turns both sides into strings and
 * records each mismatch. Lines and allowances are paired by index after their counts are compared,
 * and totals and the VAT breakdown are computed from each invoice by the same functions.
 */
#include "read_back.h"

#include "invoice_parser/payment_code.h"
#include "invoice_parser/unit_code.h"
#include "invoice_parser/vat_breakdown.h"
#include "invoice_parser/vat_category.h"

#include <algorithm>

namespace tabulon::test {

namespace {

// Collects the mismatches; each typed method reduces both values to strings in the same way and
// hands them to text, so equality always means equal renderings.
class Differences
{
public:
    // Exact string comparison, so two empty values match but an empty value and a blank one do
    // not; the message names the field, the written value and the read value.
    void text(const QString& field, const QString& written, const QString& read)
    {
        if (written != read) {
            found << QStringLiteral("%1: geschrieben „%2“, gelesen „%3“").arg(field, written, read);
        }
    }
    // Both sides are rounded to two places, half to even, before comparing, so a written 19.5 and
    // a read 19.50 both become 19.50 and count as equal.
    void amount(const QString& field, const Decimal& written, const Decimal& read)
    {
        text(field, written.quantize(2, Rounding::HalfEven).to_string(), read.quantize(2, Rounding::HalfEven).to_string());
    }
    // Unlike amount this does not round, so a quantity of 1.125 and one of 1.13 are reported as
    // different; both sides are normalized before rendering.
    void number(const QString& field, const Decimal& written, const Decimal& read)
    {
        text(field, written.normalized().to_string(), read.normalized().to_string());
    }
    // A missing date renders as an empty string, so missing on both sides matches and missing on
    // one side only is reported.
    void date(const QString& field, const OptionalDate& written, const OptionalDate& read)
    {
        text(field, written ? written->toString(Qt::ISODate) : QString(), read ? read->toString(Qt::ISODate) : QString());
    }
    // An absent value renders as empty, so an absent value and a present zero are reported as
    // different.
    void optional_number(const QString& field, const std::optional<Decimal>& written, const std::optional<Decimal>& read)
    {
        text(field, written ? written->normalized().to_string() : QString(), read ? read->normalized().to_string() : QString());
    }
    // The id and its scheme are joined with a bar, so a differing scheme alone is reported under
    // the same field.
    void id(const QString& field, const SchemedId& written, const SchemedId& read)
    {
        text(field, written.id + u'|' + written.scheme, read.id + u'|' + read.scheme);
    }
    // Messages in the order the comparisons ran; read_back_differences returns this list, and an
    // empty list means the read-back matched.
    QStringList found;
};

// Only whitespace counts as blank; text that is not blank is returned untrimmed, so "  " becomes
// the fallback while " Berlin " stays as it is.
QString or_fallback(const QString& text, const char* fallback)
{
    return text.trimmed().isEmpty() ? QString::fromUtf8(fallback) : text;
}

// The electronic address as the files state it: the contact e-mail stands there under scheme EM
// when the party has no address of its own, and an address under EM is read as the contact
// e-mail where there is none; the CII has no other place for the buyer's e-mail.
void settle_electronic_address(Party& written, WrittenAs syntax, bool seller)
{
    // With no address, the scheme is cleared as well and the e-mail is left untouched.
    if (written.electronic_address.trimmed().isEmpty()) {
        written.electronic_address.clear();
        written.electronic_address_scheme.clear();
        return;
    }
    // For a CII buyer the e-mail is dropped first, so the buyer's e-mail can only come back
    // through the electronic address below.
    if (syntax == WrittenAs::Cii && !seller) {
        written.email.clear();
    }
    // A blank scheme is expected back as EM, which the next step then treats as an e-mail.
    if (written.electronic_address_scheme.trimmed().isEmpty()) {
        written.electronic_address_scheme = QStringLiteral("EM");
    }
    if (written.electronic_address_scheme == u"EM"
        && (written.email.isEmpty() || written.email == written.electronic_address)) {
        written.email = written.electronic_address;
        written.electronic_address.clear();
        written.electronic_address_scheme.clear();
    }
}

// The seller's identifiers in the order the file states them: UBL puts the seller's own first,
// the CII those without a scheme before the global ones.
QList<SchemedId> seller_identifiers(const Party& written, WrittenAs syntax)
{
    // In the CII path the single identifier and id fields are not taken into the list; only the
    // identifiers list is reordered.
    QList<SchemedId> identifiers;
    if (syntax == WrittenAs::Ubl) {
        // A blank own identifier falls back to the plain id, with no scheme; if both are blank, no
        // leading entry is added.
        const bool own = !written.identifier.trimmed().isEmpty();
        if (const SchemedId first{own ? written.identifier : written.id, own ? written.identifier_scheme : QString()};
            !first.id.trimmed().isEmpty()) {
            identifiers << first;
        }
        // The remaining identifiers follow in their stored order.
        return identifiers << written.identifiers;
    }
    // Two passes keep the stored order within each group: the first takes identifiers with a blank
    // scheme, the second those with a scheme, so [A|0088, B|, C|] becomes B, C, A.
    for (const bool global : {false, true}) {
        for (const SchemedId& identifier : written.identifiers) {
            if (identifier.scheme.trimmed().isEmpty() != global) {
                identifiers << identifier;
            }
        }
    }
    return identifiers;
}

// One id|scheme line per identifier, so a difference in order is reported as well as one in
// content.
QString joined(const QList<SchemedId>& ids)
{
    QStringList texts;
    for (const SchemedId& id : ids) {
        texts << id.id + u'|' + id.scheme;
    }
    return texts.join(u'\n');
}

// A place (deliver-to, tax representative): the address as written where the file states one,
// with the country's fallback.
void compare_place(Differences& d, const QString& role, Party written, const Party& read, bool address)
{
    // Without an address only the name is expected back; the country is cleared explicitly so the
    // comparison expects it empty, not a default.
    if (!address) {
        Party name_only;
        name_only.name = written.name;
        name_only.country.clear();
        written = name_only;
    }
    d.text(role + QStringLiteral(".name"), written.name, read.name);
    d.text(role + QStringLiteral(".street"), written.street, read.street);
    d.text(role + QStringLiteral(".address_line2"), written.address_line2, read.address_line2);
    d.text(role + QStringLiteral(".address_line3"), written.address_line3, read.address_line3);
    d.text(role + QStringLiteral(".subdivision"), written.subdivision, read.subdivision);
    d.text(role + QStringLiteral(".postcode"), written.postcode, read.postcode);
    d.text(role + QStringLiteral(".city"), written.city, read.city);
    // A blank country is expected back as DE only when the place has an address.
    d.text(role + QStringLiteral(".country"), address ? or_fallback(written.country, "DE") : QString(), read.country);
}

// The party is taken by value, so every adjustment below changes only this copy and never the
// caller's invoice; settle_electronic_address must run first because it may move the address into
// the e-mail that is compared later.
void compare_party(Differences& d, const QString& role, Party written, const Party& read, WrittenAs syntax, bool seller,
                   bool with_vat_ids)
{
    settle_electronic_address(written, syntax, seller);
    // The seller is compared only through the rebuilt identifiers list, so the single identifier
    // fields are emptied to avoid counting the same value twice.
    if (seller) {
        written.identifiers = seller_identifiers(written, syntax);
        written.id.clear();
        written.identifier.clear();
        written.identifier_scheme.clear();
    } else if (syntax == WrittenAs::Cii) {
        written.legal_info.clear();  // the CII states legal information for the seller only
    }
    // A trading name equal to the name is expected to be absent after reading.
    if (written.trading_name == written.name) {
        written.trading_name.clear();
    }
    if (!with_vat_ids) {
        written.tax_id.clear();  // an invoice not subject to VAT names no VAT identifiers
    }
    // A buyer identifier without a scheme is expected back as the plain id. This runs before the
    // UBL step below, which then sees an empty scheme and keeps that id.
    if (!seller && !written.identifier.isEmpty() && written.identifier_scheme.isEmpty()) {
        written.id = written.identifier;
        written.identifier.clear();
    }
    if (syntax == WrittenAs::Ubl && !written.identifier_scheme.isEmpty()) {
        written.id.clear();  // UBL gives the party one identifier
    }
    // For a CII buyer no phone number is expected back.
    if (syntax == WrittenAs::Cii && !seller) {
        written.phone.clear();
    }
    // Blank name, postcode, city and country are expected back as these fallbacks; the other
    // fields must match as written.
    d.text(role + QStringLiteral(".name"), or_fallback(written.name, "Unbekannt"), read.name);
    d.text(role + QStringLiteral(".street"), written.street, read.street);
    d.text(role + QStringLiteral(".postcode"), or_fallback(written.postcode, "00000"), read.postcode);
    d.text(role + QStringLiteral(".city"), or_fallback(written.city, "Unbekannt"), read.city);
    d.text(role + QStringLiteral(".country"), or_fallback(written.country, "DE"), read.country);
    d.text(role + QStringLiteral(".tax_id"), written.tax_id, read.tax_id);
    d.text(role + QStringLiteral(".tax_number"), written.tax_number, read.tax_number);
    d.text(role + QStringLiteral(".company_id"), written.company_id, read.company_id);
    d.text(role + QStringLiteral(".id"), written.id, read.id);
    d.text(role + QStringLiteral(".identifier"), written.identifier, read.identifier);
    d.text(role + QStringLiteral(".identifier_scheme"), written.identifier_scheme, read.identifier_scheme);
    d.text(role + QStringLiteral(".contact"), written.contact, read.contact);
    d.text(role + QStringLiteral(".email"), written.email, read.email);
    d.text(role + QStringLiteral(".phone"), written.phone, read.phone);
    d.text(role + QStringLiteral(".trading_name"), written.trading_name, read.trading_name);
    d.text(role + QStringLiteral(".address_line2"), written.address_line2, read.address_line2);
    d.text(role + QStringLiteral(".address_line3"), written.address_line3, read.address_line3);
    d.text(role + QStringLiteral(".subdivision"), written.subdivision, read.subdivision);
    d.text(role + QStringLiteral(".company_id_scheme"), written.company_id_scheme, read.company_id_scheme);
    d.text(role + QStringLiteral(".legal_info"), written.legal_info, read.legal_info);
    // Address and scheme are compared as one value, so after settling, an address moved into the
    // e-mail is expected as a lone bar on both sides.
    d.text(role + QStringLiteral(".electronic_address"), written.electronic_address + u'|' + written.electronic_address_scheme,
           read.electronic_address + u'|' + read.electronic_address_scheme);
    d.text(role + QStringLiteral(".identifiers"), joined(written.identifiers), joined(read.identifiers));
}

// Whether the file has a payment means to carry its text and, in UBL, the remittance information:
// a credit transfer without an account has none, unless a credit note's due date stands there.
bool payment_means_written(const Invoice& invoice, WrittenAs syntax)
{
    // Any means other than a credit transfer, or a credit transfer with at least one account, is
    // always written.
    if (!is_credit_transfer(invoice.payment_means.code) || !payment_accounts(invoice).isEmpty()) {
        return true;
    }
    // Otherwise only a UBL credit note (type 381) with a due date still has a payment means: a
    // credit transfer without accounts in CII, or in an invoice with code 380, yields false.
    return syntax == WrittenAs::Ubl && invoice.type_code == u"381" && invoice.due_date;
}

// One line per document with its fields joined; the MIME code only counts when a file name is set,
// and the content is compared as Base64 text. Order matters.
QString supporting_documents_of(const Invoice& invoice)
{
    QStringList documents;
    for (const SupportingDocument& document : invoice.supporting_documents) {
        const bool file = !document.filename.isEmpty();
        documents << QStringList{document.id, document.description, document.uri, document.filename,
                                 file ? document.mime_code : QString(), QString::fromLatin1(document.content.toBase64())}
                         .join(u'|');
    }
    return documents.join(u'\n');
}

// The item details of a line: fallbacks for schemes and lists, the price base in the line's
// unit unless it names its own, a gross price's discount as UBL states it (zero when none).
void compare_line_details(Differences& d, const QString& place, const LineItem& w, const LineItem& r, WrittenAs syntax)
{
    d.text(place + QStringLiteral(".note"), w.note, r.note);
    d.text(place + QStringLiteral(".order_line_reference"), w.order_line_reference, r.order_line_reference);
    d.id(place + QStringLiteral(".object_id"), w.object_id, r.object_id);
    d.text(place + QStringLiteral(".accounting_reference"), w.accounting_reference, r.accounting_reference);
    d.text(place + QStringLiteral(".item_description"), w.item_description, r.item_description);
    d.text(place + QStringLiteral(".buyer_item_id"), w.buyer_item_id, r.buyer_item_id);
    // Without an id nothing is expected, whatever scheme was set; with an id, a blank scheme is
    // expected back as 0160.
    d.id(place + QStringLiteral(".standard_item_id"),
         w.standard_item_id.id.isEmpty() ? SchemedId() : SchemedId{w.standard_item_id.id, or_fallback(w.standard_item_id.scheme, "0160")},
         r.standard_item_id);
    QStringList written_classes, read_classes;
    for (const ItemClassification& c : w.classifications) {
        // The fallback applies to the written side only, so a read classification with an empty
        // list id is reported.
        written_classes << QStringList{c.code, or_fallback(c.list_id, "ZZZ"), c.list_version}.join(u'|');
    }
    for (const ItemClassification& c : r.classifications) {
        read_classes << QStringList{c.code, c.list_id, c.list_version}.join(u'|');
    }
    d.text(place + QStringLiteral(".classifications"), written_classes.join(u'\n'), read_classes.join(u'\n'));
    d.text(place + QStringLiteral(".origin_country"), w.origin_country, r.origin_country);
    QStringList written_attributes, read_attributes;
    for (const ItemAttribute& a : w.attributes) {
        written_attributes << a.name + u'=' + a.value;
    }
    for (const ItemAttribute& a : r.attributes) {
        read_attributes << a.name + u'=' + a.value;
    }
    d.text(place + QStringLiteral(".attributes"), written_attributes.join(u'\n'), read_attributes.join(u'\n'));
    d.optional_number(place + QStringLiteral(".gross_price"), w.gross_price, r.gross_price);
    // Example: a gross price of 10 with no discount is expected back with a discount of 0 in UBL
    // and with no discount at all in CII; without a gross price, no discount is expected.
    const bool discount_stated = w.gross_price && (w.price_discount || syntax == WrittenAs::Ubl);
    d.optional_number(place + QStringLiteral(".price_discount"),
                      discount_stated ? std::optional<Decimal>(w.price_discount.value_or(Decimal(0))) : std::nullopt,
                      r.price_discount);
    d.optional_number(place + QStringLiteral(".base_quantity"), w.base_quantity, r.base_quantity);
    // The base unit is expected only with a base quantity; it falls back to the line's unit before
    // the unit code fallback applies.
    d.text(place + QStringLiteral(".base_quantity_unit"),
           w.base_quantity ? unit_code_or_fallback(w.base_quantity_unit.isEmpty() ? w.unit : w.base_quantity_unit) : QString(),
           r.base_quantity_unit);
}

void compare_allowance_charge(Differences& d, const QString& place, const AllowanceCharge& written,
                              const AllowanceCharge& read)
{
    // Rendered as 0 or 1, so an allowance read back as a charge is reported.
    d.text(place + QStringLiteral(".is_charge"), QString::number(written.is_charge), QString::number(read.is_charge));
    d.amount(place + QStringLiteral(".amount"), written.amount, read.amount);
    // A missing base amount or percentage counts as zero, so absent and zero match; the percentage
    // is rounded to two places like an amount.
    d.amount(place + QStringLiteral(".base_amount"), written.base_amount.value_or(Decimal(0)), read.base_amount.value_or(Decimal(0)));
    d.amount(place + QStringLiteral(".percentage"), written.percentage.value_or(Decimal(0)), read.percentage.value_or(Decimal(0)));
    d.text(place + QStringLiteral(".reason"), written.reason, read.reason);
    d.text(place + QStringLiteral(".reason_code"), written.reason_code, read.reason_code);
}

QStringList accounts_of(const Invoice& invoice)
{
    QStringList accounts;
    // Accounts count only for a credit transfer; for any other means both sides yield an empty
    // list here.
    if (!is_credit_transfer(invoice.payment_means.code)) {
        return accounts;
    }
    // The loop takes a copy, so removing the spaces does not change the invoice; DE12 3456 and
    // DE123456 then compare equal.
    for (PaymentAccount account : payment_accounts(invoice)) {
        account.iban.remove(u' ');
        accounts << QStringList{account.iban, account.bic, account.holder}.join(u'|');
    }
    return accounts;
}

}  // namespace

QStringList read_back_differences(const Invoice& written, const Invoice& read, WrittenAs syntax)
{
    Differences d;
    d.text(QStringLiteral("invoice_number"), written.invoice_number, read.invoice_number);
    // A blank type code is expected back as 380.
    d.text(QStringLiteral("type_code"), or_fallback(written.type_code, "380"), read.type_code);
    d.text(QStringLiteral("preceding_invoice_number"), written.preceding_invoice_number, read.preceding_invoice_number);
    d.date(QStringLiteral("preceding_invoice_date"), written.preceding_invoice_date, read.preceding_invoice_date);
    d.date(QStringLiteral("invoice_date"), written.invoice_date, read.invoice_date);
    d.date(QStringLiteral("delivery_date"), written.delivery_date, read.delivery_date);
    d.date(QStringLiteral("due_date"), written.due_date, read.due_date);
    d.text(QStringLiteral("order_reference"), written.order_reference, read.order_reference);
    d.text(QStringLiteral("leitweg_id"), written.leitweg_id, read.leitweg_id);
    d.text(QStringLiteral("contract_reference"), written.contract_reference, read.contract_reference);
    d.text(QStringLiteral("project_reference"), written.project_reference, read.project_reference);
    d.text(QStringLiteral("buyer_accounting_reference"), written.buyer_accounting_reference, read.buyer_accounting_reference);
    d.date(QStringLiteral("period_start"), written.period_start, read.period_start);
    d.date(QStringLiteral("period_end"), written.period_end, read.period_end);
    d.text(QStringLiteral("sales_order_reference"), written.sales_order_reference, read.sales_order_reference);
    d.text(QStringLiteral("tender_reference"), written.tender_reference, read.tender_reference);
    d.text(QStringLiteral("receiving_advice_reference"), written.receiving_advice_reference, read.receiving_advice_reference);
    d.text(QStringLiteral("despatch_advice_reference"), written.despatch_advice_reference, read.despatch_advice_reference);
    d.id(QStringLiteral("invoiced_object"), written.invoiced_object, read.invoiced_object);
    d.date(QStringLiteral("tax_point_date"), written.tax_point_date, read.tax_point_date);
    // The files state the code only where the date is missing.
    d.text(QStringLiteral("tax_point_code"), written.tax_point_date ? QString() : written.tax_point_code, read.tax_point_code);
    // A tax currency is expected only when set and different from the document currency, whose
    // blank value counts as EUR; a tax currency of EUR with no currency set is therefore not
    // expected back, nor is its total.
    const bool tax_currency = !written.tax_currency.isEmpty() && written.tax_currency != or_fallback(written.currency, "EUR");
    d.text(QStringLiteral("tax_currency"), tax_currency ? written.tax_currency : QString(), read.tax_currency);
    d.optional_number(QStringLiteral("tax_total_in_tax_currency"),
                      tax_currency ? written.tax_total_in_tax_currency : std::nullopt, read.tax_total_in_tax_currency);
    const Party& deliver_to = written.deliver_to;
    // The deliver-to party is treated as a place with an address when any of street, city or
    // postcode is not blank; otherwise only its name is compared.
    const bool deliver_place = !deliver_to.street.trimmed().isEmpty() || !deliver_to.city.trimmed().isEmpty()
                               || !deliver_to.postcode.trimmed().isEmpty();
    compare_place(d, QStringLiteral("deliver_to"), deliver_to, read.deliver_to, deliver_place);
    // The location identifier is compared on its own, whether or not the place has an address.
    d.id(QStringLiteral("deliver_to.location"), {deliver_to.identifier, deliver_to.identifier_scheme},
         {read.deliver_to.identifier, read.deliver_to.identifier_scheme});
    // Without a name, no representative is expected at all, so an empty Party is passed and its
    // tax id is expected empty.
    const bool representative = !written.tax_representative.name.trimmed().isEmpty();
    compare_place(d, QStringLiteral("tax_representative"), representative ? written.tax_representative : Party(),
                  read.tax_representative, representative);
    d.text(QStringLiteral("tax_representative.tax_id"), representative ? written.tax_representative.tax_id : QString(),
           read.tax_representative.tax_id);
    d.text(QStringLiteral("supporting_documents"), supporting_documents_of(written), supporting_documents_of(read));
    // Notes are compared as subject|text lines in order.
    QStringList written_notes, read_notes;
    for (const DocumentNote& note : written.notes) {
        written_notes << note.subject_code + u'|' + note.text;
    }
    for (const DocumentNote& note : read.notes) {
        read_notes << note.subject_code + u'|' + note.text;
    }
    d.text(QStringLiteral("notes"), written_notes.join(u'\n'), read_notes.join(u'\n'));
    d.text(QStringLiteral("payment_terms"), written.payment_terms, read.payment_terms);
    // Days, normalized percentage and base amount (zero when absent, two places) form one value;
    // no cash discount renders as empty.
    d.text(QStringLiteral("cash_discount"), written.cash_discount ? QStringLiteral("%1 %2 %3").arg(written.cash_discount->days).arg(written.cash_discount->percentage.normalized().to_string(), written.cash_discount->base_amount.value_or(Decimal(0)).quantize(2).to_string()) : QString(),
           read.cash_discount ? QStringLiteral("%1 %2 %3").arg(read.cash_discount->days).arg(read.cash_discount->percentage.normalized().to_string(), read.cash_discount->base_amount.value_or(Decimal(0)).quantize(2).to_string()) : QString());
    d.text(QStringLiteral("currency"), or_fallback(written.currency, "EUR"), read.currency);
    // The decision is taken from the written invoice's VAT groups and applies to both parties: a
    // single group of category O drops both parties' VAT ids.
    const QList<VatGroup> groups = vat_groups(written);
    const bool with_vat_ids =
        std::none_of(groups.begin(), groups.end(), [](const VatGroup& group) { return group.category == u"O"; });
    compare_party(d, QStringLiteral("seller"), written.seller, read.seller, syntax, true, with_vat_ids);
    compare_party(d, QStringLiteral("buyer"), written.buyer, read.buyer, syntax, false, with_vat_ids);
    d.text(QStringLiteral("accounts"), accounts_of(written).join(u'\n'), accounts_of(read).join(u'\n'));
    const PaymentMeans& wp = written.payment_means;
    const PaymentMeans& rp = read.payment_means;
    d.text(QStringLiteral("payment_means.code"), wp.code, rp.code);
    // Mandate, creditor id and debited account are expected only for a direct debit, card data
    // only for a card payment; the creditor id is expected trimmed.
    const bool debit = is_direct_debit(wp.code);
    const bool card = is_card_payment(wp.code);
    d.text(QStringLiteral("payment_means.mandate_reference"), debit ? wp.mandate_reference : QString(), rp.mandate_reference);
    d.text(QStringLiteral("payment_means.creditor_id"), debit ? wp.creditor_id.trimmed() : QString(), rp.creditor_id);
    d.text(QStringLiteral("payment_means.debited_account"), debit ? wp.debited_account : QString(), rp.debited_account);
    d.text(QStringLiteral("payment_means.card_number"), card ? wp.card_number : QString(), rp.card_number);
    d.text(QStringLiteral("payment_means.card_holder"), card ? wp.card_holder : QString(), rp.card_holder);
    const bool means = payment_means_written(written, syntax);
    d.text(QStringLiteral("payment_means.text"), means ? wp.text : QString(), rp.text);
    // Remittance information is always expected back from CII, but from UBL only when the payment
    // means is written.
    d.text(QStringLiteral("payment_means.remittance_information"),
           means || syntax == WrittenAs::Cii ? wp.remittance_information : QString(), rp.remittance_information);
    d.text(QStringLiteral("payee.name"), written.payee.name, read.payee.name);
    d.text(QStringLiteral("payee.id"), written.payee.id, read.payee.id);
    d.text(QStringLiteral("payee.id_scheme"), written.payee.id_scheme, read.payee.id_scheme);
    d.text(QStringLiteral("payee.company_id"), written.payee.company_id, read.payee.company_id);

    // The counts are compared first, then lines are paired by index up to the shorter count, so an
    // extra line is reported only through the count.
    d.text(QStringLiteral("lines"), QString::number(written.line_items.size()), QString::number(read.line_items.size()));
    for (qsizetype i = 0; i < std::min(written.line_items.size(), read.line_items.size()); ++i) {
        const LineItem& w = written.line_items.at(i);
        const LineItem& r = read.line_items.at(i);
        // Places are numbered from 1.
        const QString place = QStringLiteral("line %1").arg(i + 1);
        d.text(place + QStringLiteral(".position"), w.position, r.position);
        d.number(place + QStringLiteral(".quantity"), w.quantity, r.quantity);
        d.text(place + QStringLiteral(".unit"), unit_code_or_fallback(w.unit), r.unit);
        // The article id is expected back trimmed.
        d.text(place + QStringLiteral(".article_id"), w.article_id.trimmed(), r.article_id);
        d.text(place + QStringLiteral(".description"), w.description, r.description);
        d.number(place + QStringLiteral(".unit_price"), w.unit_price, r.unit_price);
        d.amount(place + QStringLiteral(".line_total"), w.line_total, r.line_total);
        // The category is computed by category_of for each invoice rather than read from the line.
        const QString category = category_of(written, w);
        d.text(place + QStringLiteral(".vat_category"), category, category_of(read, r));
        // A category without a rate is expected back with a rate of zero.
        d.amount(place + QStringLiteral(".vat_rate"), has_no_rate(category) ? Decimal(0) : w.vat_rate, r.vat_rate);
        d.date(place + QStringLiteral(".period_start"), w.period_start, r.period_start);
        d.date(place + QStringLiteral(".period_end"), w.period_end, r.period_end);
        compare_line_details(d, place, w, r, syntax);
        d.text(place + QStringLiteral(".allowances_charges"), QString::number(w.allowances_charges.size()),
               QString::number(r.allowances_charges.size()));
        // Line allowances are paired by index like lines, after their count is compared.
        for (qsizetype k = 0; k < std::min(w.allowances_charges.size(), r.allowances_charges.size()); ++k) {
            compare_allowance_charge(d, place + QStringLiteral(" allowance %1").arg(k + 1), w.allowances_charges.at(k),
                                     r.allowances_charges.at(k));
        }
    }
    d.text(QStringLiteral("allowances_charges"), QString::number(written.allowances_charges.size()),
           QString::number(read.allowances_charges.size()));
    // Document-level allowances are paired the same way and also compare the VAT category computed
    // for each.
    for (qsizetype k = 0; k < std::min(written.allowances_charges.size(), read.allowances_charges.size()); ++k) {
        const QString place = QStringLiteral("allowance %1").arg(k + 1);
        compare_allowance_charge(d, place, written.allowances_charges.at(k), read.allowances_charges.at(k));
        d.text(place + QStringLiteral(".vat_category"), category_of(written, written.allowances_charges.at(k)),
               category_of(read, read.allowances_charges.at(k)));
    }
    // Totals are computed for each invoice by monetary_totals and compared to two places.
    const MonetaryTotals w = monetary_totals(written);
    const MonetaryTotals r = monetary_totals(read);
    d.amount(QStringLiteral("line_total"), w.line_total, r.line_total);
    d.amount(QStringLiteral("allowance_total"), w.allowance_total, r.allowance_total);
    d.amount(QStringLiteral("charge_total"), w.charge_total, r.charge_total);
    d.amount(QStringLiteral("vat_total"), w.vat_total, r.vat_total);
    d.amount(QStringLiteral("grand_total"), w.grand_total, r.grand_total);
    d.amount(QStringLiteral("prepaid"), w.prepaid, r.prepaid);
    d.amount(QStringLiteral("rounding"), w.rounding, r.rounding);
    d.amount(QStringLiteral("due_payable"), w.due_payable, r.due_payable);
    QStringList written_groups, read_groups;
    // One line per group with rate, basis and tax at two places plus exemption reason and code;
    // group order matters.
    for (const VatGroup& group : vat_breakdown(written)) {
        written_groups << QStringList{group.category, group.rate.quantize(2).to_string(), group.basis.quantize(2).to_string(),
                                      group.tax.quantize(2).to_string(), group.exemption_reason, group.exemption_code}.join(u'|');
    }
    for (const VatGroup& group : vat_breakdown(read)) {
        read_groups << QStringList{group.category, group.rate.quantize(2).to_string(), group.basis.quantize(2).to_string(),
                                   group.tax.quantize(2).to_string(), group.exemption_reason, group.exemption_code}.join(u'|');
    }
    d.text(QStringLiteral("vat_breakdown"), written_groups.join(u'\n'), read_groups.join(u'\n'));
    return d.found;
}

}  // namespace tabulon::test
