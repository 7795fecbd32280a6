/*
 * Helpers that the UBL and CII readers call to move a value they have read into the Invoice model
 * or into a ReceivedInvoice's notes. Most map one value or list onto model fields. add_group_lines
 * and settle_invoice_category work on the whole ReceivedInvoice and read the stated VAT breakdown,
 * so they need stated.breakdown and the line items filled before they run.
 */
#include "einvoice_reader/received_fields.h"

#include "einvoice_reader/payment_terms_text.h"
#include "invoice_parser/placeholders.h"
#include "invoice_parser/vat_category.h"

#include <QRegularExpression>

namespace tabulon {

DocumentNote note_with_subject(const QString& text)
{
    // DotMatchesEverythingOption lets the text after the code span line breaks. Example:
    // "#ADU#Lieferung\nTeil 2" gives subject ADU and text "Lieferung\nTeil 2"; a lowercase or
    // two-letter code does not match, and the note keeps its whole text with no subject.
    static const QRegularExpression coded(QStringLiteral(R"(^#([A-Z]{3})#(.*)$)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = coded.match(text);
    if (match.hasMatch()) {
        return {match.captured(2), match.captured(1)};
    }
    return {text, QString()};
}

QString buyer_reference_as_leitweg_id(const QString& buyer_reference, const QString& order_reference)
{
    // Returns empty for the writers' placeholder and for a copy of the order reference; an empty
    // buyer reference also comes back empty.
    if (buyer_reference == QLatin1String(PLACEHOLDER_BUYER_REFERENCE) || buyer_reference == order_reference) {
        return {};
    }
    return buyer_reference;
}

QString attachment_name(const QString& id, const QString& file, const QString& description)
{
    QStringList details;
    // The file name and description are kept only when present and different from the id. Example:
    // id A1, file a.pdf and no description give "A1 (a.pdf)"; a file name equal to the id gives
    // just "A1".
    for (const QString& detail : {file, description}) {
        if (!detail.isEmpty() && detail != id) {
            details << detail;
        }
    }
    return details.isEmpty() ? id : QStringLiteral("%1 (%2)").arg(id, details.join(QStringLiteral(", ")));
}

void take_supporting_document(ReceivedInvoice& received, SupportingDocument document, const QString& base64)
{
    // The document is taken by value and completed here before it is appended to the invoice, and
    // its name is added to the attachment list.
    document.content = QByteArray::fromBase64(base64.toLatin1());
    received.attachments << attachment_name(document.id, document.filename, document.description);
    received.invoice.supporting_documents << document;
}

void take_endpoint(Party& party, const QString& endpoint, const QString& scheme)
{
    // Empty values, the placeholders and an EM address equal to the existing contact e-mail leave
    // the party unchanged.
    if (endpoint.isEmpty() || endpoint == QLatin1String(PLACEHOLDER_EMAIL)
        || endpoint == QLatin1String(SELLER_PLACEHOLDER_EMAIL) || (scheme == u"EM" && endpoint == party.email)) {
        return;
    }
    // The CII has no place for the buyer's contact e-mail but this one.
    if (scheme == u"EM" && party.email.isEmpty()) {
        // The EM address then fills the contact e-mail, and the electronic address stays unset.
        party.email = endpoint;
        return;
    }
    // Any other scheme, or an EM address when a different contact e-mail is already set, becomes
    // the electronic address with its scheme.
    party.electronic_address = endpoint;
    party.electronic_address_scheme = scheme;
}

QString tax_point_code_from_cii(const QString& code)
{
    // Only 5, 29 and 72 are mapped, to 3, 35 and 432; any other code, including an empty one, is
    // returned unchanged.
    if (code == u"5") {
        return QStringLiteral("3");
    }
    if (code == u"29") {
        return QStringLiteral("35");
    }
    if (code == u"72") {
        return QStringLiteral("432");
    }
    return code;
}

void take_accounts(Invoice& invoice, const QList<PaymentAccount>& accounts)
{
    // Works on a copy of the list; a holder is cleared only when it equals the trimmed seller name
    // exactly.
    QList<PaymentAccount> kept = accounts;
    for (PaymentAccount& account : kept) {
        if (account.holder == invoice.seller.name.trimmed()) {
            account.holder.clear();
        }
    }
    // With no accounts, the invoice's IBAN, BIC and holder stay as they were.
    if (kept.isEmpty()) {
        return;
    }
    const PaymentAccount first = kept.takeFirst();
    invoice.iban = first.iban;
    invoice.bic = first.bic;
    invoice.account_holder = first.holder;
    invoice.further_accounts = kept;
}

void take_payment_terms(Invoice& invoice, const QString& text, QStringList& unheld)
{
    // The due date is passed to the parser; the parsed terms and cash discount replace the
    // invoice's, and each further discount line becomes one unheld note.
    const PaymentTermsText terms = read_payment_terms(text, invoice.due_date);
    invoice.payment_terms = terms.terms;
    invoice.cash_discount = terms.cash_discount;
    for (const QString& line : terms.further_discounts) {
        unheld << QStringLiteral("weiteres Skonto „%1“ (BT-20)").arg(line);
    }
}

void take_stated_totals(ReceivedInvoice& received)
{
    Invoice& invoice = received.invoice;
    const StatedTotals& stated = received.stated;
    const Decimal zero(0);
    // An absent stated amount becomes zero; only these four model fields are set here.
    invoice.net_total = stated.line_total.value.value_or(zero);
    invoice.gross_total = stated.grand_total.value.value_or(zero);
    invoice.prepaid_amount = stated.prepaid.value.value_or(zero);
    invoice.rounding_amount = stated.rounding.value.value_or(zero);
}

void take_line_description(LineItem& line, const QString& name, const QString& description)
{
    // The UBL writer cuts the line's text to this many characters for the item name.
    constexpr qsizetype CUT_NAME_LENGTH = 100;
    line.description = name;
    if (description.isEmpty() || description == name) {
        return;
    }
    // A name of at least 100 characters that the description starts with is taken as cut, so the
    // description replaces it. Example: a 100-character name and a 140-character description
    // beginning with it give the 140 characters as the line text and no item description. An empty
    // name also takes the description.
    if (name.isEmpty() || (name.size() >= CUT_NAME_LENGTH && description.startsWith(name))) {
        line.description = description;
        return;
    }
    // Otherwise name and description are kept apart, the description as the item's.
    line.item_description = description;
}

void add_group_lines(ReceivedInvoice& received)
{
    Invoice& invoice = received.invoice;
    // Positions are numbered from 1 in the breakdown's order.
    int position = 0;
    for (const VatGroup& group : received.stated.breakdown) {
        Decimal net = group.basis;
        for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
            if (allowance_charge.vat_category == group.category && allowance_charge.vat_rate == group.rate) {
                // Adding allowances back and taking charges off, for entries of the same category
                // and exact rate, turns the group's basis into the net before document allowances
                // and charges. Example: basis 90 with a 10 allowance gives a line of 100.
                net += allowance_charge.is_charge ? -allowance_charge.amount : allowance_charge.amount;
            }
        }
        // The rate is written with a comma for the point, for example 7.5 gives "Leistungen zu 7,5
        // %".
        const QString text = has_no_rate(group.category)
                                 ? QStringLiteral("Leistungen der Kategorie %1").arg(group.category)
                                 : QStringLiteral("Leistungen zu %1 %").arg(group.rate.normalized().to_string().replace(u'.', u','));
        // One unit (C62), with the net amount as both unit price and line total, at the group's
        // rate.
        LineItem line(++position, Decimal(1), QStringLiteral("C62"), QString(), text, net, net, group.rate);
        line.vat_category = group.category;
        invoice.line_items << line;
    }
    // A non-zero position means the breakdown had groups; the note names the profile, and the
    // summary-line branch is skipped.
    if (position > 0) {
        received.unheld << QStringLiteral("Die Rechnung hat keine Positionen (Profil %1); sie sind je Steuersatz "
                                          "zusammengefasst dargestellt.")
                               .arg(received.profile);
        return;
    }
    // Not even a breakdown (MINIMUM): one line over the net total, at the rate its sums give.
    invoice.lines_mapped = false;
    const Decimal basis = monetary_totals(invoice).tax_basis;
    // A zero basis gives rate 0 instead of a division by zero. Example: VAT 19.00 over a basis of
    // 100.00 gives 19.00.
    invoice.vat_rate = basis.is_zero() ? Decimal(0) : (invoice.vat_amount * Decimal(100) / basis).quantize(2, Rounding::HalfUp);
    received.unheld << QStringLiteral("Die Rechnung nennt weder Positionen noch Steuersätze (Profil %1); die Seite zeigt "
                                      "eine Summenzeile, der Steuersatz %2 % ist aus Steuerbetrag und Nettosumme "
                                      "errechnet.")
                           .arg(received.profile, invoice.vat_rate.to_string().replace(u'.', u','));
}

void settle_invoice_category(ReceivedInvoice& received)
{
    Invoice& invoice = received.invoice;
    const QList<VatGroup>& groups = received.stated.breakdown;
    // The first stated group decides; without a breakdown the first line's category and rate are
    // used, and with neither the invoice keeps its own.
    if (!groups.isEmpty()) {
        invoice.vat_category = groups.first().category;
        invoice.vat_rate = groups.first().rate;
    } else if (!invoice.line_items.isEmpty()) {
        invoice.vat_category = invoice.line_items.first().vat_category;
        invoice.vat_rate = invoice.line_items.first().vat_rate;
    }
    for (const VatGroup& group : groups) {
        // Groups with neither an exemption reason nor a code add nothing.
        if (group.exemption_reason.isEmpty() && group.exemption_code.isEmpty()) {
            continue;
        }
        // A group of the invoice's own category sets the invoice's exemption fields, and a later
        // such group overwrites them; groups of other categories are kept per category.
        if (group.category == invoice.vat_category) {
            invoice.vat_exemption_reason = group.exemption_reason;
            invoice.vat_exemption_code = group.exemption_code;
        } else {
            invoice.vat_exemptions.insert(group.category, {group.exemption_reason, group.exemption_code});
        }
    }
}

}  // namespace tabulon
