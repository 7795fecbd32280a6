#pragma once

#include "workbook/defined_name.h"
#include "workbook/table_info.h"
#include "workbook/worksheet.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tabulon {

// An Office Open XML workbook (.xlsx, .xlsm) opened read-only from a file. Opening reads the
// workbook part only (sheet list, active sheet, date system, defined names), which keeps the
// sheet list of the main window cheap; a worksheet is read in one pass when first asked for and
// then kept. Formula cells hold their cached results.
//
// Everything that cannot be read throws WorkbookError (German text). A Workbook is used by one
// thread at a time; the file stays open while the object lives.
class Workbook
{
public:
    explicit Workbook(const QString& path);
    ~Workbook();
    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;

    const QString& path() const;

    // Worksheets in workbook order (chart and macro sheets are not listed).
    int sheet_count() const;
    QStringList sheet_names() const;
    // Exact, case-sensitive; -1 when there is no such sheet.
    int sheet_index(const QString& name) const;
    // The sheet that was selected when the workbook was last saved.
    int active_sheet_index() const;
    bool uses_1904_dates() const;

    // Throws std::out_of_range for an index outside 0..sheet_count()-1.
    const Worksheet& sheet(int index) const;
    // nullptr when there is no sheet of exactly that name.
    const Worksheet* sheet_by_name(const QString& name) const;
    const Worksheet& active_sheet() const;

    // All names, workbook-level and sheet-level, in stored order.
    const std::vector<DefinedName>& defined_names() const;
    // A workbook-level name of exactly that text; sheet-level names are not found.
    const DefinedName* find_defined_name(const QString& name) const;

    // The first table of that exact name, searching the sheets in workbook order and each
    // sheet's tables in stored order; nullptr when there is none.
    const TableInfo* find_table(const QString& name) const;

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

}  // namespace tabulon
