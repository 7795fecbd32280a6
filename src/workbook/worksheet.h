#pragma once

#include "workbook/cell_address.h"
#include "workbook/cell_range.h"
#include "workbook/cell_value.h"
#include "workbook/table_info.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace tabulon {

// The content of one worksheet as last saved: the cells that hold something, the merged ranges
// and the tables, each in the sheet's own order.
class Worksheet
{
public:
    struct Cell {
        CellAddress address;
        CellValue value;
    };

    // Cells may come in any order; a later cell at the same address replaces an earlier one.
    // Cells holding nothing are dropped.
    Worksheet(QString name, std::vector<Cell> cells, std::vector<CellRange> merged_ranges, std::vector<TableInfo> tables);

    const QString& name() const { return name_; }

    // Nothing for an empty cell or an address outside the grid.
    const CellValue& cell(int row, int column) const;
    // Nothing as well for text that is not a single-cell A1 address.
    const CellValue& cell(QStringView a1) const;

    // The last row and column that hold a value (0 for an empty sheet); the dimension the file
    // states is not trusted.
    int max_row() const { return max_row_; }
    int max_column() const { return max_column_; }

    // Row by row, left to right.
    const std::vector<Cell>& cells() const { return cells_; }
    const std::vector<CellRange>& merged_ranges() const { return merged_ranges_; }
    const std::vector<TableInfo>& tables() const { return tables_; }

private:
    QString name_;
    std::vector<Cell> cells_;
    std::vector<CellRange> merged_ranges_;
    std::vector<TableInfo> tables_;
    // The rows that hold cells, ascending, and where each one's cells start in cells_ (one
    // entry more, for the end): a lookup searches a few kilobytes of row numbers, then one row.
    std::vector<int> rows_;
    std::vector<std::size_t> row_starts_;
    int max_row_ = 0;
    int max_column_ = 0;
};

}  // namespace tabulon
