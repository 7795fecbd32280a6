#include "rule_check/invoice_rules.h"

#include "invoice_parser/unit_code.h"
#include "invoice_parser/vat_breakdown.h"
#include "invoice_parser/vat_category.h"
#include "rule_check/identifier_checks.h"

#include <array>

namespace tabulon {

namespace {

using Findings = QList<RuleFinding>;

bool writes(const RuleContext& context, InvoiceSyntax syntax)
{
    return context.syntaxes.testFlag(syntax);
}

// An amount as a bookkeeper reads it: 1234,50 €.
QString euro(const Decimal& amount)
{
    return amount.quantize(2, Rounding::HalfEven).to_string().replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" €");
}

QString percent(const Decimal& rate)
{
    return rate.normalized().to_string().replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" %");
}

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// What the generators write as the amount due: after document allowances and charges, less
// what was prepaid, plus rounding.
Decimal amount_due(const Invoice& invoice)
{
    return monetary_totals(invoice).due_payable.quantize(2, Rounding::HalfEven);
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
// rules then want all three.
void seller_contact(const RuleContext& context, Findings& findings)
{
    if (!writes(context, InvoiceSyntax::Ubl)) {
        return;
    }
    const Party& seller = context.invoice.seller;
    QStringList missing;
    QStringList ids;
    if (seller.contact.isEmpty()) {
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
    if (missing.size() == 3) {
        ids = QStringList{QStringLiteral("BR-DE-2")};
    }
    findings << RuleFinding{QStringLiteral("Ansprechpartner des Verkäufers unvollständig – für die XRechnung Name, "
                                           "Telefon und E-Mail eintragen: %1")
                                .arg(missing.join(QStringLiteral(", "))),
                            ids};
}

void contact_forms(const RuleContext& context, Findings& findings)
{
    const Party& seller = context.invoice.seller;
    if (writes(context, InvoiceSyntax::Ubl) && !seller.phone.isEmpty()) {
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
    if (seller.tax_id.isEmpty() && seller.company_id.isEmpty()) {
        findings << RuleFinding{
            QStringLiteral("Weder USt-IdNr. noch Handelsregisternummer des Verkäufers angegeben – unter %1 oder %2 eintragen")
                .arg(FieldSources::setting(u"seller.tax_id"), FieldSources::setting(u"seller.company_id")),
            {QStringLiteral("BR-CO-26")}};
    }
}

// --- payment ------------------------------------------------------------------------------

void payment_account(const RuleContext& context, Findings& findings)
{
    const QString& iban = context.invoice.iban;
    if (iban.isEmpty()) {
        if (writes(context, InvoiceSyntax::Ubl)) {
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
    if (amount_due(invoice) <= Decimal(0) || !blank(invoice.payment_terms) || invoice.due_date) {
        return;
    }
    // The UBL file takes the delivery date as the due date when there is none.
    const bool cii_breaks = writes(context, InvoiceSyntax::Cii);
    const bool ubl_breaks = writes(context, InvoiceSyntax::Ubl) && !invoice.delivery_date;
    if (cii_breaks || ubl_breaks) {
        findings << RuleFinding{QStringLiteral("Weder Fälligkeitsdatum noch Zahlungsbedingungen angegeben – %1 oder %2 füllen")
                                    .arg(context.sources.field(u"due_date"), context.sources.field(u"payment_terms")),
                                {QStringLiteral("BR-CO-25")}};
    }
}

// --- VAT category -------------------------------------------------------------------------

void category_code(const RuleContext& context, Findings& findings)
{
    const QString& code = context.invoice.vat_category;
    if (!code.isEmpty() && !find_vat_category(code)) {
        findings << RuleFinding{QStringLiteral("Steuerkategorie „%1“ gibt es nicht – unter %2 einen der Codes %3 eintragen")
                                    .arg(code, FieldSources::mapping_key(u"tax.category"),
                                         vat_category_codes().join(QStringLiteral(", "))),
                                {QStringLiteral("BR-CL-17"), QStringLiteral("BR-CL-18")}};
    }
}

const VatCategory* category_of(const Invoice& invoice)
{
    return find_vat_category(invoice.vat_category.isEmpty() ? QStringLiteral("S") : invoice.vat_category);
}

void category_rate(const RuleContext& context, Findings& findings)
{
    const VatCategory* category = category_of(context.invoice);
    if (!category) {
        return;
    }
    const Decimal& rate = context.invoice.vat_rate;
    const bool wrong = (category->rate == CategoryRate::Positive && rate <= Decimal(0)) ||
                       (category->rate == CategoryRate::NotNegative && rate < Decimal(0)) ||
                       (category->rate == CategoryRate::Zero && !rate.is_zero());
    if (wrong) {
        findings << RuleFinding{QStringLiteral("USt-Satz %1 passt nicht zur Steuerkategorie %2 (%3) – %4 oder %5 prüfen")
                                    .arg(percent(rate), category->code, category->name,
                                         context.sources.field(u"vat_rate"), FieldSources::mapping_key(u"tax.category")),
                                {category->rule(u"05")}};
    }
    // Lines of a category that is not subject to VAT carry no rate, but the generators write one.
    if (category->rate == CategoryRate::Absent) {
        findings << RuleFinding{QStringLiteral("Steuerkategorie %1 (%2) kann noch nicht geschrieben werden: die Positionen "
                                               "tragen einen USt-Satz – unter %3 eine andere Kategorie wählen")
                                    .arg(category->code, category->name, FieldSources::mapping_key(u"tax.category")),
                                {category->rule(u"05")}};
    }
}

void category_parties(const RuleContext& context, Findings& findings)
{
    const VatCategory* category = category_of(context.invoice);
    if (!category) {
        return;
    }
    const Party& seller = context.invoice.seller;
    const Party& buyer = context.invoice.buyer;
    const QString seller_key = FieldSources::setting(u"seller.tax_id");
    const QString buyer_field = context.sources.field(u"buyer_tax_id");
    QStringList texts;
    if (category->seller_id == SellerVatId::Forbidden) {
        if (!seller.tax_id.isEmpty()) {
            texts << QStringLiteral("die eRechnung darf keine USt-IdNr. des Verkäufers enthalten (%1 leeren)").arg(seller_key);
        }
    } else if (seller.tax_id.isEmpty()) {
        texts << QStringLiteral("USt-IdNr. des Verkäufers fehlt (unter %1 eintragen)").arg(seller_key);
    }
    switch (category->buyer_id) {
    case BuyerVatId::Free: break;
    case BuyerVatId::VatIdOrRegistration:
    case BuyerVatId::VatIdOnly:
        if (buyer.tax_id.isEmpty() &&
            (category->buyer_id == BuyerVatId::VatIdOnly || buyer.company_id.isEmpty())) {
            texts << QStringLiteral("USt-IdNr. des Kunden fehlt (%1 füllen)").arg(buyer_field);
        }
        break;
    case BuyerVatId::Forbidden:
        if (!buyer.tax_id.isEmpty()) {
            texts << QStringLiteral("die eRechnung darf keine USt-IdNr. des Kunden enthalten (%1 leeren)").arg(buyer_field);
        }
        break;
    }
    if (texts.isEmpty()) {
        return;
    }
    QStringList ids{category->rule(u"02")};
    if (category->seller_id != SellerVatId::Forbidden && seller.tax_id.isEmpty() && writes(context, InvoiceSyntax::Ubl)) {
        ids << QStringLiteral("BR-DE-16");
    }
    findings << RuleFinding{QStringLiteral("Steuerkategorie %1 (%2): %3")
                                .arg(category->code, category->name, texts.join(QStringLiteral("; "))),
                            ids};
}

void category_exemption(const RuleContext& context, Findings& findings)
{
    const VatCategory* category = category_of(context.invoice);
    if (!category) {
        return;
    }
    const Invoice& invoice = context.invoice;
    const bool has_reason = !blank(invoice.vat_exemption_reason) || !blank(invoice.vat_exemption_code);
    if (category->exemption == Exemption::Required && !has_reason) {
        findings << RuleFinding{QStringLiteral("Steuerkategorie %1 (%2) verlangt einen Befreiungsgrund – unter %3 eintragen")
                                    .arg(category->code, category->name, FieldSources::mapping_key(u"tax.exemption_reason")),
                                {category->rule(u"10")}};
    }
    if (category->exemption == Exemption::Forbidden && has_reason) {
        findings << RuleFinding{QStringLiteral("Steuerkategorie %1 (%2) darf keinen Befreiungsgrund tragen – %3 und %4 leeren")
                                    .arg(category->code, category->name, FieldSources::mapping_key(u"tax.exemption_reason"),
                                         FieldSources::mapping_key(u"tax.exemption_code")),
                                {category->rule(u"10")}};
    }
}

// Intra-community supplies name the delivery date and the country delivered to.
void intra_community_delivery(const RuleContext& context, Findings& findings)
{
    const VatCategory* category = category_of(context.invoice);
    if (!category || category->code != u"K") {
        return;
    }
    if (writes(context, InvoiceSyntax::Ubl) && !context.invoice.delivery_date) {
        findings << RuleFinding{QStringLiteral("Innergemeinschaftliche Lieferung ohne Lieferdatum – %1 füllen")
                                    .arg(context.sources.field(u"delivery_date")),
                                {QStringLiteral("BR-IC-11")}};
    }
    findings << RuleFinding{QStringLiteral("Innergemeinschaftliche Lieferung: das Lieferland kann noch nicht in die "
                                           "eRechnung geschrieben werden – die Rechnung bitte von Hand prüfen"),
                            {QStringLiteral("BR-IC-12")}};
}

// --- amounts and lines --------------------------------------------------------------------

// The official sums allow a difference below one currency unit between the breakdown and the
// lines or the rate; the line total (BR-CO-10) must match exactly.
bool beyond_tolerance(const Decimal& a, const Decimal& b)
{
    const Decimal difference = a - b;
    return (difference.is_negative() ? -difference : difference) >= Decimal(1);
}

void line_sum(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    if (invoice.line_items.isEmpty()) {
        return;
    }
    Decimal lines;
    for (const LineItem& line : invoice.line_items) {
        lines += line.line_total.quantize(2, Rounding::HalfEven);
    }
    const Decimal net = invoice.net_total.quantize(2, Rounding::HalfEven);
    if (lines == net) {
        return;
    }
    QStringList ids{QStringLiteral("BR-CO-10")};
    const VatCategory* category = category_of(invoice);
    if (category && beyond_tolerance(lines, net)) {
        ids << category->rule(u"08");
    }
    findings << RuleFinding{QStringLiteral("Summe der Positionen %1 weicht vom Nettobetrag %2 ab – %3 und %4 prüfen")
                                .arg(euro(lines), euro(invoice.net_total), context.sources.column(u"line_total"),
                                     context.sources.field(u"net_total")),
                            ids};
}

void vat_amount(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    const VatCategory* category = category_of(invoice);
    if (!category || category->rate == CategoryRate::Zero || category->rate == CategoryRate::Absent) {
        return;
    }
    // Each rate on its own basis: one rate over everything would fault every invoice of two rates.
    const QList<VatGroup> groups = vat_breakdown(invoice);
    Decimal expected;
    QStringList parts;
    for (const VatGroup& group : groups) {
        const Decimal base = group.basis.quantize(2, Rounding::HalfEven);
        const Decimal tax = (base * group.rate / Decimal(100)).quantize(2, Rounding::HalfUp);
        expected += tax;
        parts << QStringLiteral("%1 von %2").arg(percent(group.rate), euro(base));
    }
    const Decimal written = invoice.vat_amount.quantize(2, Rounding::HalfEven);
    if (!beyond_tolerance(written, expected)) {
        return;
    }
    findings << RuleFinding{QStringLiteral("USt-Betrag %1 passt nicht zu %2 (das wären %3) – %4 und %5 prüfen")
                                .arg(euro(invoice.vat_amount), parts.join(QStringLiteral(" + ")), euro(expected),
                                     context.sources.field(u"vat_amount"), context.sources.field(u"vat_rate")),
                            {category->rule(u"09"), QStringLiteral("BR-CO-17")}};
}

void line_items(const RuleContext& context, Findings& findings)
{
    for (const LineItem& line : context.invoice.line_items) {
        if (writes(context, InvoiceSyntax::Ubl) && blank(line.description)) {
            findings << RuleFinding{QStringLiteral("Position %1 hat keine Bezeichnung – %2 füllen")
                                        .arg(line.position)
                                        .arg(context.sources.column(u"description")),
                                    {QStringLiteral("BR-25")}};
        }
        if (!un_ece_unit_code(line.unit)) {
            findings << RuleFinding{QStringLiteral("Position %1: Einheit „%2“ ist unbekannt – in der eRechnung steht "
                                                   "„Stück“ (C62); in %3 ein übliches Wort (Stk, Std, Tage, kg, "
                                                   "pauschal) oder einen UN/ECE-Code (HUR, DAY, KWH) eintragen")
                                        .arg(line.position)
                                        .arg(line.unit, context.sources.column(u"unit")),
                                    {QStringLiteral("BR-CL-23")}};
        }
        if (line.unit_price.is_negative()) {
            findings << RuleFinding{QStringLiteral("Position %1 hat einen negativen Einzelpreis (%2) – einen Abzug als "
                                                   "negative Menge schreiben, %3 prüfen")
                                        .arg(line.position)
                                        .arg(euro(line.unit_price), context.sources.column(u"unit_price")),
                                    {QStringLiteral("BR-27")}};
        }
    }
}

constexpr std::array<RuleFunction, 21> RULES{
    invoice_number,   invoice_date,     party_names,      seller_address,     buyer_address,
    country_codes,    seller_contact,   contact_forms,    leitweg_id,         vat_id_prefixes,
    seller_identifier, payment_account, payment_due,      category_code,      category_rate,
    category_parties, category_exemption, intra_community_delivery, line_sum, vat_amount,
    line_items,
};

}  // namespace

std::span<const RuleFunction> invoice_rules()
{
    return RULES;
}

}  // namespace tabulon
