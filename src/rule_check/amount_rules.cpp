/*
 * Checks an invoice's amounts against the figures its XML files state, and records each mismatch
 * as a German RuleFinding naming the rule ids and where the user should correct it. Every exported
 * check takes the shared RuleContext (invoice, field sources, target syntax) and appends to the
 * caller's findings list; none of them clears it or depends on another having run. Amounts are
 * compared after cents(), so fractions of a cent are judged as the files round them. Discounts and
 * surcharges at document and line level share check_allowance_charge and differ only in their
 * place text, rule ids and sources.
 */
#include "rule_check/amount_rules.h"

#include "invoice_parser/amount_text.h"
#include "invoice_parser/unit_code.h"
#include "invoice_parser/vat_breakdown.h"
#include "invoice_parser/vat_category.h"
#include "rule_check/identifier_checks.h"
#include "rule_check/rule_text.h"

namespace tabulon {

namespace {

using Findings = QList<RuleFinding>;

// Rule id of the finding raised when a discount or surcharge does not match its base times its
// percentage; only checked where XRechnung holds.
const QString AMOUNT_FROM_PERCENTAGE = QStringLiteral("PEPPOL-EN16931-R040");

// What the XRechnung rules allow between an amount and its base times its percentage.
const Decimal PERCENTAGE_SLACK = Decimal::from_string(u"0.02");

// Whether the amount of a discount or surcharge given by percentage is not its base times its
// percentage, as the files state the three (base and amount to the cent, the percentage to two
// places).
bool off_its_percentage(const AllowanceCharge& allowance_charge)
{
    // Without both a base and a percentage there is nothing to compare, so such an entry never
    // counts as off.
    if (!allowance_charge.base_amount || !allowance_charge.percentage) {
        return false;
    }
    // The percentage is first rounded half-even to two places, as the file writes it; e.g. base
    // 200.00 and percentage 12.345 give 200.00 × 12.34 / 100 = 24.68.
    const Decimal expected =
        cents(*allowance_charge.base_amount) * allowance_charge.percentage->quantize(2, Rounding::HalfEven) / Decimal(100);
    // The comparison is strict: with expected 24.68, an amount of 24.70 passes (difference 0.02)
    // and 24.71 fails.
    return (cents(allowance_charge.amount) - expected).abs() > PERCENTAGE_SLACK;
}

// Builds the message part shown with the percentage finding, from the base and the percentage as
// read, e.g. percentage 10 of 50.00 gives 5.00; it dereferences both optionals, so it is only
// called once off_its_percentage has seen them set.
QString percentage_text(const AllowanceCharge& allowance_charge)
{
    return QStringLiteral("%1 von %2 sind %3")
        .arg(percent_text(*allowance_charge.percentage), euro_text(*allowance_charge.base_amount),
             euro_text(*allowance_charge.base_amount * *allowance_charge.percentage / Decimal(100)));
}

// The reason rule ids of a discount or surcharge, at document or line level.
QStringList reason_ids(const AllowanceCharge& allowance_charge, bool line_level)
{
    // Line-level entries use BR-42/BR-44 and BR-CO-23/24, document-level ones BR-33/BR-38 and
    // BR-CO-21/22; the first id of each pair follows allowance versus charge.
    if (line_level) {
        return allowance_charge.is_charge ? QStringList{QStringLiteral("BR-44"), QStringLiteral("BR-CO-24")}
                                          : QStringList{QStringLiteral("BR-42"), QStringLiteral("BR-CO-23")};
    }
    return allowance_charge.is_charge ? QStringList{QStringLiteral("BR-38"), QStringLiteral("BR-CO-22")}
                                      : QStringList{QStringLiteral("BR-33"), QStringLiteral("BR-CO-21")};
}

// Reason, reason code and percentage of one discount or surcharge; `place` names it ("Rabatt …" or
// "Position 3: Rabatt …"), `reason_source` and `code_source` where its reason and code come from.
void check_allowance_charge(const RuleContext& context, const AllowanceCharge& allowance_charge, const QString& place,
                            bool line_level, const QString& reason_source, const QString& code_source,
                            Findings& findings)
{
    // The code is trimmed so a code made only of blanks counts as missing and a code with spaces
    // around it is looked up without them.
    const QString code = allowance_charge.reason_code.trimmed();
    // The missing-reason finding only fires when both are absent; either one alone satisfies it.
    if (blank(allowance_charge.reason) && code.isEmpty()) {
        findings << RuleFinding{QStringLiteral("%1 hat weder Grund noch Grund-Code – %2 füllen").arg(place, reason_source),
                                reason_ids(allowance_charge, line_level)};
    }
    if (!code.isEmpty()) {
        // Charges and allowances are looked up in different code lists, so a valid allowance code
        // such as 95 is still reported on a charge.
        const bool known = allowance_charge.is_charge ? is_charge_reason_code(code) : is_allowance_reason_code(code);
        if (!known) {
            findings << RuleFinding{
                allowance_charge.is_charge
                    ? QStringLiteral("%1: Grund-Code „%2“ steht nicht in der Liste der Zuschlagsgründe (UNTDID 7161, "
                                     "z. B. „FC“ Fracht, „ABL“ Verpackung) – %3 korrigieren")
                          .arg(place, code, code_source)
                    : QStringLiteral("%1: Grund-Code „%2“ steht nicht in der Liste der Rabattgründe (UNTDID 5189, "
                                     "z. B. „95“ Rabatt, „100“ Sonderrabatt) – %3 korrigieren")
                          .arg(place, code, code_source),
                {allowance_charge.is_charge ? QStringLiteral("BR-CL-20") : QStringLiteral("BR-CL-19")}};
        }
    }
    // This third check runs independently of the two above, so one entry can yield up to three
    // findings.
    if (xrechnung_holds(context) && off_its_percentage(allowance_charge)) {
        findings << RuleFinding{QStringLiteral("%1 passt nicht zu seinem Prozentsatz (%2) – Betrag und Prozentsatz in "
                                               "Excel prüfen")
                                    .arg(place, percentage_text(allowance_charge)),
                                {AMOUNT_FROM_PERCENTAGE}};
    }
}

}  // namespace

// Returns early on an invoice without lines; line_items reports that case with BR-16 when the
// mapping names lines.
void line_sum(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    if (invoice.line_items.isEmpty()) {
        return;
    }
    Decimal lines;
    for (const LineItem& line : invoice.line_items) {
        // Each line total is rounded to the cent before summing, so the sum matches what the files
        // state line by line rather than the exact arithmetic.
        lines += cents(line.line_total);
    }
    const Decimal net = cents(invoice.net_total);
    // Exact equality in cents passes with no finding; any difference, however small, yields at
    // least BR-CO-10.
    if (lines == net) {
        return;
    }
    QStringList ids{QStringLiteral("BR-CO-10")};
    // With one group its taxable amount is the net total; several groups are summed from the lines.
    const QList<VatGroup> groups = vat_groups(invoice);
    // The category rule is only added when there is exactly one group with a known category and
    // the difference is beyond tolerance; otherwise the finding carries BR-CO-10 alone.
    const VatCategory* category = groups.size() == 1 ? find_vat_category(groups.first().category) : nullptr;
    if (category && beyond_tolerance(lines, net)) {
        ids << category->rule(u"08");
    }
    findings << RuleFinding{QStringLiteral("Summe der Positionen %1 weicht vom Nettobetrag %2 ab – %3 und %4 prüfen")
                                .arg(euro_text(lines), euro_text(invoice.net_total), context.sources.column(u"line_total"),
                                     context.sources.field(u"net_total")),
                            ids};
}

// Checks each VAT group from vat_breakdown, then the invoice VAT against the sum of the groups'
// cent-rounded taxes.
void vat_amounts(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    const QList<VatGroup> groups = vat_breakdown(invoice);
    Decimal sum;
    QStringList parts;
    for (const VatGroup& group : groups) {
        const Decimal basis = cents(group.basis);
        const Decimal tax = cents(group.tax);
        sum += tax;
        // The group's tax enters the sum and the message parts before its category is looked up,
        // so groups with an unknown category still count towards the BR-CO-14 total.
        parts << QStringLiteral("%1 von %2 = %3").arg(percent_text(group.rate), euro_text(basis), euro_text(tax));
        const VatCategory* category = find_vat_category(group.category);
        if (!category) {
            continue;
        }
        // Categories without VAT only need a tax of zero; the rate times basis check below is
        // skipped for them.
        if (category->rate == CategoryRate::Zero || category->rate == CategoryRate::Absent) {
            if (!tax.is_zero()) {
                findings << RuleFinding{QStringLiteral("Steuerkategorie %1 (%2) hat keine USt, der USt-Betrag ist aber %3 – "
                                                       "%4 prüfen")
                                            .arg(category->code, category->name, euro_text(tax),
                                                 context.sources.field(u"vat_amount")),
                                        {category->rule(u"09"), QStringLiteral("BR-CO-17")}};
            }
            continue;
        }
        // The expected tax rounds half-up to the cent; e.g. basis 19.99 at 19 % gives 3.7981, so
        // 3.80.
        const Decimal expected = (basis * group.rate / Decimal(100)).quantize(2, Rounding::HalfUp);
        if (beyond_tolerance(tax, expected)) {
            findings << RuleFinding{QStringLiteral("USt-Betrag %1 passt nicht zu %2 von %3 (das wären %4) – %5 und %6 prüfen")
                                        .arg(euro_text(tax), percent_text(group.rate), euro_text(basis), euro_text(expected),
                                             context.sources.field(u"vat_amount"), context.sources.field(u"vat_rate")),
                                    {category->rule(u"09"), QStringLiteral("BR-CO-17")}};
        }
    }
    // Compared exactly in cents, with no tolerance, unlike the per-group check above.
    if (cents(invoice.vat_amount) != sum) {
        findings << RuleFinding{QStringLiteral("USt-Betrag %1 ist nicht die Summe der USt je Steuersatz (%2; zusammen %3) – "
                                               "%4 prüfen")
                                    .arg(euro_text(invoice.vat_amount), parts.join(QStringLiteral("; ")), euro_text(sum),
                                         context.sources.field(u"vat_amount")),
                                {QStringLiteral("BR-CO-14")}};
    }
}

// Compares the totals from monetary_totals with each other and with the document discounts and
// surcharges, each term rounded to the cent on its own.
void document_totals(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    const MonetaryTotals totals = monetary_totals(invoice);
    Decimal allowances;
    Decimal charges;
    // Each entry goes into the allowance or the charge sum by its is_charge flag.
    for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        (allowance_charge.is_charge ? charges : allowances) += cents(allowance_charge.amount);
    }
    QStringList ids;
    if (cents(totals.allowance_total) != allowances) {
        ids << QStringLiteral("BR-CO-11");
    }
    if (cents(totals.charge_total) != charges) {
        ids << QStringLiteral("BR-CO-12");
    }
    if (cents(totals.tax_basis) !=
        cents(totals.line_total) - cents(totals.allowance_total) + cents(totals.charge_total)) {
        ids << QStringLiteral("BR-CO-13");
    }
    if (cents(totals.grand_total) != cents(totals.tax_basis) + cents(totals.vat_total)) {
        ids << QStringLiteral("BR-CO-15");
    }
    if (cents(totals.due_payable) != cents(totals.grand_total) - cents(totals.prepaid) + cents(totals.rounding)) {
        ids << QStringLiteral("BR-CO-16");
    }
    // All failed relations are gathered into one finding, since they share one cause: amounts with
    // fractions of a cent.
    if (ids.isEmpty()) {
        return;
    }
    findings << RuleFinding{QStringLiteral("Beträge mit Bruchteilen eines Cents gehen auf Cent gerundet nicht in den "
                                           "Summen auf – in Excel auf volle Cent runden: %1, %2, %3, %4, %5")
                                .arg(context.sources.field(u"net_total"), context.sources.field(u"vat_amount"),
                                     context.sources.allowance_charge(u"amount", u"allowance_amount"),
                                     context.sources.field(u"prepaid_amount"), context.sources.field(u"rounding_amount")),
                            ids};
}

void document_allowances_charges(const RuleContext& context, Findings& findings)
{
    for (const AllowanceCharge& allowance_charge : context.invoice.allowances_charges) {
        const bool charge = allowance_charge.is_charge;
        // Document-level entries take their reason and code sources from the allowance or charge
        // setting that matches the entry's kind.
        check_allowance_charge(context, allowance_charge, allowance_charge_name(allowance_charge), false,
                               context.sources.allowance_charge(u"reason", charge ? u"charge_reason" : u"allowance_reason"),
                               context.sources.allowance_charge(u"reason_code",
                                                                charge ? u"charge_reason_code" : u"allowance_reason_code"),
                               findings);
    }
}

void line_items(const RuleContext& context, Findings& findings)
{
    // Without lines of its own only an invoice whose mapping names none is written at all as
    // the files need it: with one summary line.
    if (context.invoice.line_items.isEmpty() && context.invoice.lines_mapped) {
        // This finding does not stop the loop, which then simply has no lines to check.
        findings << RuleFinding{QStringLiteral("Keine Positionen gelesen, obwohl das Mapping Positionen vorsieht – %1 "
                                               "und die Zeilen prüfen")
                                    .arg(context.sources.column(u"description")),
                                {QStringLiteral("BR-16")}};
    }
    for (const LineItem& line : context.invoice.line_items) {
        // A missing description is only reported when UBL is written.
        if (writes(context, InvoiceSyntax::Ubl) && blank(line.description)) {
            findings << RuleFinding{QStringLiteral("Position %1 hat keine Bezeichnung – %2 füllen")
                                        .arg(line.position, context.sources.column(u"description")),
                                    {QStringLiteral("BR-25")}};
        }
        // An unknown unit is reported with the C62 fallback mentioned in the message text.
        if (!un_ece_unit_code(line.unit)) {
            findings << RuleFinding{QStringLiteral("Position %1: Einheit „%2“ ist unbekannt – in der eRechnung steht "
                                                   "„Stück“ (C62); in %3 ein übliches Wort (Stk, Std, Tage, kg, "
                                                   "pauschal) oder einen UN/ECE-Code (HUR, DAY, KWH) eintragen")
                                        .arg(line.position, line.unit, context.sources.column(u"unit")),
                                    {QStringLiteral("BR-CL-23")}};
        }
        // Only a negative unit price is reported; zero passes.
        if (line.unit_price.is_negative()) {
            findings << RuleFinding{QStringLiteral("Position %1 hat einen negativen Einzelpreis (%2) – einen Abzug als "
                                                   "negative Menge schreiben, %3 prüfen")
                                        .arg(line.position, euro_text(line.unit_price), context.sources.column(u"unit_price")),
                                    {QStringLiteral("BR-27")}};
        }
        for (const AllowanceCharge& allowance_charge : line.allowances_charges) {
            const bool charge = allowance_charge.is_charge;
            // Line entries are named after their line's position and checked with the line-level
            // rule ids.
            check_allowance_charge(
                context, allowance_charge,
                QStringLiteral("Position %1: %2").arg(line.position, allowance_charge_name(allowance_charge)),
                true, context.sources.column(charge ? u"charge_reason" : u"allowance_reason"),
                context.sources.column(charge ? u"charge_reason" : u"allowance_reason"), findings);
        }
    }
}

}  // namespace tabulon
