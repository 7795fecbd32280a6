#pragma once

#include "workbook/number_format.h"
#include "workbook/table_info.h"
#include "workbook/worksheet.h"
#include "workbook/zip_package.h"

#include <QString>

#include <string>
#include <vector>

namespace tabulon {

// What a worksheet needs from the rest of the workbook to turn its cells into values.
struct WorksheetContext {
    const std::vector<QString>& shared_strings;
    const std::vector<CellFormat>& cell_formats;  // by the cells' style index
    bool date1904 = false;
};

// The shared string table: each entry's text runs joined, phonetic runs left out.
std::vector<QString> read_shared_strings(const ZipPackage& package, const std::string& part);

// For every cell format of the style sheet, how it shows numbers.
std::vector<CellFormat> read_cell_formats(const ZipPackage& package, const std::string& part);

// One worksheet part in a single pass, with its merged ranges and its tables.
Worksheet read_worksheet(const ZipPackage& package, const std::string& part, const QString& name,
                         const WorksheetContext& context);

// One table part; a table without a usable range is skipped (nothing returned).
std::optional<TableInfo> read_table(const ZipPackage& package, const std::string& part, const QString& sheet);

// Text as stored in string items, with the _xHHHH_ escapes of the file format decoded.
QString decode_escaped_text(std::string_view text);

}  // namespace tabulon
