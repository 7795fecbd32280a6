#pragma once

#include "invoice_parser/decimal.h"
#include "invoice_parser/invoice.h"

#include <QString>

namespace tabulon {

// German number for the printed invoice: two places (half-even), "." between thousands,
// "," as decimal mark, leading "-" for negatives. 1234.5 -> "1.234,50".
QString _fmtn(const Decimal& value);

// German date DD.MM.YYYY; a missing date is shown as an em dash.
QString _fmtd(const OptionalDate& date);

// A percentage as printed beside a discount: no trailing zeros, "," as decimal mark (2.50 -> "2,5").
QString _fmt_percent(const Decimal& percentage);

// The VAT rate as the whole number shown in the totals label (half-even: 7.5 -> "8").
QString _fmt_rate(const Decimal& rate);

}  // namespace tabulon
