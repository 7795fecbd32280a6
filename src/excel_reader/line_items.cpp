/*
 * Reads the invoice lines of a mapped row range from a worksheet into the invoice's line_items.
 * _read_line_items resolves the range with mapped_rows and hands it to read_line_rows. The stop
 * rule depends on whether an end row is mapped. It finishes with _expect_lines, which flags the
 * invoice and warns when no line was read. read_line_rows turns mapping keys into column numbers
 * via mapping_column, reads each row's main values itself and leaves the further columns to
 * LineDetails. Doubtful number readings and unreadable dates become parse warnings, while a
 * position cell holding a date or an error throws.
 */
#include "excel_reader/line_items.h"

#include "excel_reader/cell_conversion.h"
#include "excel_reader/excel_read_error.h"
#include "excel_reader/header_fields.h"
#include "excel_reader/line_details.h"
#include "excel_reader/mapping_form.h"
#include "workbook/cell_address.h"
#include "platform/yaml_values.h"

#include <algorithm>

namespace tabulon {

namespace {

// Shared empty value that value_at returns for an unmapped column (0).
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
    int vat_rate = 0;
    int vat_category = 0;
    int period_start = 0;
    int period_end = 0;
};

LineColumns line_columns(const MappingEntries& columns)
{
    // Keys are given in the order of LineColumns' fields, so a new field must take the same place
    // in both.
    return {mapping_column(columns, u"position"),          mapping_column(columns, u"description"),
            mapping_column(columns, u"quantity"),          mapping_column(columns, u"unit"),
            mapping_column(columns, u"article_id"),        mapping_column(columns, u"unit_price"),
            mapping_column(columns, u"line_total"),        mapping_column(columns, u"vat_rate"),
            mapping_column(columns, u"vat_category"),      mapping_column(columns, u"period_start"),
            mapping_column(columns, u"period_end")};
}

const CellValue& value_at(const Worksheet& sheet, int row, int column)
{
    return column > 0 ? sheet.cell(row, column) : NOTHING;
}

// The line identifier a set position cell stands for, as the workbook shows it: a whole number
// without decimal places (3.0 is "3"), any other number or text as read, true as "1". A date or
// an error is no identifier; German Excel turns a typed "1.1" into a date.
QString position_from(const Worksheet& sheet, const CellValue& value, int row, int column)
{
    switch (value.kind()) {
    case CellValue::Kind::Bool: return QStringLiteral("1");
    case CellValue::Kind::Integer:
    case CellValue::Kind::Float: {
        const QString text = _str(value);
        // A number whose text ends in ".0" loses it, so 3.0 reads as "3" while 2.5 stays "2.5".
        return text.endsWith(QStringLiteral(".0")) ? text.chopped(2) : text;
    }
    case CellValue::Kind::Text: return _str(value);
    case CellValue::Kind::Empty:
    case CellValue::Kind::DateTime:
    case CellValue::Kind::Time:
    case CellValue::Kind::Error: break;
    }
    // Reached for an empty, date, time or error cell; reading stops here with an error naming the
    // cell and the sheet.
    throw ExcelReadError(QStringLiteral("Die Positionsnummer „%1“ in Zelle %2 des Blatts „%3“ ist weder Zahl noch Text "
                                        "– bitte die Zelle als Text formatieren und die Position neu eintragen.")
                             .arg(_str(value), CellAddress{row, column}.to_string(), sheet.name()));
}

// A price or a quantity may well have three places, so "1.250" there is 1250 the German way and
// 1.25 the English way; the note names the cell and the value taken.
void note_ambiguous_number(Invoice& invoice, const CellValue& value, int row, int column, QStringView key)
{
    // No warning unless english_reading yields a value for the cell; the caller still reads the
    // value itself with _to_decimal.
    const std::optional<Decimal> english = english_reading(value);
    if (!english) {
        return;
    }
    // Normalized and with a comma as decimal mark, so both readings appear in German notation in
    // the warning.
    const auto german = [](const Decimal& number) {
        return number.normalized().to_string().replace(u'.', u',');
    };
    invoice.parse_warnings << QStringLiteral("%1 „%2“ in Zelle %3 ist als %4 gelesen, mit dem Punkt als "
                                             "Tausendertrennzeichen – ist %5 gemeint, bitte „%5“ eintragen (%6).")
                                  .arg(mapping_column_label(key), _str(value), CellAddress{row, column}.to_string(),
                                       german(_to_decimal(value)), german(*english), mapping_column_name(key));
}

}  // namespace

int mapping_column(const MappingEntries& columns, QStringView key)
{
    const QString letters = mapping_value(columns, key);
    if (letters.isEmpty()) {
        return 0;
    }
    // Letters like "C" become the address "C1", whose column gives 3; letters that form no valid
    // address give 0, as an unmapped key does.
    const std::optional<CellAddress> address = CellAddress::parse(QString(letters + QLatin1Char('1')));
    return address ? address->column : 0;
}

RowRange mapped_rows(const Worksheet& sheet, const LineItemsMapping& rows)
{
    const int first_row = rows.start_row();
    if (first_row < 1) {
        throw ExcelReadError(
            QStringLiteral("In excel_mapping.yaml ist %1.start_row „%2“ keine gültige Zeilennummer (ab 1).")
                .arg(rows.section, rows.start_row_text.trimmed()));
    }
    // Without an end row, the range runs to the sheet's last used row.
    return {first_row, rows.end_row().value_or(sheet.max_row())};
}

bool read_line_rows(const Worksheet& sheet, Invoice& invoice, const MappingEntries& columns, int first_row,
                    int last_row, EmptyRow empty_row)
{
    const LineColumns column = line_columns(columns);
    const LineDetails details(columns);
    // An unreadable period date gives a warning and no date; an empty cell gives no date and no
    // warning.
    const auto date = [&](int row, int date_column) {
        const CellValue& value = value_at(sheet, row, date_column);
        const OptionalDate parsed = _to_date(value);
        if (!parsed && is_set(value)) {
            invoice.parse_warnings << unreadable_date_note(
                u"period", QStringLiteral("Zelle %1").arg(CellAddress{row, date_column}.to_string()), value);
        }
        return parsed;
    };
    // Stays true only while every line taken so far has its own VAT rate cell; skipped rows do not
    // affect it.
    bool own_rates = true;
    // Rows outside the grid hold nothing, so the stop rule ends there anyway.
    last_row = std::min(last_row, CellAddress::MAX_ROW);
    int counter = 1;
    for (int row = first_row; row <= last_row; ++row) {
        const CellValue& description = value_at(sheet, row, column.description);
        const CellValue& quantity = value_at(sheet, row, column.quantity);
        // Only the description and quantity cells decide whether a row is empty. An open range
        // stops at the first such row; a closed one moves on.
        if (description.is_empty() && quantity.is_empty()) {
            if (empty_row == EmptyRow::EndsLines) {
                break;
            }
            continue;
        }
        const QString description_text = _str(description);
        // A row with a quantity but no description text is passed over, adding no line and no
        // counter step.
        if (!is_set(description) || description_text.isEmpty()) {
            continue;
        }

        const CellValue& position_value = value_at(sheet, row, column.position);
        QString position;
        if (is_set(position_value)) {
            position = position_from(sheet, position_value, row, column.position);
        }
        // The counter counts lines taken. Without a position column, lines are numbered 1, 2, 3
        // however many rows were skipped between them, and an empty position text also falls back
        // to it.
        if (position.isEmpty()) {
            position = QString::number(counter);
        }
        const CellValue& price = value_at(sheet, row, column.unit_price);
        // Both warnings only note the doubt; the line still uses the value as _to_decimal reads
        // it.
        note_ambiguous_number(invoice, quantity, row, column.quantity, u"quantity");
        note_ambiguous_number(invoice, price, row, column.unit_price, u"unit_price");
        const Decimal unit_price = _to_decimal(price);
        Decimal line_total = _to_decimal(value_at(sheet, row, column.line_total));
        // An empty quantity cell means one unit; any other cell, even a zero, is taken as read.
        const Decimal amount = quantity.is_empty() ? Decimal(1) : _to_decimal(quantity);
        // Price per unit times quantity, to the cent. A price of 12.50 for a base of 100 times 3
        // gives 0.375, which rounds half-even to 0.38.
        const Decimal gross_line =
            (details.per_unit(sheet, row, unit_price) * amount).quantize(2, Rounding::HalfEven);
        const QList<AllowanceCharge> allowances_charges = details.allowances_charges(sheet, row, gross_line);
        // A total is derived only when the cell gives zero and both price and quantity are
        // non-zero. Charges are added and allowances subtracted, so a gross line of 100.00 with a
        // 10 % allowance gives 90.00. A non-zero total cell is taken as it stands.
        if (line_total.is_zero() && !unit_price.is_zero() && !amount.is_zero()) {
            line_total = gross_line;
            for (const AllowanceCharge& allowance_charge : std::as_const(allowances_charges)) {
                line_total += allowance_charge.is_charge ? allowance_charge.amount : -allowance_charge.amount;
            }
        }
        QString unit = _str(value_at(sheet, row, column.unit));
        if (unit.isEmpty()) {
            unit = QStringLiteral("Stk");
        }
        const CellValue& rate = value_at(sheet, row, column.vat_rate);
        // Once any taken line lacks a rate cell, own_rates stays false for the rest.
        own_rates = own_rates && !rate.is_empty();
        // Without a rate cell, the line takes the invoice's vat_rate as it is at this moment.
        LineItem line(position, amount, unit, _str(value_at(sheet, row, column.article_id)), description_text,
                      unit_price, line_total, rate.is_empty() ? invoice.vat_rate : percent_from(rate));
        line.vat_category = _str(value_at(sheet, row, column.vat_category)).trimmed().toUpper();
        line.allowances_charges = allowances_charges;
        line.period_start = date(row, column.period_start);
        line.period_end = date(row, column.period_end);
        details.read(sheet, row, line);
        invoice.line_items.append(line);
        ++counter;
    }
    // False when no line was taken, since counter is then still 1.
    return own_rates && counter > 1;
}

bool _read_line_items(const Worksheet& sheet, Invoice& invoice, const LineItemsMapping& line_items)
{
    const RowRange rows = mapped_rows(sheet, line_items);
    // An unmapped end row makes the range open, so the first empty row ends the lines; a mapped
    // end row lets the lines run past empty rows up to it.
    const bool open_end = !line_items.end_row();
    const bool own_rates = read_line_rows(sheet, invoice, line_items.columns, rows.first, rows.last,
                                          open_end ? EmptyRow::EndsLines : EmptyRow::Skipped);
    _expect_lines(invoice,
                  open_end ? QStringLiteral("auf Blatt „%1“ ab Zeile %2 (bis zur ersten leeren Zeile)")
                                 .arg(sheet.name())
                                 .arg(rows.first)
                           : QStringLiteral("auf Blatt „%1“ in den Zeilen %2 bis %3")
                                 .arg(sheet.name())
                                 .arg(rows.first)
                                 .arg(rows.last),
                  line_items.columns);
    return own_rates;
}

void _expect_lines(Invoice& invoice, const QString& place, const MappingEntries& columns)
{
    // Set even when lines were read; only the warning below depends on there being none.
    invoice.lines_mapped = true;
    if (!invoice.line_items.isEmpty()) {
        return;
    }
    const QString letters = mapping_value(columns, u"description");
    // The cause says either that no description column is mapped or which column letters held no
    // description.
    const QString cause =
        letters.isEmpty()
            ? QStringLiteral("ist %1 keiner Spalte zugeordnet").arg(mapping_column_name(u"description"))
            : QStringLiteral("steht in Spalte %1 (%2) keine Beschreibung").arg(letters, mapping_column_name(u"description"));
    invoice.parse_warnings << QStringLiteral("Keine Positionen gelesen – %1 %2; eine eRechnung braucht mindestens eine "
                                             "Position, eine Sammelposition wird nicht erfunden (BR-16)")
                                  .arg(place, cause);
}

}  // namespace tabulon
