/*
 * Checks a received invoice in two passes and merges them into one verdict. cross_check compares
 * the totals and VAT breakdown the file states with what monetary_totals and vat_groups compute
 * from the invoice as read. check then adds the general RuleCheck findings and turns some rules
 * into hints for received files. The anonymous helpers append RuleFinding entries to a list that
 * cross_check owns. check also adds the reader's unheld notes and the attachment names as hints,
 * and the verdict is valid only when no error remains.
 */
#include "einvoice_reader/received_check.h"

#include "invoice_parser/amount_text.h"
#include "invoice_parser/vat_breakdown.h"
#include "invoice_parser/vat_category.h"

#include <algorithm>

namespace tabulon {

namespace {

// Appends one finding when the file states the amount and it differs from the computed one at two
// decimals; the finding names the term, the element, both amounts and `how`, tagged with `rule`.
// An absent amount is skipped here, so presence of required totals is tested separately in
// cross_check.
void compare(const StatedAmount& stated, const Decimal& own, const QString& how, const char* rule,
             QList<RuleFinding>& findings)
{
    if (!stated.value || stated.value->quantize(2) == own.quantize(2)) {
        return;
    }
    findings << RuleFinding{QStringLiteral("%1 (%2) ist laut Datei %3, %4 ergibt %5")
                                .arg(QString::fromUtf8(stated.term), stated.element, euro_text(*stated.value), how,
                                     euro_text(own)),
                            {QString::fromUtf8(rule)}};
}

// Categories without a rate are named by category alone, the others with their percentage; the
// same text serves for stated and computed groups.
QString group_name(const VatGroup& group)
{
    return has_no_rate(group.category) ? QStringLiteral("Kategorie %1").arg(group.category)
                                       : QStringLiteral("Kategorie %1 zu %2").arg(group.category, percent_text(group.rate));
}

// Matches groups in both directions by category and by rate at two decimals: each stated group
// needs a computed counterpart with the same net basis, and each computed group must be stated.
void compare_breakdown(const ReceivedInvoice& received, QList<RuleFinding>& findings)
{
    const QList<VatGroup> own = vat_groups(received.invoice);
    const QString& element = received.stated.breakdown_element;
    for (const VatGroup& stated : received.stated.breakdown) {
        const auto match = std::find_if(own.begin(), own.end(), [&stated](const VatGroup& group) {
            return group.category == stated.category && group.rate.quantize(2) == stated.rate.quantize(2);
        });
        if (match == own.end()) {
            findings << RuleFinding{QStringLiteral("Die Umsatzsteuer-Aufschlüsselung (BG-23, %1) nennt %2, aber keine "
                                                   "Position und kein Nachlass oder Zuschlag hat diese Kategorie")
                                        .arg(element, group_name(stated)),
                                    {QStringLiteral("BR-CO-18")}};
            // An unmatched stated group gets only the BR-CO-18 finding; its basis and tax are not
            // checked.
            continue;
        }
        // The rule id is built from the category, so category S gives BR-S-08.
        if (stated.basis.quantize(2) != match->basis.quantize(2)) {
            findings << RuleFinding{QStringLiteral("Der Nettobetrag der %1 (BT-116, %2) ist laut Datei %3, die "
                                                   "Positionen, Nachlässe und Zuschläge ergeben %4")
                                        .arg(group_name(stated), element, euro_text(stated.basis), euro_text(match->basis)),
                                    {QStringLiteral("BR-%1-08").arg(stated.category)}};
        }
        // The expected tax is derived from the stated basis, not the computed one. Example: basis
        // 100.05 at rate 19 gives 19.0095, rounded half up to 19.01.
        const Decimal expected = (stated.basis * stated.rate / Decimal(100)).quantize(2, Rounding::HalfUp);
        // A difference of exactly 0.01 is tolerated: stated 19.00 against expected 19.01 passes,
        // 18.99 does not. Categories without a rate skip this test.
        if (!has_no_rate(stated.category) && (stated.tax.quantize(2) - expected).abs() > Decimal::from_string(u"0.01")) {
            findings << RuleFinding{QStringLiteral("Die Umsatzsteuer der %1 (BT-117, %2) ist laut Datei %3, %4 von %5 "
                                                   "sind %6")
                                        .arg(group_name(stated), element, euro_text(stated.tax), percent_text(stated.rate),
                                             euro_text(stated.basis), euro_text(expected)),
                                    {QStringLiteral("BR-CO-17")}};
        }
    }
    // Second direction: a computed group with no stated entry of the same category and rate is
    // also reported under BR-CO-18.
    for (const VatGroup& group : own) {
        const bool stated = std::any_of(received.stated.breakdown.begin(), received.stated.breakdown.end(),
                                        [&group](const VatGroup& entry) {
                                            return entry.category == group.category
                                                   && entry.rate.quantize(2) == group.rate.quantize(2);
                                        });
        if (!stated) {
            findings << RuleFinding{QStringLiteral("Die Umsatzsteuer-Aufschlüsselung (BG-23, %1) fehlt für %2")
                                        .arg(element, group_name(group)),
                                    {QStringLiteral("BR-CO-18")}};
        }
    }
}

}  // namespace

QList<RuleFinding> ReceivedCheck::cross_check(const ReceivedInvoice& received)
{
    QList<RuleFinding> findings;
    // The totals as computed from the invoice's lines, allowances and charges, against which each
    // stated total is compared.
    const MonetaryTotals own = monetary_totals(received.invoice);
    const StatedTotals& stated = received.stated;
    compare(stated.allowance_total, own.allowance_total, QStringLiteral("die Summe der Nachlässe"), "BR-CO-11", findings);
    compare(stated.charge_total, own.charge_total, QStringLiteral("die Summe der Zuschläge"), "BR-CO-12", findings);
    compare(stated.tax_basis, own.tax_basis, QStringLiteral("Positionssumme − Nachlässe + Zuschläge"), "BR-CO-13", findings);
    compare(stated.grand_total, own.grand_total, QStringLiteral("Nettosumme + Umsatzsteuer"), "BR-CO-15", findings);
    compare(stated.due_payable, own.due_payable, QStringLiteral("Bruttosumme − Vorauszahlung + Rundung"), "BR-CO-16",
            findings);
    // compare ignores absent values, so the required BT-106 and BT-115 are tested for presence
    // here; a missing BT-115 yields only this finding and no mismatch.
    if (!stated.line_total.value) {
        findings << RuleFinding{QStringLiteral("Die Summe der Positionen (BT-106, %1) fehlt").arg(stated.line_total.element),
                                {QStringLiteral("BR-12")}};
    }
    if (!stated.due_payable.value) {
        findings << RuleFinding{QStringLiteral("Der Zahlbetrag (BT-115, %1) fehlt").arg(stated.due_payable.element),
                                {QStringLiteral("BR-15")}};
    }
    compare_breakdown(received, findings);
    return findings;
}

// Only a file whose profile contains "xrechnung" in any case and whose syntax text starts with
// "UBL" gets the UBL rules; every other file, including one with an empty profile, gets the CII
// rules.
InvoiceSyntaxes ReceivedCheck::syntaxes_of(const ReceivedInvoice& received)
{
    const bool xrechnung = received.profile.contains(QStringLiteral("xrechnung"), Qt::CaseInsensitive);
    const bool ubl = received.syntax.startsWith(QStringLiteral("UBL"));
    return xrechnung && ubl ? InvoiceSyntax::Ubl : InvoiceSyntax::Cii;
}

ReceivedVerdict ReceivedCheck::check(const ReceivedInvoice& received)
{
    ReceivedVerdict verdict;
    // Cross-check findings are worded with note(), the rule check's with received_note(); both are
    // split into errors and hints by is_error.
    for (const RuleFinding& finding : cross_check(received)) {
        (finding.is_error() ? verdict.errors : verdict.hints) << finding.note();
    }
    // A received invoice carries no reader warnings, so the rule check's verdict is its findings.
    const Party& seller = received.invoice.seller;
    // Any one of the seller's id, identifier or identifier list counts as identified.
    const bool seller_identified = !seller.id.isEmpty() || !seller.identifier.isEmpty() || !seller.identifiers.isEmpty();
    // The clean-vehicles guideline (CVD) classifies items under a list of its own, which the
    // official validation then reports as information only.
    const bool clean_vehicles = received.profile.contains(QStringLiteral(":cvd_"), Qt::CaseInsensitive);
    // A finding whose rule list is exactly BR-CO-26 is dropped for an identified seller. BR-DE-15
    // always, and BR-CL-13 under a CVD profile, become hints even when is_error holds. The
    // rule_ids comparisons match only a list that holds that single id.
    for (const RuleFinding& finding : RuleCheck().findings(received.invoice, syntaxes_of(received))) {
        // Our writers leave the seller identifier (BT-29) out of the CII, so the rule check does
        // not count it for BR-CO-26; a received file that states it meets the rule.
        if (seller_identified && finding.rule_ids == QStringList{QStringLiteral("BR-CO-26")}) {
            continue;
        }
        // The Leitweg-ID's form and check digit are our own check for what we send: a received
        // file's buyer reference (BT-10) is only a Leitweg-ID where the buyer is a public body,
        // and the official validation does not test it.
        const bool error = finding.is_error() &&
                           !(clean_vehicles && finding.rule_ids == QStringList{QStringLiteral("BR-CL-13")}) &&
                           finding.rule_ids != QStringList{QStringLiteral("BR-DE-15")};
        (error ? verdict.errors : verdict.hints) << finding.received_note();
    }
    // The reader's unheld notes and the attachment names only ever add hints, so they never change
    // validity.
    for (const QString& note : received.unheld) {
        verdict.hints << QStringLiteral("Nicht übernommen: %1").arg(note);
    }
    for (const QString& attachment : received.attachments) {
        verdict.hints << QStringLiteral("Anhang (nicht angezeigt): %1").arg(attachment);
    }
    // valid is set last, after every source of errors has been added.
    verdict.valid = verdict.errors.isEmpty();
    return verdict;
}

}  // namespace tabulon
