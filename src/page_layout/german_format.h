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

// A price or quantity in the same German form with its own places, at least two and at most
// six: 0.045 -> "0,045", 3 -> "3,00".
QString _fmtq(const Decimal& value);

// A VAT rate or a discount percentage as it is, without trailing zeros: 19.00 -> "19", 7.8 -> "7,8".
QString _fmt_rate(const Decimal& rate);

}  // namespace tabulon
