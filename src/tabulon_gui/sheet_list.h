#pragma once

#include <QString>
#include <QStringList>

namespace tabulon {

// The worksheet entry that stands for no particular sheet.
inline const QString ALL_SHEETS = QStringLiteral("(Alle Blätter)");

// What the worksheet selector offers for a workbook field and a company's mapping.
struct SheetList {
    // ALL_SHEETS followed by the workbook's sheets in workbook order.
    QStringList entries;
    QString selected;

    // The sheet names of the workbook that `workbook_field` (trimmed) names when it is an existing
    // .xlsx or .xlsm file; none otherwise, and none with a WARNING when it cannot be read. The
    // mapping's sheet is preselected when the workbook has it (exact comparison), else its only
    // sheet, else ALL_SHEETS.
    static SheetList for_workbook(const QString& workbook_field, const QString& mapping_path);

    // The same choice for sheet names already read.
    static SheetList choose(const QStringList& sheet_names, const QString& mapped_sheet);
};

// The trimmed `sheet` of the mapping file; empty when it has none or the file is missing or
// broken.
QString _mapping_sheet(const QString& mapping_path);

// The conversion's sheet for the selector's value: none for an empty value and ALL_SHEETS.
QString sheet_for_run(const QString& selector_value);

}  // namespace tabulon
