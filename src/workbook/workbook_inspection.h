#pragma once

#include <QString>

#include <string>

namespace tabulon {

// The workbook as Tabulon sees it, as one JSON document (UTF-8, indented): every sheet in
// workbook order with `name`, `active`, `max_row`, `max_column`, `merged`, `tables` and the
// cells that hold something, and the workbook-level `names` with the cell each points at.
// Throws WorkbookError when the workbook cannot be read.
std::string inspect_workbook(const QString& path);

}  // namespace tabulon
