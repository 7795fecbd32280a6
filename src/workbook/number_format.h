#pragma once

#include "workbook/cell_value.h"

#include <QStringView>

namespace tabulon {

// How a cell's number format shows a number.
enum class NumberFormatKind { Number, DateTime, TimeOfDay };

// What reading a number needs of a cell's format: its kind, and for a code such as "00000"
// (Excel's postcode format) the number of digits a whole number is padded to with zeros.
struct CellFormat {
    NumberFormatKind kind = NumberFormatKind::Number;
    int zero_padding = 0;
};

// The width of a format code made of zeros only ("00000"); 0 for every other code.
int zero_padding_width(QStringView format_code);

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
