#include "excel_reader/line_items.h"

#include "excel_reader/cell_conversion.h"
#include "excel_reader/excel_read_error.h"
#include "excel_reader/header_fields.h"
#include "workbook/cell_address.h"
#include "platform/yaml_values.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tabulon {

namespace {

const CellValue NOTHING;

// Column numbers of the line values; 0 where the mapping names no usable column.
struct LineColumns {
    int position = 0;
    int description = 0;
    int quantity = 0;
    int unit = 0;
    int article_id = 0;
    int unit_price = 0;
    int line_total = 0;
};

int column_of(const MappingEntries& columns, QStringView key)
{
    const QString letters = mapping_value(columns, key);
    if (letters.isEmpty()) {
        return 0;
    }
    const std::optional<CellAddress> address = CellAddress::parse(QString(letters + QLatin1Char('1')));
    return address ? address->column : 0;
}

LineColumns line_columns(const MappingEntries& columns)
{
    return {column_of(columns, u"position"),   column_of(columns, u"description"), column_of(columns, u"quantity"),
            column_of(columns, u"unit"),       column_of(columns, u"article_id"),  column_of(columns, u"unit_price"),
            column_of(columns, u"line_total")};
}

const CellValue& value_at(const Worksheet& sheet, int row, int column)
{
    return column > 0 ? sheet.cell(row, column) : NOTHING;
}

[[noreturn]] void position_error(const Worksheet& sheet, const CellValue& value, int row, int column)
{
    throw ExcelReadError(QStringLiteral("Die Positionsnummer „%1“ in Zelle %2 des Blatts „%3“ ist keine ganze Zahl.")
                             .arg(_str(value), CellAddress{row, column}.to_string(), sheet.name()));
}

// The position a set position cell stands for: a number cut toward zero, true as 1, or a text
// holding a whole number.
int position_from(const Worksheet& sheet, const CellValue& value, int row, int column)
{
    constexpr auto lowest = static_cast<double>(std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<double>(std::numeric_limits<int>::max());
    switch (value.kind()) {
    case CellValue::Kind::Bool: return value.as_bool() ? 1 : 0;
    case CellValue::Kind::Integer:
    case CellValue::Kind::Float: {
        const double whole = std::trunc(value.as_double());
        if (whole >= lowest && whole <= highest) {
            return static_cast<int>(whole);
        }
        break;
    }
    case CellValue::Kind::Text: {
        const std::optional<qint64> whole = parse_whole_number(value.as_text());
        if (whole && *whole >= std::numeric_limits<int>::min() && *whole <= std::numeric_limits<int>::max()) {
            return static_cast<int>(*whole);
        }
        break;
    }
    case CellValue::Kind::Empty:
    case CellValue::Kind::DateTime:
    case CellValue::Kind::Time:
    case CellValue::Kind::Error: break;
    }
    position_error(sheet, value, row, column);
}

}  // namespace

void read_line_rows(const Worksheet& sheet, Invoice& invoice, const MappingEntries& columns, int first_row,
                    int last_row, EmptyRow empty_row)
{
    const LineColumns column = line_columns(columns);
    // Rows outside the grid hold nothing, so the stop rule ends there anyway.
    last_row = std::min(last_row, CellAddress::MAX_ROW);
    int counter = 1;
    for (int row = first_row; row <= last_row; ++row) {
        const CellValue& description = value_at(sheet, row, column.description);
        const CellValue& quantity = value_at(sheet, row, column.quantity);
        if (description.is_empty() && quantity.is_empty()) {
            if (empty_row == EmptyRow::EndsLines) {
                break;
            }
            continue;
        }
        const QString description_text = _str(description);
        if (!is_set(description) || description_text.isEmpty()) {
            continue;
        }

        const CellValue& position_value = value_at(sheet, row, column.position);
        const int position =
            is_set(position_value) ? position_from(sheet, position_value, row, column.position) : counter;
        const Decimal unit_price = _to_decimal(value_at(sheet, row, column.unit_price));
        Decimal line_total = _to_decimal(value_at(sheet, row, column.line_total));
        const Decimal amount = quantity.is_empty() ? Decimal(1) : _to_decimal(quantity);
        if (line_total.is_zero() && !unit_price.is_zero() && !amount.is_zero()) {
            line_total = (unit_price * amount).quantize(2, Rounding::HalfEven);
        }
        QString unit = _str(value_at(sheet, row, column.unit));
        if (unit.isEmpty()) {
            unit = QStringLiteral("Stk");
        }
        invoice.line_items.append(LineItem(position, amount, unit, _str(value_at(sheet, row, column.article_id)),
                                           description_text, unit_price, line_total, invoice.vat_rate));
        ++counter;
    }
}

void _read_line_items(const Worksheet& sheet, Invoice& invoice, const LineItemsMapping& line_items)
{
    const int first_row = line_items.start_row();
    if (first_row < 1) {
        throw ExcelReadError(
            QStringLiteral("In excel_mapping.yaml ist line_items.start_row „%1“ keine gültige Zeilennummer (ab 1).")
                .arg(line_items.start_row_text.trimmed()));
    }
    const std::optional<int> end_row = line_items.end_row();
    read_line_rows(sheet, invoice, line_items.columns, first_row, end_row.value_or(sheet.max_row()),
                   end_row ? EmptyRow::Skipped : EmptyRow::EndsLines);
}

}  // namespace tabulon
