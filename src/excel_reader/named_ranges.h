#pragma once

#include "excel_reader/excel_mapping.h"
#include "invoice_parser/company_config.h"
#include "invoice_parser/invoice.h"
#include "workbook/workbook.h"

#include <QString>
#include <QStringView>

namespace tabulon {

// The value of the top-left cell that the workbook-level name mapped to `field_key` points at.
// Nothing when the key is not mapped, the name is missing (logged at WARNING), refers to a
// constant or formula, or to a sheet the workbook lacks. Merged ranges are not looked into.
CellValue get_named(const Workbook& workbook, const MappingEntries& named_ranges, QStringView field_key);

// Mode "named_ranges": header fields through workbook names, lines from the table
// `line_items_table` or else from the rows of `line_items` on the mapping's sheet (the active
// sheet when the workbook has no sheet of that name), then totals and checks. The invoice's
// `source_sheet` is the sheet the names point at (that of the invoice number first), else the
// line table's; empty when neither is found. Raises ExcelReadError for a line table or a table of
// discounts and surcharges that the workbook lacks, naming the tables it has.
Invoice _read_by_named_ranges(const Workbook& workbook, const ExcelMapping& mapping, const SellerConfig& seller);

// Appends the lines of the first table named `table_name` (sheets in workbook order), as lines
// the mapping names (see _expect_lines); its data rows follow the header row and end before a
// totals row. `columns` are absolute column letters. Raises ExcelReadError when the workbook has
// no such table. True as read_line_rows says: there were lines and each had its own VAT rate.
bool _read_table_items(const Workbook& workbook, Invoice& invoice, const QString& table_name,
                       const MappingEntries& columns);

}  // namespace tabulon
