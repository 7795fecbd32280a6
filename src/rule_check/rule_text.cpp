/*
 * Helpers that the rule functions share to decide which rules apply and to phrase amounts; they
 * keep no state.
 */
#include "rule_check/rule_text.h"

#include "invoice_parser/amount_text.h"

namespace tabulon {

bool writes(const RuleContext& context, InvoiceSyntax syntax)
{
    return context.syntaxes.testFlag(syntax);
}

bool xrechnung_holds(const RuleContext& context, InvoiceSyntax syntax)
{
    if (!writes(context, syntax)) {
        return false;
    }
    // A written CII file falls under the XRechnung rules only with a Leitweg-ID; a whitespace-only
    // ID counts as a value here, unlike in blank().
    return syntax == InvoiceSyntax::Ubl || !context.invoice.leitweg_id.isEmpty();
}

bool xrechnung_holds(const RuleContext& context)
{
    return xrechnung_holds(context, InvoiceSyntax::Ubl) || xrechnung_holds(context, InvoiceSyntax::Cii);
}

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString allowance_charge_name(const AllowanceCharge& allowance_charge)
{
    const QString kind = allowance_charge.is_charge ? QStringLiteral("Zuschlag") : QStringLiteral("Rabatt");
    if (blank(allowance_charge.reason)) {
        return QStringLiteral("%1 (%2)").arg(kind, euro_text(allowance_charge.amount));
    }
    return QStringLiteral("%1 „%2“ (%3)").arg(kind, allowance_charge.reason, euro_text(allowance_charge.amount));
}

Decimal cents(const Decimal& amount)
{
    // 0.125 becomes 0.12 and 0.135 becomes 0.14.
    return amount.quantize(2, Rounding::HalfEven);
}

bool beyond_tolerance(const Decimal& a, const Decimal& b)
{
    // A difference of exactly 1 already counts; 0.99 does not.
    return (a - b).abs() >= Decimal(1);
}

}  // namespace tabulon
