#pragma once

#include "invoice_parser/decimal.h"
#include "invoice_parser/invoice.h"
#include "workbook/cell_value.h"

#include <QString>

namespace tabulon {

// The three ways a workbook cell becomes part of an invoice. Workbooks are typed by hand in
// German and English habits, so these accept every kind of cell value and never fail: what they
// cannot use becomes the empty text, no date, or 0.

// The cell's text form, trimmed: 815 for a whole number, the shortest round-trip text with at
// least one decimal place for a floating-point number (12.5, 12.0), True/False, and
// YYYY-MM-DD HH:MM:SS for a date.
QString _str(const CellValue& value);

// A date cell's date (the time dropped), or a text in one of the forms 15.01.2024, 15/01/2024,
// 15.01.24 (00-68 = 20xx, 69-99 = 19xx), 2024-01-15, 15-01-2024. A number is never a date. Logs
// the value at DEBUG when it is not recognised.
OptionalDate _to_date(const CellValue& value);

// A number to the 15 significant digits Excel keeps, with at least one decimal place (19 -> 19.0,
// 0.1 + 0.2 -> 0.3); a text with currency signs, thousands separators and a sign in front, behind
// or as parentheses, keeping the places written (12,50 € -> 12.50). Texts are read the German way
// wherever they allow it (1.250 -> 1250, 1.000.000, 1,5); English notation only where German
// cannot be meant (1,234.56; 12.50; 0.045).
Decimal _to_decimal(const CellValue& value);

// What English notation makes of a text that _to_decimal reads as German thousands although it
// could be a decimal point: "1.250" is 1250 there and 1.25 here. Nothing for any other value.
std::optional<Decimal> english_reading(const CellValue& value);

// A value's printed form for log lines: a text in single quotes, anything else as _str gives it.
QString printed_form(const CellValue& value);

}  // namespace tabulon
