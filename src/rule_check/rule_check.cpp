#include "rule_check/rule_check.h"

#include "rule_check/invoice_rules.h"

namespace tabulon {

namespace {

bool already_told(const QStringList& warnings, const QStringList& rule_ids)
{
    for (const QString& id : rule_ids) {
        for (const QString& warning : warnings) {
            if (warning.contains(id + QLatin1Char(')')) || warning.contains(id + QLatin1Char(','))) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

QString RuleFinding::note() const
{
    return QStringLiteral("Regelprüfung: %1 (%2)").arg(text, rule_ids.join(QStringLiteral(", ")));
}

RuleCheck::RuleCheck(FieldSources sources) : sources_(std::move(sources)) {}

QList<RuleFinding> RuleCheck::findings(const Invoice& invoice, InvoiceSyntaxes syntaxes) const
{
    QList<RuleFinding> found;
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

}  // namespace tabulon
