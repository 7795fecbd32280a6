#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>
#include <string_view>

namespace tabulon {

// One cell of a worksheet, 1-based, within Excel's grid (A1 to XFD1048576).
struct CellAddress {
    static constexpr int MAX_ROW = 1048576;
    static constexpr int MAX_COLUMN = 16384;

    int row = 0;
    int column = 0;

    // "B5", "$B$5" or "b5". Anything else (a range, blanks, a sheet prefix, an address outside
    // the grid) gives nothing.
    static std::optional<CellAddress> parse(QStringView text);
    static std::optional<CellAddress> parse(std::string_view text);

    // "A" = 1 ... "XFD" = 16384; 0 for anything that is not 1 to 3 letters within the grid.
    static int column_number(QStringView letters);
    // 1 = "A"; empty text outside 1..MAX_COLUMN.
    static QString column_name(int column);

    // "B5".
    QString to_string() const;

    auto operator<=>(const CellAddress&) const = default;
};

}  // namespace tabulon
