#pragma once

#include "excel_reader/excel_mapping.h"
#include "invoice_parser/invoice.h"
#include "workbook/worksheet.h"

namespace tabulon {

// The column number of the letters mapped to `key`; 0 when there are none or they are no column.
int mapping_column(const MappingEntries& columns, QStringView key);

struct RowRange {
    int first;
    int last;
};
// start_row..end_row of a row section ("auto" or missing: the sheet's last used row). Raises
// ConfigError for a row number that is not a whole number and ExcelReadError for a start row
// below 1, naming the section.
RowRange mapped_rows(const Worksheet& sheet, const LineItemsMapping& rows);

// Reads the invoice lines from the rows start_row..end_row ("auto" or missing: the sheet's last
// used row) of `sheet`, as lines the mapping names (see _expect_lines). Raises ConfigError for a
// row number that is not a whole number and ExcelReadError for a start row below 1 or a position
// cell that holds a date or an error. True when there were lines and each had its VAT rate in its
// own cell (see read_line_rows).
bool _read_line_items(const Worksheet& sheet, Invoice& invoice, const LineItemsMapping& line_items);

// Marks the invoice as one whose mapping names its lines, so that no summary line stands in for
// them, and notes when `place` ("auf Blatt „Rechnung“ ab Zeile 20 …") gave none, naming the
// description column of `columns` (BR-16).
void _expect_lines(Invoice& invoice, const QString& place, const MappingEntries& columns);

// How an empty row (description and quantity cells both hold nothing) is taken.
enum class EmptyRow {
    EndsLines,  // an open range ("auto" or no end row): the lines end there
    Skipped,    // a table or an explicit end row: the lines go on after it
};

// The row rules shared by row ranges and tables, over first_row..last_row inclusive: an empty
// row ends the lines or is skipped as `empty_row` says, rows without a description text are
// skipped, position from its column or a counter of the lines taken, quantity 1 when the cell is
// empty, a missing line total from price x quantity (half-even to the cent), unit
// "Stk" when empty, the line's period from the columns `period_start` and `period_end` (a cell
// that holds no date gets a note), and the invoice's VAT rate of this moment. A quantity or price
// text that English notation reads otherwise ("1.250") gets a note naming its cell. `columns` maps
// column keys to absolute column letters. True when there were lines and each had its VAT rate in
// its own cell, so that the invoice's rate was assumed for none of them.
bool read_line_rows(const Worksheet& sheet, Invoice& invoice, const MappingEntries& columns, int first_row,
                    int last_row, EmptyRow empty_row);

}  // namespace tabulon
