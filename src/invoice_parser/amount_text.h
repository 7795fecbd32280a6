#pragma once

#include "invoice_parser/decimal.h"

#include <QString>

namespace tabulon {

// Amounts and rates as the notes for a bookkeeper write them.

// To the cent, with a decimal comma: "1234,50 €".
QString euro_text(const Decimal& amount);

// As given, with a decimal comma: "7 %", "7,8 %".
QString percent_text(const Decimal& rate);

}  // namespace tabulon
