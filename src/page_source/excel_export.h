#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tabulon {

// Excel's own PDF print of the workbook, or of one sheet when `sheet_name` is given: through
// AppleScript on macOS, through COM everywhere else (which works only on Windows). Throws
// ExcelExportError, ProcessError or ExcelAutomationError with a German message on every failure.
QByteArray _excel_to_pdf(const QString& workbook_path, const std::optional<QString>& sheet_name);

// The COM export. Fails at once on every platform but Windows, and when Excel's automation
// class is not registered.
QByteArray _excel_to_pdf_com(const QString& workbook_path, const std::optional<QString>& sheet_name);

// The AppleScript export with the real osascript/open and clock. Fails at once on every
// platform but macOS.
QByteArray _excel_to_pdf_macos(const QString& workbook_path, const std::optional<QString>& sheet_name);

}  // namespace tabulon
