/*
 * Builds the cell index of one worksheet and answers cell lookups from it. The constructor drops
 * empty cells, sorts by address when needed, keeps the last of duplicate addresses and then
 * records where each row starts in the sorted vector. Both cell() overloads search that index and
 * return a reference to one shared empty value when nothing is found.
 */
#include "workbook/worksheet.h"

#include <algorithm>

namespace tabulon {

namespace {

// A static empty value, so a miss can be returned by reference.
const CellValue NOTHING;

bool _before(const Worksheet::Cell& a, const Worksheet::Cell& b)
{
    return a.address < b.address;
}

}  // namespace

Worksheet::Worksheet(QString name, std::vector<Cell> cells, std::vector<CellRange> merged_ranges,
                     std::vector<TableInfo> tables)
    : name_(std::move(name)), cells_(std::move(cells)), merged_ranges_(std::move(merged_ranges)), tables_(std::move(tables))
{
    std::erase_if(cells_, [](const Cell& cell) { return cell.value.is_empty(); });
    // Files list cells in order; only odd producers need the sort.
    if (!std::is_sorted(cells_.begin(), cells_.end(), _before)) {
        // Stable, so cells at one address keep their file order and the pass below keeps the one
        // that came last.
        std::stable_sort(cells_.begin(), cells_.end(), _before);
    }
    // Keep the last of several cells at one address.
    std::vector<Cell> unique;
    bool duplicates = false;
    for (std::size_t i = 1; i < cells_.size(); ++i) {
        if (cells_[i].address == cells_[i - 1].address) {
            duplicates = true;
            break;
        }
    }
    if (duplicates) {
        unique.reserve(cells_.size());
        for (auto& cell : cells_) {
            if (!unique.empty() && unique.back().address == cell.address) {
                unique.back() = std::move(cell);
            } else {
                unique.push_back(std::move(cell));
            }
        }
        cells_ = std::move(unique);
    }
    // Cells A1, B1 and A3 give rows_ {1, 3} and row_starts_ {0, 2, 3}; the end entry lets row k
    // span row_starts_[k] to row_starts_[k + 1]. This relies on the sort placing each row's cells
    // together in ascending column order.
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const CellAddress& address = cells_[i].address;
        if (rows_.empty() || rows_.back() != address.row) {
            rows_.push_back(address.row);
            row_starts_.push_back(i);
        }
        max_row_ = std::max(max_row_, address.row);
        max_column_ = std::max(max_column_, address.column);
    }
    row_starts_.push_back(cells_.size());
}

const CellValue& Worksheet::cell(int row, int column) const
{
    // Two binary searches: the row among rows_, then the column within that row's slice of cells_.
    const auto row_found = std::lower_bound(rows_.begin(), rows_.end(), row);
    if (row_found == rows_.end() || *row_found != row) {
        return NOTHING;
    }
    const auto index = static_cast<std::size_t>(row_found - rows_.begin());
    const auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(row_starts_[index]);
    const auto end = cells_.begin() + static_cast<std::ptrdiff_t>(row_starts_[index + 1]);
    const auto found = std::lower_bound(begin, end, column,
                                        [](const Cell& cell, int wanted) { return cell.address.column < wanted; });
    if (found == end || found->address.column != column) {
        return NOTHING;
    }
    return found->value;
}

const CellValue& Worksheet::cell(QStringView a1) const
{
    const auto address = CellAddress::parse(a1);
    // Text that does not parse as an address yields the empty value.
    return address ? cell(address->row, address->column) : NOTHING;
}

}  // namespace tabulon
