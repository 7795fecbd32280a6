#pragma once

#include "workbook/cell_range.h"

#include <QString>
#include <QStringList>

namespace tabulon {

// A worksheet table ("Format as table"): its name as Excel shows it, the sheet that holds it,
// and its whole range including the header and any totals row.
struct TableInfo {
    QString name;
    QString sheet;
    CellRange ref;
    int header_row_count = 1;
    int totals_row_count = 0;
    QStringList column_names;
};

}  // namespace tabulon
