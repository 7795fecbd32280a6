#pragma once

#include <QString>
#include <QStringList>

#include <xlsxwriter.h>

namespace tabulon::test {

// A workbook with empty sheets of these names, in this order.
inline void write_sheets(const QString& path, const QStringList& names)
{
    lxw_workbook* workbook = workbook_new(path.toUtf8().constData());
    for (const QString& name : names)
        workbook_add_worksheet(workbook, name.toUtf8().constData());
    workbook_close(workbook);
}

}  // namespace tabulon::test
