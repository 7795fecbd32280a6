/*
 * Routes an Excel PDF print to the platform's mechanism: AppleScript on macOS, COM elsewhere. Each
 * backend compiles on every platform, and where it cannot run it throws an ExcelExportError at
 * once.
 */
#include "page_source/excel_export.h"

#include "platform/excel_automation.h"
#include "platform/qprocess_runner.h"
#include "platform/system_clock.h"
#include "page_source/com_excel_export.h"
#include "page_source/excel_export_error.h"
#include "page_source/mac_excel_export.h"

#include <QtGlobal>

namespace tabulon {

QByteArray _excel_to_pdf(const QString& workbook_path, const std::optional<QString>& sheet_name)
{
#ifdef Q_OS_MACOS
    return _excel_to_pdf_macos(workbook_path, sheet_name);
#else
    return _excel_to_pdf_com(workbook_path, sheet_name);
#endif
}

QByteArray _excel_to_pdf_com(const QString& workbook_path, const std::optional<QString>& sheet_name)
{
#ifndef Q_OS_WIN
    Q_UNUSED(workbook_path)
    Q_UNUSED(sheet_name)
    throw ExcelExportError("Excel-Export per COM ist nur unter Windows verfügbar");
#else
    // A null result means Excel's COM automation object could not be made, which is reported
    // instead of dereferenced.
    const std::unique_ptr<ExcelAutomation> automation = make_excel_automation();
    if (!automation) {
        throw ExcelExportError("Die COM-Automatisierung für Microsoft Excel ist nicht installiert");
    }
    return ComExcelExport(*automation).export_pdf(workbook_path, sheet_name);
#endif
}

QByteArray _excel_to_pdf_macos(const QString& workbook_path, const std::optional<QString>& sheet_name)
{
#ifndef Q_OS_MACOS
    Q_UNUSED(workbook_path)
    Q_UNUSED(sheet_name)
    throw ExcelExportError("Excel-Export per AppleScript ist nur auf macOS verfügbar");
#else
    // MacExcelExport holds references to the runner and clock, so both must outlive it; the single
    // return expression ensures that.
    QProcessRunner runner;
    SystemClock clock;
    return MacExcelExport(runner, clock).export_pdf(workbook_path, sheet_name);
#endif
}

}  // namespace tabulon
