#pragma once

#include <QString>

namespace tabulon {

// Writes a copy of the workbook at `workbook_path` to `target_path` in which every sheet but
// `sheet_name` is hidden and that sheet is the active one, so that an office program's print of
// the copy shows this sheet alone: what stands on the other sheets (purchase prices,
// calculations) never reaches the customer. Throws PageSourceError when there is no such sheet,
// WorkbookError when the workbook cannot be read.
void write_single_sheet_copy(const QString& workbook_path, const QString& sheet_name, const QString& target_path);

}  // namespace tabulon
