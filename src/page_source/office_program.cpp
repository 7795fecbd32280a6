/*
 * Lists the office programs able to print a workbook, Excel before LibreOffice, each paired with
 * its PDF export function.
 */
#include "page_source/office_program.h"

#include "page_source/excel_export.h"
#include "page_source/libreoffice_export.h"
#include "platform/excel_automation.h"
#include "platform/qprocess_runner.h"

#include <QFileInfo>
#include <QtGlobal>

namespace tabulon {
namespace {

bool excel_installed()
{
#if defined(Q_OS_MACOS)
    return QFileInfo::exists(QStringLiteral("/Applications/Microsoft Excel.app"));
#elif defined(Q_OS_WIN)
    // On Windows, Excel counts as installed when its automation object can be created; the object
    // is discarded at once.
    return make_excel_automation() != nullptr;
#else
    return false;
#endif
}

}  // namespace

QList<OfficeProgram> installed_office_programs()
{
    QList<OfficeProgram> programs;
    if (excel_installed()) {
        programs.append({QStringLiteral("Microsoft Excel"), _excel_to_pdf});
    }
    const QString soffice = find_soffice();
    if (!soffice.isEmpty()) {
        programs.append({QStringLiteral("LibreOffice"),
                         [soffice](const QString& workbook_path, const std::optional<QString>& sheet_name) {
                             QProcessRunner runner;
                             return LibreOfficeExport(runner, soffice).export_pdf(workbook_path, sheet_name);
                         }});
    }
    return programs;
}

}  // namespace tabulon
