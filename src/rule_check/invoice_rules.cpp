/*
 * Defines the invoice-level checks for the document, its parties, its document type, notes and
 * payment, and gathers them with the category, amount and further-term rules into a table of 34
 * rule functions. invoice_rules returns this table as a span. Each rule reads context.invoice and
 * appends RuleFinding entries, each with a German message naming the cell, column or setting to
 * correct and one or more rule ids. Several rules first ask xrechnung_holds or writes whether an
 * XRechnung, or a file in UBL or CII syntax, is produced, and stay silent otherwise. Rules share
 * no state, and a failing rule never stops the others.
 */
#include "rule_check/invoice_rules.h"

#include "excel_reader/mapping_form.h"
#include "invoice_parser/amount_text.h"
#include "invoice_parser/payment_code.h"
#include "invoice_parser/vat_breakdown.h"
#include "invoice_parser/vat_category.h"
#include "rule_check/amount_rules.h"
#include "rule_check/category_rules.h"
#include "rule_check/identifier_checks.h"
#include "rule_check/further_term_rules.h"
#include "rule_check/rule_text.h"

#include <QRegularExpression>

#include <array>

namespace tabulon {

namespace {

using Findings = QList<RuleFinding>;

// What the generators write as the amount due: after document allowances and charges, less
// what was prepaid, plus rounding.
Decimal amount_due(const Invoice& invoice)
{
    // Rounded to cents, so payment_due compares the same amount the generators write; zero or less
    // means nothing is owed.
    return cents(monetary_totals(invoice).due_payable);
}

// The files carry no VAT identifiers when something is not subject to VAT.
bool vat_ids_written(const Invoice& invoice)
{
    // A single group with category O is enough to suppress VAT ids. An invoice without groups
    // counts as writing them.
    for (const VatGroup& group : vat_groups(invoice)) {
        if (group.category == u"O") {
            return false;
        }
    }
    return true;
}

// --- document and parties ---------------------------------------------------------------

void invoice_number(const RuleContext& context, Findings& findings)
{
    if (blank(context.invoice.invoice_number)) {
        findings << RuleFinding{QStringLiteral("Rechnungsnummer fehlt (in der eRechnung stünde „UNBEKANNT“) – %1 füllen")
                                    .arg(context.sources.field(u"invoice_number")),
                                {QStringLiteral("BR-02")}};
    }
}

void invoice_date(const RuleContext& context, Findings& findings)
{
    if (!context.invoice.invoice_date) {
        findings << RuleFinding{
            QStringLiteral("Rechnungsdatum fehlt (in der eRechnung stünde das heutige Datum) – %1 mit einem Datum füllen")
                .arg(context.sources.field(u"invoice_date")),
            {QStringLiteral("BR-03")}};
    }
}

void party_names(const RuleContext& context, Findings& findings)
{
    if (blank(context.invoice.seller.name)) {
        findings << RuleFinding{QStringLiteral("Firmenname des Verkäufers fehlt – unter %1 eintragen")
                                    .arg(FieldSources::setting(u"seller.name")),
                                {QStringLiteral("BR-06")}};
    }
    if (blank(context.invoice.buyer.name)) {
        findings << RuleFinding{
            QStringLiteral("Name des Kunden fehlt (in der eRechnung stünde „Unbekannt“) – %1 füllen")
                .arg(context.sources.field(u"buyer_name")),
            {QStringLiteral("BR-07")}};
    }
}

void seller_address(const RuleContext& context, Findings& findings)
{
    const Party& seller = context.invoice.seller;
    if (blank(seller.city)) {
        findings << RuleFinding{QStringLiteral("Ort des Verkäufers fehlt (in der eRechnung stünde „Unbekannt“) – unter %1 eintragen")
                                    .arg(FieldSources::setting(u"seller.city")),
                                {QStringLiteral("BR-DE-3")}};
    }
    if (blank(seller.postcode)) {
        findings << RuleFinding{QStringLiteral("Postleitzahl des Verkäufers fehlt (in der eRechnung stünde „00000“) – unter %1 eintragen")
                                    .arg(FieldSources::setting(u"seller.postcode")),
                                {QStringLiteral("BR-DE-4")}};
    }
}

void buyer_address(const RuleContext& context, Findings& findings)
{
    const Party& buyer = context.invoice.buyer;
    // When the mapping reads postcode and city from one combined cell, both findings point to that
    // cell instead of two separate fields.
    const bool combined = context.sources.is_mapped(u"buyer_postcode_city");
    const QString city_source = context.sources.field(combined ? u"buyer_postcode_city" : u"buyer_city");
    const QString postcode_source = context.sources.field(combined ? u"buyer_postcode_city" : u"buyer_postcode");
    if (blank(buyer.city)) {
        findings << RuleFinding{QStringLiteral("Ort des Kunden fehlt (in der eRechnung stünde „Unbekannt“) – %1 füllen")
                                    .arg(city_source),
                                {QStringLiteral("BR-DE-8")}};
    }
    if (blank(buyer.postcode)) {
        findings << RuleFinding{
            QStringLiteral("Postleitzahl des Kunden fehlt (in der eRechnung stünde „00000“) – %1 füllen%2")
                .arg(postcode_source, combined ? QStringLiteral(" (Postleitzahl vor dem Ort, z. B. „01067 Dresden“)")
                                               : QString()),
            {QStringLiteral("BR-DE-9")}};
    }
}

void country_codes(const RuleContext& context, Findings& findings)
{
    const Party& seller = context.invoice.seller;
    const Party& buyer = context.invoice.buyer;
    // The generators write "DE" for an empty code.
    if (!seller.country.isEmpty() && !is_country_code(seller.country)) {
        findings << RuleFinding{
            QStringLiteral("Ländercode des Verkäufers „%1“ ist kein zweistelliger Ländercode nach ISO 3166 (z. B. „DE“) – unter %2 korrigieren")
                .arg(seller.country, FieldSources::setting(u"seller.country_code")),
            {QStringLiteral("BR-CL-14")}};
    }
    if (!buyer.country.isEmpty() && !is_country_code(buyer.country)) {
        findings << RuleFinding{
            QStringLiteral("Ländercode des Kunden „%1“ ist kein zweistelliger Ländercode nach ISO 3166 (z. B. „DE“, „AT“) – %2 korrigieren")
                .arg(buyer.country, context.sources.field(u"buyer_country")),
            {QStringLiteral("BR-CL-14")}};
    }
}

// The UBL file carries the seller's contact only when one of its parts is set; the XRechnung
// rules then want all three. The CII file always names a contact person, so there only phone and
// e-mail can be missing.
void seller_contact(const RuleContext& context, Findings& findings)
{
    // The checks run only when an XRechnung is produced in at least one syntax; ubl and cii record
    // which ones.
    const bool ubl = xrechnung_holds(context, InvoiceSyntax::Ubl);
    const bool cii = xrechnung_holds(context, InvoiceSyntax::Cii);
    if (!ubl && !cii) {
        return;
    }
    const Party& seller = context.invoice.seller;
    QStringList missing;
    QStringList ids;
    // A missing contact name matters only for UBL, so with CII alone no more than two parts can be
    // missing.
    if (seller.contact.isEmpty() && ubl) {
        missing << FieldSources::setting(u"seller.contact_name");
        ids << QStringLiteral("BR-DE-5");
    }
    if (seller.phone.isEmpty()) {
        missing << FieldSources::setting(u"seller.contact_phone");
        ids << QStringLiteral("BR-DE-6");
    }
    if (seller.email.isEmpty()) {
        missing << FieldSources::setting(u"seller.contact_email");
        ids << QStringLiteral("BR-DE-7");
    }
    if (missing.isEmpty()) {
        return;
    }
    // All three missing is only possible when UBL is written. Then the ids are replaced: UBL alone
    // gives BR-DE-2, and UBL together with CII adds BR-DE-6 and BR-DE-7 for the CII file. For
    // example, CII alone with only the phone empty keeps the ids as BR-DE-6.
    if (missing.size() == 3) {
        ids = cii ? QStringList{QStringLiteral("BR-DE-2"), QStringLiteral("BR-DE-6"), QStringLiteral("BR-DE-7")}
                  : QStringList{QStringLiteral("BR-DE-2")};
    }
    // All missing parts are reported together in one finding, listing their settings separated by
    // commas.
    findings << RuleFinding{QStringLiteral("Ansprechpartner des Verkäufers unvollständig – für die XRechnung Name, "
                                           "Telefon und E-Mail eintragen: %1")
                                .arg(missing.join(QStringLiteral(", "))),
                            ids};
}

void contact_forms(const RuleContext& context, Findings& findings)
{
    const Party& seller = context.invoice.seller;
    // Only the count of digits matters. "+49" has two and is reported, while "0351 123" passes.
    // The e-mail checks below apply whatever file is written.
    if (xrechnung_holds(context) && !seller.phone.isEmpty()) {
        qsizetype digits = 0;
        for (const QChar character : seller.phone) {
            digits += character.isDigit() ? 1 : 0;
        }
        if (digits < 3) {
            findings << RuleFinding{QStringLiteral("Telefonnummer des Verkäufers „%1“ hat weniger als drei Ziffern – unter %2 korrigieren")
                                        .arg(seller.phone, FieldSources::setting(u"seller.contact_phone")),
                                    {QStringLiteral("BR-DE-27")}};
        }
    }
    if (!seller.email.isEmpty() && !is_valid_email(seller.email)) {
        findings << RuleFinding{QStringLiteral("E-Mail-Adresse des Verkäufers „%1“ ist keine gültige Adresse – unter %2 korrigieren")
                                    .arg(seller.email, FieldSources::setting(u"seller.contact_email")),
                                {QStringLiteral("BR-DE-28")}};
    }
    const Party& buyer = context.invoice.buyer;
    if (!buyer.email.isEmpty() && !is_valid_email(buyer.email)) {
        findings << RuleFinding{QStringLiteral("E-Mail-Adresse des Kunden „%1“ ist keine gültige Adresse – %2 korrigieren")
                                    .arg(buyer.email, context.sources.field(u"buyer_email")),
                                {QStringLiteral("BT-49")}};
    }
}

void leitweg_id(const RuleContext& context, Findings& findings)
{
    const QString& id = context.invoice.leitweg_id;
    // An empty Leitweg-ID is not checked here.
    if (!id.isEmpty() && !is_valid_leitweg_id(id)) {
        findings << RuleFinding{
            QStringLiteral("Leitweg-ID „%1“ ist keine gültige Leitweg-ID (Form „Grobadresse-Feinadresse-Prüfziffer“, "
                           "z. B. „991-33333TEST-33“, Prüfziffer nach Mod 97) – %2 prüfen")
                .arg(id, context.sources.field(u"leitweg_id")),
            {QStringLiteral("BR-DE-15")}};
    }
}

void vat_id_prefixes(const RuleContext& context, Findings& findings)
{
    const QString& seller_id = context.invoice.seller.tax_id;
    if (!seller_id.isEmpty() && !has_vat_id_prefix(seller_id)) {
        findings << RuleFinding{
            QStringLiteral("USt-IdNr. des Verkäufers „%1“ beginnt nicht mit einem Ländercode (z. B. „DE123456789“) – "
                           "unter %2 korrigieren; eine Steuernummer gehört nicht in dieses Feld")
                .arg(seller_id, FieldSources::setting(u"seller.tax_id")),
            {QStringLiteral("BR-CO-09")}};
    }
    const QString& buyer_id = context.invoice.buyer.tax_id;
    if (!buyer_id.isEmpty() && !has_vat_id_prefix(buyer_id)) {
        findings << RuleFinding{
            QStringLiteral("USt-IdNr. des Kunden „%1“ beginnt nicht mit einem Ländercode (z. B. „ATU12345678“) – %2 korrigieren")
                .arg(buyer_id, context.sources.field(u"buyer_tax_id")),
            {QStringLiteral("BR-CO-09")}};
    }
}

void seller_identifier(const RuleContext& context, Findings& findings)
{
    const Party& seller = context.invoice.seller;
    // A VAT id counts only when the files will actually carry it, that is when no category O group
    // exists.
    const bool vat_id = !seller.tax_id.isEmpty() && vat_ids_written(context.invoice);
    if (vat_id || !seller.company_id.isEmpty()) {
        return;
    }
    // Two messages: nothing given at all, or a VAT id that category O keeps out of the file. In
    // the second text %2 comes before %1; arg fills them by number, so both receive the right
    // setting.
    const QString text = seller.tax_id.isEmpty()
                             ? QStringLiteral("Weder USt-IdNr. noch Handelsregisternummer des Verkäufers angegeben – "
                                              "unter %1 oder %2 eintragen")
                             : QStringLiteral("Bei nicht steuerbaren Umsätzen (Steuerkategorie O) darf die eRechnung "
                                              "keine USt-IdNr. nennen, und eine Handelsregisternummer fehlt – unter %2 "
                                              "eintragen (%1 bleibt ungenutzt)");
    findings << RuleFinding{text.arg(FieldSources::setting(u"seller.tax_id"), FieldSources::setting(u"seller.company_id")),
                            {QStringLiteral("BR-CO-26")}};
}

// --- document type and the invoice referred to ---------------------------------------------

void document_type(const RuleContext& context, Findings& findings)
{
    static const QStringList allowed{QStringLiteral("326"), QStringLiteral("380"), QStringLiteral("381"),
                                     QStringLiteral("384"), QStringLiteral("389"), QStringLiteral("875"),
                                     QStringLiteral("876"), QStringLiteral("877")};
    const QString& code = context.invoice.type_code;
    // Empty codes and invoices without an XRechnung are not checked.
    if (!code.isEmpty() && !allowed.contains(code) && xrechnung_holds(context)) {
        findings << RuleFinding{QStringLiteral("Dokumentart „%1“ ist in der XRechnung nicht vorgesehen (erlaubt: %2) – "
                                               "%3 oder %4 korrigieren")
                                    .arg(code, allowed.join(QStringLiteral(", ")), context.sources.field(u"document_type"),
                                         FieldSources::mapping_key(u"document_type")),
                                {QStringLiteral("BR-DE-17")}};
    }
}

void preceding_invoice(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    // A given preceding invoice number satisfies both checks below.
    if (!blank(invoice.preceding_invoice_number)) {
        return;
    }
    // The two checks are independent, so a correction with only a date gives two findings.
    if (invoice.preceding_invoice_date) {
        findings << RuleFinding{QStringLiteral("Datum der vorausgehenden Rechnung ohne deren Nummer – ohne Nummer kann "
                                               "die eRechnung sie nicht nennen; %1 füllen")
                                    .arg(context.sources.field(u"preceding_invoice_number")),
                                {QStringLiteral("BR-55")}};
    }
    if (invoice.type_code == u"384" && xrechnung_holds(context)) {
        findings << RuleFinding{QStringLiteral("Rechnungskorrektur ohne die Nummer der korrigierten Rechnung – %1 füllen")
                                    .arg(context.sources.field(u"preceding_invoice_number")),
                                {QStringLiteral("BR-DE-26")}};
    }
}

// A credit note states what is credited as positive amounts; negative ones would credit the
// seller, the opposite of what the workbook means.
void credit_note_sign(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    const Decimal total = cents(monetary_totals(invoice).grand_total);
    // Only type 381 is checked. A total of exactly zero is not negative and passes.
    if (invoice.type_code != u"381" || !total.is_negative()) {
        return;
    }
    findings << RuleFinding{QStringLiteral("Gutschrift mit negativem Gesamtbetrag (%1) – in einer Gutschrift stehen die "
                                           "Beträge positiv; die Beträge in Excel positiv angeben oder als Rechnungsart "
                                           "„Rechnungskorrektur“ (384) schreiben (%2 oder %3)")
                                .arg(euro_text(total), context.sources.field(u"document_type"),
                                     FieldSources::mapping_key(u"document_type")),
                            {QStringLiteral("BT-3")}};
}

void invoicing_period(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    // Checked only when both ends are present. Equal dates pass because only end before start is
    // reported.
    if (invoice.period_start && invoice.period_end && *invoice.period_end < *invoice.period_start) {
        findings << RuleFinding{QStringLiteral("Leistungszeitraum endet (%1) vor seinem Beginn (%2) – %3 und %4 prüfen")
                                    .arg(invoice.period_end->toString(u"dd.MM.yyyy"),
                                         invoice.period_start->toString(u"dd.MM.yyyy"),
                                         context.sources.field(u"period_start"), context.sources.field(u"period_end")),
                                {QStringLiteral("BR-29")}};
    }
    for (const LineItem& line : invoice.line_items) {
        if (line.period_start && line.period_end && *line.period_end < *line.period_start) {
            findings << RuleFinding{QStringLiteral("Position %1: Leistungszeitraum endet (%2) vor seinem Beginn (%3) – %4 "
                                                   "und %5 prüfen")
                                        .arg(line.position, line.period_end->toString(u"dd.MM.yyyy"),
                                             line.period_start->toString(u"dd.MM.yyyy"),
                                             context.sources.column(u"period_start"),
                                             context.sources.column(u"period_end")),
                                    {QStringLiteral("BR-30")}};
        }
    }
}

// The UBL file puts a note's subject code in front of its text, where only three-letter codes are
// checked; the CII file states it on its own.
void note_subjects(const RuleContext& context, Findings& findings)
{
    for (const DocumentNote& note : context.invoice.notes) {
        const QString& code = note.subject_code;
        // A code from a CII file is always checked. With UBL alone only three-letter codes are
        // checked, so "AB" with UBL alone is not reported, while with CII it is reported when
        // unlisted.
        const bool checked = writes(context, InvoiceSyntax::Cii) || (writes(context, InvoiceSyntax::Ubl) && code.size() == 3);
        if (!code.isEmpty() && checked && !is_note_subject_code(code)) {
            findings << RuleFinding{QStringLiteral("Betreff-Code „%1“ der Bemerkung „%2“ steht nicht in der Liste "
                                                   "UNTDID 4451 (z. B. „AAI“ allgemeine Angaben, „REG“ "
                                                   "Registerangaben) – %3 oder %4 korrigieren")
                                        .arg(code, note.text, context.sources.field(u"note_subject_code"),
                                             FieldSources::mapping_key(u"notes")),
                                    {QStringLiteral("BR-CL-08")}};
        }
    }
}

// --- payment ------------------------------------------------------------------------------

// A direct debit names the creditor and the debited account; a card payment the card.
void debit_or_card(const RuleContext& context, Findings& findings)
{
    if (!xrechnung_holds(context)) {
        return;
    }
    const PaymentMeans& payment = context.invoice.payment_means;
    // A direct debit needs both the creditor id and the debited account, reported separately. The
    // card check applies only when the payment is not a direct debit.
    if (is_direct_debit(payment.code)) {
        if (blank(payment.creditor_id)) {
            findings << RuleFinding{QStringLiteral("SEPA-Lastschrift ohne Gläubiger-ID – unter %1 eintragen")
                                        .arg(FieldSources::setting(u"seller.creditor_id")),
                                    {QStringLiteral("BR-DE-30")}};
        }
        if (blank(payment.debited_account)) {
            findings << RuleFinding{QStringLiteral("SEPA-Lastschrift ohne das Konto des Kunden – %1 füllen")
                                        .arg(context.sources.field(u"debited_account")),
                                    {QStringLiteral("BR-DE-31")}};
        }
    } else if (is_card_payment(payment.code) && blank(payment.card_number)) {
        findings << RuleFinding{QStringLiteral("Kartenzahlung ohne Kartennummer – %1 füllen (es werden nur die letzten "
                                               "Ziffern übernommen)")
                                    .arg(context.sources.field(u"card_number")),
                                {QStringLiteral("BR-DE-24")}};
    }
}

void payment_account(const RuleContext& context, Findings& findings)
{
    // Payments other than credit transfer are handed to debit_or_card, so a credit transfer never
    // gets debit or card findings.
    if (!is_credit_transfer(context.invoice.payment_means.code)) {
        debit_or_card(context, findings);
        return;
    }
    const QString& iban = context.invoice.iban;
    // A missing IBAN is reported only for XRechnung. A given IBAN is checked for validity whatever
    // file is written.
    if (iban.isEmpty()) {
        if (xrechnung_holds(context)) {
            findings << RuleFinding{QStringLiteral("Zahlungsangaben fehlen – für die XRechnung die IBAN unter %1 eintragen")
                                        .arg(FieldSources::setting(u"seller.iban")),
                                    {QStringLiteral("BR-DE-1")}};
        }
        return;
    }
    if (!is_valid_iban(iban)) {
        findings << RuleFinding{QStringLiteral("IBAN „%1“ ist ungültig (Länderkennung, Länge oder Prüfziffer stimmt nicht) – unter %2 prüfen")
                                    .arg(iban, FieldSources::setting(u"seller.iban")),
                                {QStringLiteral("BR-DE-19")}};
    }
}

void payment_due(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    // Skonto terms are written as payment terms.
    if (amount_due(invoice) <= Decimal(0) || !blank(invoice.payment_terms) || invoice.cash_discount
        || invoice.due_date) {
        return;
    }
    // A UBL credit note is not held to this rule.
    const bool cii_breaks = writes(context, InvoiceSyntax::Cii);
    // When both syntaxes are written, a credit note still fails through the CII file.
    const bool ubl_breaks = writes(context, InvoiceSyntax::Ubl) && invoice.type_code != u"381";
    if (cii_breaks || ubl_breaks) {
        findings << RuleFinding{QStringLiteral("Weder Fälligkeitsdatum noch Zahlungsbedingungen angegeben – %1 oder %2 füllen")
                                    .arg(context.sources.field(u"due_date"), context.sources.field(u"payment_terms")),
                                {QStringLiteral("BR-CO-25")}};
    }
}

// Cash discount lines typed into the payment terms follow XRechnung's form to the letter.
void cash_discount_terms(const RuleContext& context, Findings& findings)
{
    static const QRegularExpression form(
        QStringLiteral("\\A#SKONTO#TAGE=[0-9]+#PROZENT=[0-9]+\\.[0-9]{2}(#BASISBETRAG=-?[0-9]+\\.[0-9]{2})?#\\z"));
    if (!xrechnung_holds(context)) {
        return;
    }
    // Each line is checked on its own. Only lines starting with '#' count as discount entries, and
    // other lines are free text. #SKONTO#TAGE=14#PROZENT=2# fails for lack of two decimals, while
    // #SKONTO#TAGE=14#PROZENT=2.00#BASISBETRAG=100.00# passes.
    for (const QString& line : context.invoice.payment_terms.split(u'\n')) {
        const QString entry = line.trimmed();
        if (entry.startsWith(u'#') && !form.match(entry).hasMatch()) {
            findings << RuleFinding{QStringLiteral("Skonto-Angabe „%1“ hat nicht die Form „#SKONTO#TAGE=14#PROZENT=2.00#“ "
                                                   "(Großbuchstaben, Prozent mit Punkt und zwei Nachkommastellen, ohne "
                                                   "Leerzeichen) – %2 korrigieren oder „%3“ und „%4“ "
                                                   "zuordnen")
                                        .arg(entry, context.sources.field(u"payment_terms"),
                                             mapping_field_name(u"skonto_days"), mapping_field_name(u"skonto_percent")),
                                    {QStringLiteral("BR-DE-18")}};
        }
    }
}

// The size must equal the number of entries listed. A larger size would leave value-initialized
// entries at the end. The order here is the order invoice_rules hands the rules out.
constexpr std::array<RuleFunction, 34> RULES{
    invoice_number,
    invoice_date,
    party_names,
    seller_address,
    buyer_address,
    country_codes,
    seller_contact,
    contact_forms,
    leitweg_id,
    vat_id_prefixes,
    seller_identifier,
    document_type,
    preceding_invoice,
    credit_note_sign,
    invoicing_period,
    vat_point_date,
    vat_currency,
    tax_representative,
    note_subjects,
    payment_account,
    payment_due,
    cash_discount_terms,
    category_codes,
    category_rates,
    category_parties,
    category_exemptions,
    not_subject_alone,
    intra_community_delivery,
    line_sum,
    vat_amounts,
    document_totals,
    document_allowances_charges,
    line_items,
    item_classifications,
};

}  // namespace

std::span<const RuleFunction> invoice_rules()
{
    // The span refers to a namespace-scope constant, so it stays valid for the whole program.
    return RULES;
}

}  // namespace tabulon
