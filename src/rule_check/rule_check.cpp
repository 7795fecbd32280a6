/*
 * Runs the rule table over an invoice and turns its findings into notes for the user, sorted into
 * errors and hints. findings runs each rule of invoice_rules() in order on one shared RuleContext.
 * notes and verdict each call findings once, then drop any finding whose rule ids a reader warning
 * in invoice.parse_warnings already names, matched by names_rule. Whether a note is an error
 * depends only on its rule ids, through is_error_rule.
 */
#include "rule_check/rule_check.h"

#include "rule_check/invoice_rules.h"

#include <algorithm>

namespace tabulon {

namespace {

// An id counts as named only when ')' or ',' follows it, as in the "(id, id)" form that note()
// writes, so "BR-DE-1" does not match a warning naming "BR-DE-17)".
bool names_rule(const QString& warning, const QString& id)
{
    return warning.contains(id + QLatin1Char(')')) || warning.contains(id + QLatin1Char(','));
}

// True when any id of the finding appears in any warning; an empty id list or no warnings gives
// false.
bool already_told(const QStringList& warnings, const QStringList& rule_ids)
{
    for (const QString& id : rule_ids) {
        for (const QString& warning : warnings) {
            if (names_rule(warning, id)) {
                return true;
            }
        }
    }
    return false;
}

// The rules of the official XRechnung validation that report a warning only (their flag, or the
// level the validator's scenario gives them).
bool only_warned(const QString& id)
{
    static const QStringList warned{QStringLiteral("BR-DE-17"), QStringLiteral("BR-DE-21"),
                                    QStringLiteral("BR-DE-26"), QStringLiteral("BR-DE-27"),
                                    QStringLiteral("BR-DE-28"), QStringLiteral("BR-CL-21"),
                                    QStringLiteral("BR-CL-23")};
    return warned.contains(id);
}

// BR-CO-10 is an error, BR-DE-17 a hint by the list above, and an id with any other prefix, such
// as a business term, is always a hint.
bool is_error_rule(const QString& id)
{
    return (id.startsWith(QStringLiteral("BR-")) || id.startsWith(QStringLiteral("PEPPOL-"))) && !only_warned(id);
}

}  // namespace

QString RuleFinding::note() const
{
    return QStringLiteral("Regelprüfung: %1 (%2)").arg(text, rule_ids.join(QStringLiteral(", ")));
}

QString RuleFinding::received_note() const
{
    // With no dash the whole text is kept.
    const qsizetype advice = text.lastIndexOf(QStringLiteral(" – "));
    return QStringLiteral("Regelprüfung: %1 (%2)")
        .arg(advice < 0 ? text : text.left(advice), rule_ids.join(QStringLiteral(", ")));
}

bool RuleFinding::is_error() const
{
    // One error id is enough; a finding without ids is a hint.
    return std::any_of(rule_ids.begin(), rule_ids.end(), is_error_rule);
}

RuleCheck::RuleCheck(FieldSources sources) : sources_(std::move(sources)) {}

QList<RuleFinding> RuleCheck::findings(const Invoice& invoice, InvoiceSyntaxes syntaxes) const
{
    QList<RuleFinding> found;
    // With no syntax to write, no rule runs.
    if (!syntaxes) {
        return found;
    }
    const RuleContext context{invoice, sources_, syntaxes};
    for (const RuleFunction rule : invoice_rules()) {
        rule(context, found);
    }
    return found;
}

QStringList RuleCheck::notes(const Invoice& invoice, InvoiceSyntaxes syntaxes) const
{
    QStringList texts;
    for (const RuleFinding& finding : findings(invoice, syntaxes)) {
        if (!already_told(invoice.parse_warnings, finding.rule_ids)) {
            texts << finding.note();
        }
    }
    return texts;
}

RuleVerdict RuleCheck::verdict(const Invoice& invoice, InvoiceSyntaxes syntaxes) const
{
    // The rules run once; both loops below use this list.
    const QList<RuleFinding> found = findings(invoice, syntaxes);
    QStringList error_ids;
    for (const RuleFinding& finding : found) {
        if (finding.is_error()) {
            error_ids << finding.rule_ids;
        }
    }
    RuleVerdict verdict;
    for (const QString& warning : invoice.parse_warnings) {
        const bool tells_error = std::any_of(error_ids.begin(), error_ids.end(),
                                             [&warning](const QString& id) { return names_rule(warning, id); });
        (tells_error ? verdict.errors : verdict.hints) << warning;
    }
    // Reader warnings come first in each list, then the findings not already told.
    for (const RuleFinding& finding : found) {
        if (!already_told(invoice.parse_warnings, finding.rule_ids)) {
            (finding.is_error() ? verdict.errors : verdict.hints) << finding.note();
        }
    }
    return verdict;
}

}  // namespace tabulon
