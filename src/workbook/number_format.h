#pragma once

#include "workbook/cell_value.h"

#include <QStringView>

namespace tabulon {

// How a cell's number format shows a number.
enum class NumberFormatKind { Number, DateTime, TimeOfDay };

// Built-in format ids and custom codes. A code is a date format when its first section holds a
// date or time token outside quotes, brackets (other than elapsed [h], [m], [s]) and escapes;
// it is a time format when it holds time tokens only.
NumberFormatKind classify_number_format(int format_id, QStringView format_code);
NumberFormatKind classify_builtin_number_format(int format_id);

// The value a date-formatted number stands for, in the 1900 date system (with its phantom
// 29 February 1900) or the 1904 one; below 1 (day zero) it is a time of day whatever the
// format. Serial numbers outside Excel's date range (negative, after 9999-12-31, not finite)
// stay plain numbers.
CellValue excel_serial_to_value(double serial, NumberFormatKind kind, bool date1904);

}  // namespace tabulon
