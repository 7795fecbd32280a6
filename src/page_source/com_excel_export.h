#pragma once

#include "platform/excel_automation.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tabulon {

// Excel's PDF print of a workbook through its automation interface. Uses the user's running
// Excel when there is one and leaves it as it found it: a workbook that was open stays open,
// a workbook opened here is closed without saving, an instance started here is quit. Only
// `DisplayAlerts` stays off.
class ComExcelExport
{
public:
    explicit ComExcelExport(ExcelAutomation& automation);

    // The PDF bytes of the workbook, or of the sheet `sheet_name` (an ExcelExportError when there
    // is no such sheet, never the whole workbook). The bytes are Excel's, unchecked. Throws
    // ExcelAutomationError or ExcelExportError; the temporary file is removed in every case.
    QByteArray export_pdf(const QString& workbook_path, const std::optional<QString>& sheet_name);

private:
    ExcelAutomation& automation_;
};

}  // namespace tabulon
