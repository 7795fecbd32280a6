#pragma once

#include "excel_reader/excel_mapping.h"
#include "excel_reader/excel_recalculation.h"
#include "invoice_parser/company_config.h"
#include "invoice_parser/invoice.h"

#include <QString>

#include <optional>

namespace tabulon {

// Turns one invoice workbook (.xlsx, .xlsm) into an Invoice, guided by the company's mapping and
// filled with its seller data. Keeps no state between reads; one reader may read many workbooks,
// one at a time.
class ExcelReader
{
public:
    // `automation` reaches Excel for the recalculation before each read; tests pass a fake.
    ExcelReader(ExcelMapping mapping, SellerConfig seller,
                ExcelAutomationFactory automation = default_excel_automation_factory());

    // On Windows, first lets Excel recalculate the formulas into a temporary copy and reads that
    // (the copy is deleted before read returns or raises); elsewhere, or when that fails, reads
    // the values stored in the file. Reads the sheet named `sheet_override` (which must exist),
    // else the mapping's sheet, else (also when the workbook has no sheet of the mapping's name)
    // the active sheet, by the mapping's mode; completes the
    // totals, lists missing essentials and applies the VAT category. The invoice's `source_sheet`
    // is that sheet, in mode "named_ranges" the sheet the names point at.
    //
    // Raises WorkbookError when the workbook cannot be opened or read, ConfigError when
    // line_items.start_row or end_row is not a whole number, ExcelReadError when a position is
    // not a whole number, the start row is below 1, `sheet_override` names no sheet of the
    // workbook, a table the mapping names is missing or the amounts are too large to compute
    // with.
    // Every description is German. No partial invoice is returned.
    Invoice read(const QString& workbook_path, const std::optional<QString>& sheet_override = std::nullopt) const;

private:
    ExcelMapping mapping_;
    SellerConfig seller_;
    ExcelAutomationFactory automation_;
};

}  // namespace tabulon
