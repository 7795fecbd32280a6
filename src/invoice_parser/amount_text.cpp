/*
 * Formats decimals for bookkeeper notes with a decimal comma: amounts rounded half-even to cents,
 * rates with trailing zeros dropped.
 */
#include "invoice_parser/amount_text.h"

namespace tabulon {

QString euro_text(const Decimal& amount)
{
    return amount.quantize(2, Rounding::HalfEven).to_string().replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" €");
}

QString percent_text(const Decimal& rate)
{
    return rate.normalized().to_string().replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" %");
}

}  // namespace tabulon
