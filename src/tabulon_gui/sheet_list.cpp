/*
 * Builds the worksheet selector's entries and preselection from a workbook file and the company's
 * mapping, and turns the selector's value back into the sheet a run uses. for_workbook reads the
 * sheet names and the mapped sheet and hands both to choose; sheet_for_run maps ALL_SHEETS back to
 * none.
 */
#include "tabulon_gui/sheet_list.h"

#include "workbook/workbook.h"
#include "platform/yaml_file.h"
#include "platform/yaml_values.h"

#include <QDebug>
#include <QFileInfo>

#include <exception>

namespace tabulon {

namespace {

bool is_readable_workbook_name(const QString& path)
{
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)
           || path.endsWith(QLatin1String(".xlsm"), Qt::CaseInsensitive);
}

QStringList workbook_sheet_names(const QString& path)
{
    // Only existing files ending in .xlsx or .xlsm, in any case, are opened; anything else gives
    // an empty list without a warning.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !is_readable_workbook_name(path))
        return {};
    try {
        return Workbook(path).sheet_names();
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Blattnamen konnten nicht gelesen werden: %1")
                                    .arg(QString::fromUtf8(error.what()));
        return {};
    }
}

}  // namespace

SheetList SheetList::for_workbook(const QString& workbook_field, const QString& mapping_path)
{
    return choose(workbook_sheet_names(workbook_field.trimmed()), _mapping_sheet(mapping_path));
}

SheetList SheetList::choose(const QStringList& sheet_names, const QString& mapped_sheet)
{
    SheetList list;
    // ALL_SHEETS always comes first, so an unreadable workbook still offers one entry.
    list.entries = QStringList{ALL_SHEETS} + sheet_names;
    // Sheets {"A","B"} with mapped "C" select ALL_SHEETS; sheets {"A"} select "A" whatever the
    // mapping says.
    if (!mapped_sheet.isEmpty() && sheet_names.contains(mapped_sheet))
        list.selected = mapped_sheet;
    else if (sheet_names.size() == 1)
        list.selected = sheet_names.front();
    else
        list.selected = ALL_SHEETS;
    return list;
}

QString _mapping_sheet(const QString& mapping_path)
{
    if (!QFileInfo::exists(mapping_path))
        return {};
    try {
        return read_text(read_yaml_file(mapping_path)["sheet"]).trimmed();
    } catch (const std::exception&) {
        return {};
    }
}

QString sheet_for_run(const QString& selector_value)
{
    const QString sheet = selector_value.trimmed();
    return sheet == ALL_SHEETS ? QString() : sheet;
}

}  // namespace tabulon
