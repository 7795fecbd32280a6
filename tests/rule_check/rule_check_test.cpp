/*
 * Tests the rule check that holds an invoice to EN 16931 and XRechnung business rules before it is
 * written as CII, UBL or both, and the identifier checks it uses. Each table case starts from a
 * complete invoice with no findings, changes one thing through a lambda and compares the rule ids
 * of all findings joined by commas, so their order and any repeats count. The syntaxes passed
 * decide which rules apply: several German rules hold for CII only with a Leitweg-ID, and some
 * rules hold only when UBL is written. Further tests check the German notes naming the cell,
 * column or dialog field to fill, and the verdict separating errors from hints.
 */
#include "rule_check/identifier_checks.h"
#include "rule_check/rule_check.h"

#include "invoice_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace tabulon {
namespace {

using test::complete_invoice;
using test::dec;

// The flag set for writing both files, so the rules of either syntax are checked.
constexpr InvoiceSyntaxes BOTH = InvoiceSyntax::Cii | InvoiceSyntax::Ubl;

// The complete invoice with a Leitweg-ID whose check digits are right.
Invoice clean_invoice(const QString& category = QStringLiteral("S"))
{
    Invoice invoice = complete_invoice(category);
    // is_valid_leitweg_id accepts this ID at the end of the file, while ending it in 34 instead
    // gives BR-DE-15.
    invoice.leitweg_id = QStringLiteral("991-33333TEST-33");
    return invoice;
}

// Flattens the ids of all findings in the order found; a finding may carry several ids, and all
// are appended.
QStringList rule_ids(const QList<RuleFinding>& findings)
{
    QStringList ids;
    for (const RuleFinding& finding : findings) {
        ids << finding.rule_ids;
    }
    return ids;
}

// Builds a mapping whose only content is the given field-to-cell entries; all other parts of
// ExcelMapping stay default-constructed.
ExcelMapping fixed_cells(MappingEntries fields)
{
    ExcelMapping mapping;
    mapping.fields = std::move(fields);
    return mapping;
}

// Categories S, AE and E each pass with no finding.
TEST(RuleCheck, CompleteInvoicesOfEveryUsableCategoryAreSilent)
{
    const RuleCheck check;
    for (const QString& category : {QStringLiteral("S"), QStringLiteral("AE"), QStringLiteral("E")}) {
        EXPECT_TRUE(check.findings(clean_invoice(category), BOTH).isEmpty()) << category.toStdString();
    }
    // Z is built from E by dropping the exemption reason, because a reason is itself a finding for
    // Z, as a later case shows.
    Invoice zero_rated = clean_invoice(QStringLiteral("E"));
    zero_rated.vat_category = QStringLiteral("Z");
    zero_rated.vat_exemption_reason.clear();
    EXPECT_TRUE(check.findings(zero_rated, BOTH).isEmpty());
}

// An empty syntax set writes nothing, so even a missing invoice number gives no finding.
TEST(RuleCheck, NothingIsCheckedWhenNoSyntaxIsWritten)
{
    Invoice invoice = clean_invoice();
    invoice.invoice_number.clear();
    EXPECT_TRUE(RuleCheck().findings(invoice, {}).isEmpty());
}

// One row of the tables: a name for the failure message, a change applied to a fresh clean
// invoice, the syntaxes to check against, and the exact ids expected in order. An empty list means
// the change must be accepted.
struct BrokenCase {
    const char* name;
    std::function<void(Invoice&)> change;
    InvoiceSyntaxes syntaxes;
    QStringList expected_ids;
};

// The VAT of the lines' groups, each rounded to the cent.
Decimal per_rate_vat(const Invoice& invoice)
{
    Decimal total;
    for (const LineItem& line : invoice.line_items) {
        // Each line's VAT is rounded half up on its own before summing: two lines of 37.50 € at 7
        // % give 2.63 € twice, 5.26 €, where rounding their group would give 5.25 €.
        total += (line.line_total * line.vat_rate / Decimal(100)).quantize(2, Rounding::HalfUp);
    }
    return total;
}

TEST(RuleCheck, EachBrokenRuleGivesItsOwnIds)
{
    const QString none;
    const std::vector<BrokenCase> cases{
        {"no number", [](Invoice& i) { i.invoice_number.clear(); }, BOTH, {"BR-02"}},
        {"no date", [](Invoice& i) { i.invoice_date.reset(); }, BOTH, {"BR-03"}},
        {"no seller name", [](Invoice& i) { i.seller.name.clear(); }, BOTH, {"BR-06"}},
        {"no buyer name", [](Invoice& i) { i.buyer.name = QStringLiteral("  "); }, BOTH, {"BR-07"}},
        {"no seller city", [](Invoice& i) { i.seller.city.clear(); }, BOTH, {"BR-DE-3"}},
        {"no seller postcode", [](Invoice& i) { i.seller.postcode.clear(); }, BOTH, {"BR-DE-4"}},
        {"no buyer city and postcode",
         [](Invoice& i) {
             // Both buyer address parts missing give two ids, one per part.
             i.buyer.city.clear();
             i.buyer.postcode.clear();
         },
         BOTH,
         {"BR-DE-8", "BR-DE-9"}},
        {"country as a word", [](Invoice& i) { i.buyer.country = QStringLiteral("Deutschland"); }, BOTH, {"BR-CL-14"}},
        {"no seller contact at all",
         [](Invoice& i) {
             // Clearing all three contact details gives three ids, while clearing the phone alone
             // gives only BR-DE-6.
             i.seller.contact.clear();
             i.seller.phone.clear();
             i.seller.email.clear();
         },
         BOTH,
         {"BR-DE-2", "BR-DE-6", "BR-DE-7"}},
        {"seller contact without phone", [](Invoice& i) { i.seller.phone.clear(); }, BOTH, {"BR-DE-6"}},
        // With a Leitweg-ID the CII file declares the XRechnung guideline and its rules hold there too.
        {"seller contact without phone, CII with a Leitweg-ID", [](Invoice& i) { i.seller.phone.clear(); },
         InvoiceSyntax::Cii, {"BR-DE-6"}},
        {"seller contact without phone, CII without a Leitweg-ID",
         [](Invoice& i) {
             // Without a Leitweg-ID a CII-only check leaves out BR-DE-6, as it leaves out BR-DE-1,
             // BR-DE-30, BR-DE-31 and BR-DE-26 in the cases below.
             i.seller.phone.clear();
             i.leitweg_id.clear();
         },
         InvoiceSyntax::Cii,
         {}},
        {"phone of two digits", [](Invoice& i) { i.seller.phone = QStringLiteral("12"); }, BOTH, {"BR-DE-27"}},
        {"seller e-mail without @", [](Invoice& i) { i.seller.email = QStringLiteral("rechnung.mueller.de"); }, BOTH,
         {"BR-DE-28"}},
        {"buyer e-mail with two @", [](Invoice& i) { i.buyer.email = QStringLiteral("a@b@koeln.de"); }, BOTH,
         {"BT-49"}},
        {"Leitweg-ID with a wrong check digit", [](Invoice& i) { i.leitweg_id = QStringLiteral("991-33333TEST-34"); },
         BOTH, {"BR-DE-15"}},
        {"seller VAT id without prefix",
         [](Invoice& i) { i.seller.tax_id = QStringLiteral("12/345/67890"); }, BOTH, {"BR-CO-09"}},
        {"no seller identifier",
         [](Invoice& i) {
             // One missing seller identifier gives three ids at once for this standard-rated
             // invoice.
             i.seller.tax_id.clear();
             i.seller.company_id.clear();
         },
         BOTH,
         {"BR-CO-26", "BR-S-02", "BR-DE-16"}},
        {"no IBAN", [](Invoice& i) { i.iban.clear(); }, BOTH, {"BR-DE-1"}},
        {"no IBAN, CII with a Leitweg-ID", [](Invoice& i) { i.iban.clear(); }, InvoiceSyntax::Cii, {"BR-DE-1"}},
        {"no IBAN, CII without a Leitweg-ID",
         [](Invoice& i) {
             // The missing IBAN is a finding for CII only while a Leitweg-ID is set.
             i.iban.clear();
             i.leitweg_id.clear();
         },
         InvoiceSyntax::Cii,
         {}},
        // A direct debit or a card payment needs no account of the seller, but its own details.
        {"direct debit without the seller's IBAN",
         [](Invoice& i) {
             // Code 59 with its own details filled in passes without a seller IBAN; the next case
             // sets only the code and gets BR-DE-30 and BR-DE-31 for the missing details.
             i.iban.clear();
             i.payment_means = {QStringLiteral("59"), QStringLiteral("M-1"), QStringLiteral("DE98ZZZ09999999999"),
                                QStringLiteral("DE02120300000000202051"), {}, {}, {}, {}};
         },
         BOTH,
         {}},
        {"direct debit without creditor id and debited account",
         [](Invoice& i) { i.payment_means.code = QStringLiteral("59"); },
         BOTH,
         {"BR-DE-30", "BR-DE-31"}},
        {"direct debit details, CII without a Leitweg-ID",
         [](Invoice& i) {
             // The direct debit details are checked for CII only while a Leitweg-ID is set.
             i.payment_means.code = QStringLiteral("59");
             i.leitweg_id.clear();
         },
         InvoiceSyntax::Cii,
         {}},
        {"line period that ends before it starts",
         [](Invoice& i) {
             // The first line's period ends thirty days before it starts; a line period gives
             // BR-30, while the invoice's own period gives BR-29 in a later test.
             i.line_items[0].period_start = QDate(2025, 3, 31);
             i.line_items[0].period_end = QDate(2025, 3, 1);
         },
         BOTH,
         {"BR-30"}},
        {"card payment without the card",
         [](Invoice& i) { i.payment_means.code = QStringLiteral("54"); },
         BOTH,
         {"BR-DE-24"}},
        {"cash needs no IBAN",
         [](Invoice& i) {
             // With code 10 no IBAN is required, so the IBAN rule depends on the payment means
             // code.
             i.iban.clear();
             i.payment_means.code = QStringLiteral("10");
         },
         BOTH,
         {}},
        {"IBAN with a wrong check digit", [](Invoice& i) { i.iban = QStringLiteral("DE88 3704 0044 0532 0130 00"); },
         BOTH, {"BR-DE-19"}},
        {"neither due date nor terms",
         [](Invoice& i) {
             // Without due date and payment terms both syntaxes give BR-CO-25; the cases after
             // show what lifts it.
             i.due_date.reset();
             i.payment_terms.clear();
         },
         BOTH,
         {"BR-CO-25"}},
        // The UBL file writes a due date only when there is one, whatever the delivery date.
        {"neither due date nor terms, UBL only",
         [](Invoice& i) {
             // UBL alone still gives BR-CO-25, with the delivery date of the clean invoice still
             // set.
             i.due_date.reset();
             i.payment_terms.clear();
         },
         InvoiceSyntax::Ubl,
         {"BR-CO-25"}},
        // Both files write Skonto terms as the payment terms.
        {"Skonto terms without due date",
         [](Invoice& i) {
             // Skonto terms of 14 days and 2 % count as payment terms, so no BR-CO-25 follows.
             i.due_date.reset();
             i.payment_terms.clear();
             i.cash_discount = CashDiscount{14, Decimal(2), std::nullopt};
         },
         BOTH,
         {}},
        // Nothing is left to pay once the prepaid amount covers the total.
        {"fully prepaid needs neither due date nor terms",
         [](Invoice& i) {
             // The prepaid amount equals net plus VAT, so nothing is left due and no due date is
             // needed.
             i.due_date.reset();
             i.payment_terms.clear();
             i.prepaid_amount = i.net_total + i.vat_amount;
         },
         BOTH,
         {}},
        {"neither due date nor terms nor delivery date, UBL only",
         [](Invoice& i) {
             // Without delivery date UBL alone still gives BR-CO-25.
             i.due_date.reset();
             i.delivery_date.reset();
             i.payment_terms.clear();
         },
         InvoiceSyntax::Ubl,
         {"BR-CO-25"}},
        {"nothing to pay needs no due date",
         [](Invoice& i) {
             // With zero totals and no lines nothing is due, and since lines_mapped stays unset
             // the empty line list raises nothing either.
             i.due_date.reset();
             i.payment_terms.clear();
             i.net_total = Decimal();
             i.vat_amount = Decimal();
             i.line_items.clear();
         },
         BOTH,
         {}},
        // The files carry a summary line only where the mapping names no lines.
        {"no lines, none mapped", [](Invoice& i) { i.line_items.clear(); }, BOTH, {}},
        {"no lines where the mapping names them",
         [](Invoice& i) {
             // lines_mapped marks that the mapping names lines, so an empty list gives BR-16
             // instead of being accepted.
             i.line_items.clear();
             i.lines_mapped = true;
         },
         BOTH,
         {"BR-16"}},
        {"unknown category", [](Invoice& i) { i.vat_category = QStringLiteral("X"); }, BOTH,
         {"BR-CL-17", "BR-CL-18"}},
        {"standard rate 0",
         [](Invoice& i) {
             // Rate and VAT both go to zero so the sums still hold; only BR-S-05 remains for a
             // standard-rated invoice at 0 %.
             i.vat_rate = Decimal(0);
             i.vat_amount = Decimal(0);
             // The reader gives every line without a rate of its own the invoice's rate.
             for (LineItem& line : i.line_items) {
                 line.vat_rate = Decimal(0);
             }
         },
         BOTH,
         {"BR-S-05"}},
        {"lines do not add up", [](Invoice& i) { i.net_total = dec("210.00"); }, BOTH,
         {"BR-CO-10", "BR-S-08", "BR-S-09", "BR-CO-17"}},
        // The breakdown may be off by less than one euro; the line total must match exactly.
        {"lines off by a cent", [](Invoice& i) { i.net_total = dec("200.01"); }, BOTH, {"BR-CO-10"}},
        {"VAT not net times rate", [](Invoice& i) { i.vat_amount = dec("40.00"); }, BOTH, {"BR-S-09", "BR-CO-17"}},
        {"VAT off by a cent", [](Invoice& i) { i.vat_amount = dec("38.01"); }, BOTH, {}},
        // Each rate is checked on its own basis, so an invoice of two rates is not faulted.
        {"two rates, VAT per rate",
         [](Invoice& i) {
             // Moving the first line to 7 % and recomputing VAT per group keeps every sum
             // consistent.
             i.line_items[0].vat_rate = Decimal(7);
             test::vat_per_group(i);
         },
         BOTH,
         {}},
        // 2,625 € at 7 %: Excel's ROUND gives 2,63 €, and so does the breakdown.
        {"two rates, VAT per line rounded half up",
         [](Invoice& i) {
             // The sum of per-line roundings may differ from rounding each group, and the
             // breakdown must take that difference up without a finding.
             i.line_items[0].vat_rate = Decimal(7);
             i.vat_amount = per_rate_vat(i);
         },
         BOTH,
         {}},
        // A cent per rate is taken up by the breakdown, which then states the VAT total given.
        {"two rates, VAT two cents over the rates",
         [](Invoice& i) {
             // Two cents over the per-line sum is still accepted with two rates.
             i.line_items[0].vat_rate = Decimal(7);
             i.vat_amount = per_rate_vat(i) + dec("0.02");
         },
         BOTH,
         {}},
        {"two rates, VAT three cents over the rates",
         [](Invoice& i) {
             // One cent beyond what two rates take up makes the stated VAT differ from the
             // breakdown's sum.
             i.line_items[0].vat_rate = Decimal(7);
             i.vat_amount = per_rate_vat(i) + dec("0.03");
         },
         BOTH,
         {"BR-CO-14"}},
        // Each group's VAT is right, but the invoice's VAT is not their sum.
        {"two rates, VAT of one rate over all",
         [](Invoice& i) { i.line_items[0].vat_rate = Decimal(7); },
         BOTH,
         {"BR-CO-14"}},
        {"line without description, UBL", [](Invoice& i) { i.line_items[0].description.clear(); }, BOTH, {"BR-25"}},
        {"line without description, CII only", [](Invoice& i) { i.line_items[0].description.clear(); },
         InvoiceSyntax::Cii, {}},
        {"negative price",
         [](Invoice& i) {
             // The quantity goes negative too, so price times quantity stays positive, yet the
             // negative unit price still gives BR-27.
             i.line_items[0].unit_price = dec("-12.50");
             i.line_items[0].quantity = Decimal(-3);
         },
         BOTH,
         {"BR-27"}},        {"VAT point date and its code",
         [](Invoice& i) {
             // A VAT point date together with its code gives BR-CO-03, while the code alone passes
             // in the next case.
             i.tax_point_date = QDate(2025, 3, 31);
             i.tax_point_code = QStringLiteral("35");
         },
         BOTH,
         {"BR-CO-03"}},
        {"VAT point code alone", [](Invoice& i) { i.tax_point_code = QStringLiteral("35"); }, BOTH, {}},
        {"VAT currency without the VAT total in it", [](Invoice& i) { i.tax_currency = QStringLiteral("GBP"); }, BOTH,
         {"BR-53"}},
        {"tax representative without VAT id",
         [](Invoice& i) {
             // A tax representative with name and country but no VAT id gives BR-56; a later test
             // shows where its note sends the user.
             i.tax_representative.name = QStringLiteral("Steuerberatung Nord GmbH");
             i.tax_representative.country = QStringLiteral("DE");
         },
         BOTH,
         {"BR-56"}},
        {"classification under a list outside UNTDID 7143",
         [](Invoice& i) { i.line_items[0].classifications = {{QStringLiteral("M2"), QStringLiteral("CVD"), {}}}; },
         BOTH,
         {"BR-CL-13"}},
        {"classification under CPV",
         [](Invoice& i) { i.line_items[0].classifications = {{QStringLiteral("30192000"), QStringLiteral("STL"), {}}}; },
         BOTH,
         {}},
    };
    // Each case starts from a fresh clean invoice, so no change leaks into the next; ids are
    // compared as one joined string, so the failure shows both lists in full.
    const RuleCheck check;
    for (const BrokenCase& c : cases) {
        Invoice invoice = clean_invoice();
        c.change(invoice);
        EXPECT_EQ(rule_ids(check.findings(invoice, c.syntaxes)).join(u',').toStdString(), c.expected_ids.join(u',').toStdString()) << c.name;
    }
}

TEST(RuleCheck, CategoriesDemandTheirIdentifiersAndExemptionReasons)
{
    const std::vector<BrokenCase> cases{
        {"reverse charge without buyer VAT id", [](Invoice& i) { i.buyer.tax_id.clear(); }, BOTH, {"BR-AE-02"}},
        {"reverse charge with the buyer's registration instead, UBL",
         [](Invoice& i) {
             // A buyer registration number stands in for the missing VAT id under AE, for UBL here
             // and for CII in the next case.
             i.buyer.tax_id.clear();
             i.buyer.company_id = QStringLiteral("HRB 999");
         },
         InvoiceSyntax::Ubl,
         {}},
        // Both files carry the buyer's registration number.
        {"reverse charge with the buyer's registration instead, CII",
         [](Invoice& i) {
             i.buyer.tax_id.clear();
             i.buyer.company_id = QStringLiteral("HRB 999");
         },
         InvoiceSyntax::Cii,
         {}},
        {"reverse charge without reason",
         [](Invoice& i) {
             // Clearing both the exemption code and its text gives BR-AE-10.
             i.vat_exemption_code.clear();
             i.vat_exemption_reason.clear();
         },
         BOTH,
         {"BR-AE-10"}},
        {"zero rated with a reason",
         [](Invoice& i) {
             // The AE invoice turned into Z keeps its exemption reason, which is what BR-Z-10
             // flags; the cleared buyer VAT id adds nothing.
             i.vat_category = QStringLiteral("Z");
             i.buyer.tax_id.clear();
         },
         BOTH,
         {"BR-Z-10"}},
        {"export without seller VAT id",
         [](Invoice& i) {
             // Category G without the seller's VAT id gives both BR-G-02 and BR-DE-16.
             i.vat_category = QStringLiteral("G");
             i.seller.tax_id.clear();
         },
         BOTH,
         {"BR-G-02", "BR-DE-16"}},
        // The files name the buyer's address as where it was delivered to.
        {"intra-community supply", [](Invoice& i) { i.vat_category = QStringLiteral("K"); }, BOTH, {}},
        {"intra-community supply without delivery date",
         [](Invoice& i) {
             // Category K needs a delivery date, in both syntaxes and in CII alone.
             i.vat_category = QStringLiteral("K");
             i.delivery_date.reset();
         },
         BOTH,
         {"BR-IC-11"}},
        // The CII, too, states a delivery date only where the invoice has one.
        {"intra-community supply without delivery date, CII only",
         [](Invoice& i) {
             i.vat_category = QStringLiteral("K");
             i.delivery_date.reset();
         },
         InvoiceSyntax::Cii,
         {"BR-IC-11"}},
        {"intra-community supply with a service period instead",
         [](Invoice& i) {
             // A service period start stands in for the missing delivery date under K.
             i.vat_category = QStringLiteral("K");
             i.delivery_date.reset();
             i.period_start = QDate(2025, 2, 1);
         },
         BOTH,
         {}},
        // The files leave the VAT identifiers out; the registration number identifies the seller.
        {"not subject to VAT",
         [](Invoice& i) {
             // Under O the buyer's VAT id may be missing; the next case shows the seller's
             // registration number is still required.
             i.vat_category = QStringLiteral("O");
             i.buyer.tax_id.clear();
         },
         BOTH,
         {}},
        {"not subject to VAT without registration number",
         [](Invoice& i) {
             i.vat_category = QStringLiteral("O");
             i.seller.company_id.clear();
         },
         BOTH,
         {"BR-CO-26"}},
    };
    const RuleCheck check;
    for (const BrokenCase& c : cases) {
        // These cases start from a reverse-charge invoice of category AE; a case changes the
        // category where it tests another.
        Invoice invoice = clean_invoice(QStringLiteral("AE"));
        c.change(invoice);
        EXPECT_EQ(rule_ids(check.findings(invoice, c.syntaxes)).join(u',').toStdString(), c.expected_ids.join(u',').toStdString()) << c.name;
    }
}

// An invoice of two rates with a discount on each, shipping, a line discount and a down payment;
// each case breaks one rule of one line, discount, surcharge or category.
TEST(RuleCheck, RatesCategoriesDiscountsAndSurchargesAreHeldEachOnItsOwn)
{
    // A named variable, so the syntax sets of the rows below share one type.
    const InvoiceSyntaxes cii = InvoiceSyntax::Cii;
    // A named lambda, so a case can call it inside its own change; that case captures it by
    // reference.
    const auto no_leitweg_id = [](Invoice& i) { i.leitweg_id.clear(); };
    const std::vector<BrokenCase> cases{
        {"complete", [](Invoice&) {}, BOTH, {}},
        {"a line at the standard rate with 0 %",
         [](Invoice& i) {
             // A change that moves an amount between rate groups calls vat_per_group afterwards,
             // so the VAT sums stay consistent and only the intended rule fires.
             i.line_items[1].vat_rate = Decimal();
             test::vat_per_group(i);
         },
         BOTH,
         {"BR-S-05"}},
        // The line leaves the group of its discount; the cent that moves is taken up by the breakdown.
        {"a line of an unknown category", [](Invoice& i) { i.line_items[0].vat_category = QStringLiteral("X"); }, BOTH,
         {"BR-CL-17", "BR-CL-18"}},
        {"a discount without reason or code",
         [](Invoice& i) {
             // A discount needs a reason or a code: with both gone it gets BR-33 and BR-CO-21,
             // while keeping the code lets it pass.
             i.allowances_charges[0].reason.clear();
             i.allowances_charges[0].reason_code.clear();
         },
         BOTH,
         {"BR-33", "BR-CO-21"}},
        {"a discount with a code but no reason", [](Invoice& i) { i.allowances_charges[0].reason.clear(); }, BOTH, {}},
        {"a surcharge without reason or code",
         [](Invoice& i) {
             // A reason of one blank counts as missing, as blanks did for the buyer name.
             i.allowances_charges[2].reason = QStringLiteral(" ");
             i.allowances_charges[2].reason_code.clear();
         },
         BOTH,
         {"BR-38", "BR-CO-22"}},
        {"a discount code outside UNTDID 5189", [](Invoice& i) { i.allowances_charges[0].reason_code = QStringLiteral("99"); },
         BOTH, {"BR-CL-19"}},
        {"a surcharge code outside UNTDID 7161",
         [](Invoice& i) { i.allowances_charges[2].reason_code = QStringLiteral("VERSAND"); }, BOTH, {"BR-CL-20"}},
        {"a discount that is not its percentage of its base",
         [](Invoice& i) {
             // A discount amount that misses its percentage of its base gives the PEPPOL rule
             // R040, while two cents off is accepted in the next case.
             i.allowances_charges[1].amount = dec("20.00");
             test::vat_per_group(i);
         },
         BOTH,
         {"PEPPOL-EN16931-R040"}},
        // Within the slack of its percentage; the cent of VAT it moves is taken up by the breakdown.
        {"a discount two cents off its percentage", [](Invoice& i) { i.allowances_charges[1].amount = dec("16.27"); },
         BOTH, {}},
        {"a discount off its percentage, CII without a Leitweg-ID",
         [&](Invoice& i) {
             // Without a Leitweg-ID a CII-only check does not apply R040.
             no_leitweg_id(i);
             i.allowances_charges[1].amount = dec("20.00");
             test::vat_per_group(i);
         },
         cii,
         {}},
        {"a discount at the standard rate with 0 %",
         [](Invoice& i) {
             // A document-level discount at 0 % within category S gives BR-S-06; a surcharge gives
             // BR-S-07 in the next case, as a line gave BR-S-05.
             i.allowances_charges[1].vat_rate = Decimal();
             test::vat_per_group(i);
         },
         BOTH,
         {"BR-S-06"}},
        {"a surcharge at the standard rate with 0 %",
         [](Invoice& i) {
             i.allowances_charges[2].vat_rate = Decimal();
             test::vat_per_group(i);
         },
         BOTH,
         {"BR-S-07"}},
        {"a line discount without reason", [](Invoice& i) { i.line_items[0].allowances_charges[0].reason.clear(); },
         BOTH, {"BR-42", "BR-CO-23"}},
        {"a line surcharge without reason",
         [](Invoice& i) {
             // Turning the line's discount into a surcharge changes the ids from BR-42 and
             // BR-CO-23 to BR-44 and BR-CO-24.
             i.line_items[0].allowances_charges[0].is_charge = true;
             i.line_items[0].allowances_charges[0].reason.clear();
         },
         BOTH,
         {"BR-44", "BR-CO-24"}},
        // The basis rounded to the cent then misses the grand total as well.
        {"a surcharge of a fraction of a cent",
         [](Invoice& i) {
             // A third decimal place alone gives BR-CO-13 and BR-CO-15, though vat_per_group has
             // run.
             i.allowances_charges[2].amount = dec("5.955");
             test::vat_per_group(i);
         },
         BOTH,
         {"BR-CO-13", "BR-CO-15"}},
        {"VAT five cents off the sum of the rates", [](Invoice& i) { i.vat_amount += dec("0.05"); }, BOTH,
         {"BR-CO-14"}},
        {"a line not subject to VAT beside taxed ones",
         [](Invoice& i) {
             // One line goes to O with an exemption entry for O, yet six ids follow, BR-S-02 and
             // BR-DE-16 among them, though the seller's identifiers were not touched.
             i.line_items[1].vat_category = QStringLiteral("O");
             i.line_items[1].vat_rate = Decimal();
             i.vat_exemptions.insert(QStringLiteral("O"), {QStringLiteral("Nicht steuerbar"), QString()});
             test::vat_per_group(i);
         },
         BOTH,
         {"BR-S-02", "BR-DE-16", "BR-O-11", "BR-O-12", "BR-O-13", "BR-O-14"}},
        {"an intra-community line without the buyer's VAT id",
         [](Invoice& i) {
             // make_one_line_intra_community alone passes, as a later row shows, so each of these
             // two cases fails only for what it removes.
             test::make_one_line_intra_community(i);
             i.buyer.tax_id.clear();
         },
         BOTH,
         {"BR-IC-02"}},
        {"an intra-community line without exemption reason",
         [](Invoice& i) {
             test::make_one_line_intra_community(i);
             i.vat_exemptions.clear();
         },
         BOTH,
         {"BR-IC-10"}},
        {"an intra-community line", test::make_one_line_intra_community, BOTH, {}},
        {"a seller with a tax number and no VAT id",
         [](Invoice& i) {
             // A tax number in place of the seller's VAT id raises nothing on this invoice.
             i.seller.tax_id.clear();
             i.seller.tax_number = QStringLiteral("12/345/67890");
         },
         BOTH,
         {}},
    };
    const RuleCheck check;
    for (const BrokenCase& c : cases) {
        Invoice invoice = clean_invoice();
        // make_mixed_rates runs before each change, so the indexes into line_items and
        // allowances_charges refer to its layout.
        test::make_mixed_rates(invoice);
        c.change(invoice);
        EXPECT_EQ(rule_ids(check.findings(invoice, c.syntaxes)).join(u',').toStdString(), c.expected_ids.join(u',').toStdString()) << c.name;
    }
}

TEST(RuleCheck, CreditNotesAndCorrections)
{
    const std::vector<BrokenCase> cases{
        {"credit note referring to its invoice", [](Invoice& i) { test::refer_back(i, "381"); }, BOTH, {}},
        // A correction that takes everything back has negative amounts and nothing to pay.
        {"correction with negative amounts",
         [](Invoice& i) {
             // Type 384 with negative amounts refers back and passes, while the same amounts on a
             // 381 give BT-3.
             test::refer_back(i, "384");
             test::negate_amounts(i);
         },
         BOTH,
         {}},
        {"credit note with negative amounts",
         [](Invoice& i) {
             test::refer_back(i, "381");
             test::negate_amounts(i);
         },
         BOTH,
         {"BT-3"}},
        {"credit note without due date or terms",
         [](Invoice& i) {
             // For a 381 without due date, terms or delivery date CII gives BR-CO-25 while UBL
             // alone does not, as the next case shows.
             test::refer_back(i, "381");
             i.due_date.reset();
             i.payment_terms.clear();
             i.delivery_date.reset();
         },
         InvoiceSyntax::Cii,
         {"BR-CO-25"}},
        {"credit note without due date or terms, UBL only",
         [](Invoice& i) {
             test::refer_back(i, "381");
             i.due_date.reset();
             i.payment_terms.clear();
             i.delivery_date.reset();
         },
         InvoiceSyntax::Ubl,
         {}},
        {"correction with negative amounts needs no due date",
         [](Invoice& i) {
             // A correction with negative amounts has nothing to pay, so no due date or terms are
             // needed.
             test::refer_back(i, "384");
             test::negate_amounts(i);
             i.due_date.reset();
             i.payment_terms.clear();
         },
         BOTH,
         {}},
        {"cash discount typed with a decimal comma",
         [](Invoice& i) { i.payment_terms = QStringLiteral("Zahlbar in 30 Tagen.\n#SKONTO#TAGE=14#PROZENT=2,00#\n"); },
         BOTH,
         {"BR-DE-18"}},
        {"cash discount typed in its form",
         [](Invoice& i) {
             // Two Skonto entries in the #SKONTO# form with a decimal point pass, while the
             // decimal comma of the case before gives BR-DE-18.
             i.payment_terms = QStringLiteral("#SKONTO#TAGE=14#PROZENT=2.00#\n#SKONTO#TAGE=30#PROZENT=0.00#BASISBETRAG=-10.00#\n");
         },
         BOTH,
         {}},
        {"service period ending before it starts",
         [](Invoice& i) {
             // The invoice's own period ending before it starts gives BR-29.
             i.period_start = QDate(2025, 2, 28);
             i.period_end = QDate(2025, 2, 1);
         },
         BOTH,
         {"BR-29"}},
        {"note with a subject code outside UNTDID 4451",
         [](Invoice& i) { i.notes << DocumentNote{QStringLiteral("Kleinunternehmer"), QStringLiteral("XYZ")}; }, BOTH,
         {"BR-CL-08"}},
        // The UBL file checks three-letter codes only.
        {"note with a four-letter subject code, UBL",
         [](Invoice& i) { i.notes << DocumentNote{QStringLiteral("Kleinunternehmer"), QStringLiteral("AAIX")}; },
         InvoiceSyntax::Ubl, {}},
        {"correction without the invoice it corrects", [](Invoice& i) { i.type_code = QStringLiteral("384"); }, BOTH,
         {"BR-DE-26"}},
        {"correction without the invoice it corrects, CII without a Leitweg-ID",
         [](Invoice& i) {
             // Without a Leitweg-ID a CII-only check does not require the preceding invoice for a
             // 384.
             i.type_code = QStringLiteral("384");
             i.leitweg_id.clear();
         },
         InvoiceSyntax::Cii,
         {}},
        {"the date of the preceding invoice without its number",
         [](Invoice& i) { i.preceding_invoice_date = QDate(2025, 2, 1); }, BOTH, {"BR-55"}},
        {"a debit note", [](Invoice& i) { i.type_code = QStringLiteral("383"); }, BOTH, {"BR-DE-17"}},
        {"zero-rated with VAT",
         [](Invoice& i) {
             // All rates go to zero while the VAT amount of the clean invoice stays, hence BR-Z-09
             // and BR-CO-17.
             i.vat_category = QStringLiteral("Z");
             i.vat_rate = Decimal();
             for (LineItem& line : i.line_items) {
                 line.vat_rate = Decimal();
             }
         },
         BOTH,
         {"BR-Z-09", "BR-CO-17"}},
    };
    const RuleCheck check;
    for (const BrokenCase& c : cases) {
        Invoice invoice = clean_invoice();
        c.change(invoice);
        EXPECT_EQ(rule_ids(check.findings(invoice, c.syntaxes)).join(u',').toStdString(), c.expected_ids.join(u',').toStdString()) << c.name;
    }
}

TEST(RuleCheck, DiscountNotesNameTheirRowColumns)
{
    // Allowance and charge rows come from a row mapping with the amount in column F and the reason
    // in column B.
    ExcelMapping mapping;
    mapping.allowances_charges = AllowanceChargeRowsMapping{
        LineItemsMapping{QStringLiteral("30"), QStringLiteral("auto"), QStringLiteral("allowances_charges"),
                         {{QStringLiteral("amount"), QStringLiteral("F")}, {QStringLiteral("reason"), QStringLiteral("B")}}},
        std::nullopt};
    Invoice invoice = clean_invoice();
    test::make_mixed_rates(invoice);
    // Index 2 is the surcharge of make_mixed_rates, changed in the same way as in the table above.
    invoice.allowances_charges[2].reason.clear();
    invoice.allowances_charges[2].reason_code.clear();
    // The note names the surcharge with its amount in German format, then column B, the column
    // mapped to the reason, with the dialog path to it, and ends with both rule ids.
    EXPECT_EQ(RuleCheck(FieldSources(mapping)).notes(invoice, BOTH),
              QStringList{QStringLiteral("Regelprüfung: Zuschlag (5,95 €) hat weder Grund noch Grund-Code – Spalte B (Mapping › "
                                         "Weitere Angaben › Rabatte und Zuschläge in Zeilen › Grund) füllen (BR-38, "
                                         "BR-CO-22)")});
}

// A bookkeeper finds the field by the words of the dialogs, never by a key of the files.
TEST(RuleCheck, NotesNameTheCellOrDialogFieldAndEndWithTheRule)
{
    // Two findings are set up: no due date or terms, and no seller city.
    Invoice invoice = clean_invoice();
    invoice.due_date.reset();
    invoice.payment_terms.clear();
    invoice.seller.city.clear();
    // Only the due date is mapped, to cell F7, so the note names that cell and says payment terms
    // have no cell. The city is a setting, so its note points to the settings dialog and says what
    // the file would carry instead; it comes first in the list.
    const RuleCheck check(FieldSources(fixed_cells({{QStringLiteral("due_date"), QStringLiteral("F7")}})));
    EXPECT_EQ(check.notes(invoice, BOTH),
              (QStringList{
                  QStringLiteral("Regelprüfung: Ort des Verkäufers fehlt (in der eRechnung stünde „Unbekannt“) – unter "
                                 "Einstellungen › Verkäufer › Stadt eintragen (BR-DE-3)"),
                  QStringLiteral("Regelprüfung: Weder Fälligkeitsdatum noch Zahlungsbedingungen angegeben – "
                                 "Mapping › Fälligkeitsdatum (Zelle F7) oder Mapping › Zahlungsbedingungen (keiner "
                                 "Zelle zugeordnet) füllen (BR-CO-25)"),
              }));
}

TEST(RuleCheck, ANoteTheReaderAlreadyGaveIsNotRepeated)
{
    Invoice invoice = clean_invoice(QStringLiteral("AE"));
    invoice.buyer.tax_id.clear();
    // The reader's warning already names BR-AE-02 in parentheses.
    invoice.parse_warnings << QStringLiteral(
        "Reverse Charge: USt-IdNr. des Kunden fehlt – in der eRechnung Pflicht (BR-AE-02).");
    // The finding stays, but its note is left out, so the user is not told twice.
    EXPECT_EQ(rule_ids(RuleCheck().findings(invoice, BOTH)), QStringList{QStringLiteral("BR-AE-02")});
    EXPECT_TRUE(RuleCheck().notes(invoice, BOTH).isEmpty());
}

TEST(RuleCheck, SourcesOfTheThreeModes)
{
    // In named-range mode a mapped field is named by its range name and an unmapped one is said to
    // have no name.
    ExcelMapping named;
    named.mode = MappingMode::NamedRanges;
    named.named_ranges = {{QStringLiteral("due_date"), QStringLiteral("Faellig")}};
    EXPECT_EQ(FieldSources(named).field(u"due_date"), QStringLiteral("Mapping › Fälligkeitsdatum (Name „Faellig“)"));
    EXPECT_EQ(FieldSources(named).field(u"buyer_name"),
              QStringLiteral("Mapping › Kundenname (keinem Namen zugeordnet)"));

    // In keyword-scan mode a field is found by the cell right of its label.
    ExcelMapping keywords;
    keywords.mode = MappingMode::KeywordScan;
    EXPECT_EQ(FieldSources(keywords).field(u"invoice_date"),
              QStringLiteral("die Zelle rechts neben der Beschriftung „Rechnungsdatum“"));
    // The due date has no label to scan for, so its text points to the fixed cell addresses mode.
    EXPECT_TRUE(FieldSources(keywords).field(u"due_date").contains(QStringLiteral("„Feste Zelladressen“")));

    // Line columns are named by their letter with the dialog path; an unmapped column is said to
    // have none.
    ExcelMapping lines;
    lines.line_items = LineItemsMapping{{}, {}, QStringLiteral("line_items"), {{QStringLiteral("line_total"), QStringLiteral("F")}}};
    EXPECT_EQ(FieldSources(lines).column(u"line_total"), QStringLiteral("Spalte F (Mapping › Positionen › Gesamtpreis)"));
    EXPECT_EQ(FieldSources(lines).column(u"unit"), QStringLiteral("Mapping › Positionen › Einheit (keiner Spalte zugeordnet)"));
}

TEST(RuleCheck, SettingsAndMappingKeysAreNamedByTheirDialogFields)
{
    // Setting keys and mapping keys are turned into the path of their dialog field; the
    // representative's IBAN has no field and falls back to config.yaml with its raw key.
    const std::pair<QString, QString> cases[] = {
        {FieldSources::setting(u"seller.contact_name"), QStringLiteral("Einstellungen › Verkäufer › Ansprechpartner")},
        {FieldSources::setting(u"seller.contact_phone"), QStringLiteral("Einstellungen › Verkäufer › Telefon")},
        {FieldSources::setting(u"seller.country_code"), QStringLiteral("Einstellungen › Verkäufer › Land")},
        {FieldSources::setting(u"seller.creditor_id"), QStringLiteral("Einstellungen › Verkäufer › Gläubiger-ID")},
        {FieldSources::setting(u"seller.electronic_address_scheme"),
         QStringLiteral("Einstellungen › Verkäufer › Weitere Angaben nach EN 16931 › Schema der el. Adresse")},
        {FieldSources::setting(u"seller.identifiers"),
         QStringLiteral("Einstellungen › Verkäufer › Weitere Angaben nach EN 16931 › Weitere Kennungen")},
        {FieldSources::setting(u"seller.tax_representative.tax_id"),
         QStringLiteral("Einstellungen › Verkäufer › Weitere Angaben nach EN 16931 › Steuerlicher Vertreter › USt-IdNr.")},
        {FieldSources::setting(u"seller.tax_representative.iban"),
         QStringLiteral("config.yaml › seller.tax_representative.iban")},
        {FieldSources::mapping_key(u"tax.category"), QStringLiteral("Mapping › Umsatzsteuer › Steuerkategorie")},
        {FieldSources::mapping_key(u"tax.exemptions.K.code"),
         QStringLiteral("Mapping › Weitere Angaben › Befreiungsgründe weiterer Kategorien › Kategorie K, Code")},
        {FieldSources().field(u"payee_name"), QStringLiteral("Mapping › Weitere Angaben › Zahlungsempfänger (keiner Zelle zugeordnet)")},
    };
    for (const auto& [named, expected] : cases) {
        EXPECT_EQ(named, expected);
    }
}

TEST(RuleCheck, ATaxRepresentativeWithoutVatIdIsSentToItsRowInTheSettings)
{
    Invoice invoice = clean_invoice();
    invoice.tax_representative.name = QStringLiteral("Steuerkanzlei Süd");
    // A representative with only a name is an error, not a hint, and its message ends with the
    // settings path to the VAT id field.
    const RuleVerdict verdict = RuleCheck().verdict(invoice, BOTH);
    ASSERT_EQ(verdict.errors.size(), 1);
    EXPECT_TRUE(verdict.errors[0].endsWith(QStringLiteral("Steuerlicher Vertreter ohne USt-IdNr. – unter Einstellungen › "
                                                          "Verkäufer › Weitere Angaben nach EN 16931 › Steuerlicher "
                                                          "Vertreter › USt-IdNr. eintragen (BR-56)")))
        << verdict.errors[0].toStdString();
}

// Only what the official validation rejects makes an invoice invalid; the rules it merely warns
// about, placeholders and the reader's own notes are hints. A reader note that tells an error in
// its own words is that error.
TEST(RuleCheck, VerdictSortsErrorsFromHints)
{
    Invoice invoice = clean_invoice();
    invoice.seller.contact.clear();                       // BR-DE-5: rejected
    invoice.seller.phone = QStringLiteral("12");          // BR-DE-27: warned only
    invoice.buyer.email = QStringLiteral("kein@adresse"); // BT-49: our own hint
    // The reader's warning naming BR-02 counts as that error, and with the invoice number also
    // cleared the rule check's own BR-02 does not appear a second time.
    invoice.parse_warnings << QStringLiteral("Zeile 12 ohne Menge übersprungen.")
                           << QStringLiteral("Rechnungsnummer in Zelle B1 fehlt (BR-02).");
    invoice.invoice_number.clear();
    const RuleVerdict verdict = RuleCheck().verdict(invoice, BOTH);
    // Two errors: the reader's BR-02 and BR-DE-5.
    ASSERT_EQ(verdict.errors.size(), 2);
    EXPECT_EQ(verdict.errors[0], QStringLiteral("Rechnungsnummer in Zelle B1 fehlt (BR-02)."));
    EXPECT_TRUE(verdict.errors[1].endsWith(QStringLiteral("(BR-DE-5)"))) << verdict.errors[1].toStdString();
    ASSERT_EQ(verdict.hints.size(), 3);
    EXPECT_EQ(verdict.hints[0], QStringLiteral("Zeile 12 ohne Menge übersprungen."));
    EXPECT_TRUE(verdict.hints[1].endsWith(QStringLiteral("(BR-DE-27)"))) << verdict.hints[1].toStdString();
    EXPECT_TRUE(verdict.hints[2].endsWith(QStringLiteral("(BT-49)"))) << verdict.hints[2].toStdString();

    // The clean invoice gives no errors at all.
    EXPECT_TRUE(RuleCheck().verdict(clean_invoice(), BOTH).errors.isEmpty());
}

TEST(IdentifierChecks, IbanLeitwegIdEmailAndCountry)
{
    // IBANs pass with or without blanks, and fail on a changed last digit, on a short number and
    // in lower case.
    EXPECT_TRUE(is_valid_iban(u"DE89 3704 0044 0532 0130 00"));
    EXPECT_TRUE(is_valid_iban(u"GB82WEST12345698765432"));
    EXPECT_FALSE(is_valid_iban(u"DE89 3704 0044 0532 0130 01"));
    EXPECT_FALSE(is_valid_iban(u"DE00 1234"));
    EXPECT_FALSE(is_valid_iban(u"de89370400440532013000"));

    // Both Leitweg-ID forms shown pass; blanks in place of hyphens, a too-short ID and one with a
    // wrong tail fail.
    EXPECT_TRUE(is_valid_leitweg_id(u"991-33333TEST-33"));
    EXPECT_TRUE(is_valid_leitweg_id(u"04011000-1234512345-06"));
    EXPECT_FALSE(is_valid_leitweg_id(u"04011000-12345-67"));
    EXPECT_FALSE(is_valid_leitweg_id(u"991 33333TEST 33"));
    EXPECT_FALSE(is_valid_leitweg_id(u"9-33"));

    // An address needs a dot in its domain and no blank.
    EXPECT_TRUE(is_valid_email(u"rechnung@firma.de"));
    EXPECT_FALSE(is_valid_email(u"rechnung@firma"));
    EXPECT_FALSE(is_valid_email(u"rech nung@firma.de"));

    // Country codes pass as two upper-case letters, XI among them; lower case, a digit and a
    // leading blank fail.
    EXPECT_TRUE(is_country_code(u"DE"));
    EXPECT_TRUE(is_country_code(u"XI"));
    EXPECT_FALSE(is_country_code(u"de"));
    EXPECT_FALSE(is_country_code(u"1A"));
    EXPECT_FALSE(is_country_code(u" D"));
    // EL passes as a VAT id prefix, and a number with no letters in front fails.
    EXPECT_TRUE(has_vat_id_prefix(u"EL123456789"));
    EXPECT_FALSE(has_vat_id_prefix(u"123456789"));
}

}  // namespace
}  // namespace tabulon
