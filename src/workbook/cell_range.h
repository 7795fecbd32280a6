#pragma once

#include "workbook/cell_address.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace tabulon {

// A rectangle of cells, first = top-left, last = bottom-right.
struct CellRange {
    CellAddress first;
    CellAddress last;

    // "B5:D5", "$B$5:$D$5", or a single cell "B5" (first == last). Corners given in any order
    // are put right; anything else gives nothing.
    static std::optional<CellRange> parse(QStringView text);
    static std::optional<CellRange> parse(std::string_view text);

    bool contains(const CellAddress& cell) const;
    // "B5:D5"; a single cell as "B5".
    QString to_string() const;

    bool operator==(const CellRange&) const = default;
};

}  // namespace tabulon
