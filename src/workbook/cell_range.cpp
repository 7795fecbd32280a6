/*
 * Parses "A1" or "A1:C5" ranges in QString or UTF-8 form by splitting at the first colon and
 * parsing each side with CellAddress::parse. A lone cell becomes a range whose two corners are
 * equal.
 */
#include "workbook/cell_range.h"

#include <algorithm>

namespace tabulon {

namespace {

// Takes the row and column minima and maxima separately, so "C1:A5" and "A5:C1" both become A1:C5.
CellRange _ordered(const CellAddress& a, const CellAddress& b)
{
    return CellRange{CellAddress{std::min(a.row, b.row), std::min(a.column, b.column)},
                     CellAddress{std::max(a.row, b.row), std::max(a.column, b.column)}};
}

}  // namespace

std::optional<CellRange> CellRange::parse(QStringView text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        const auto cell = CellAddress::parse(text);
        return cell ? std::optional<CellRange>(CellRange{*cell, *cell}) : std::nullopt;
    }
    // Only the first colon splits, so "A1:B2:C3" leaves "B2:C3" as the second half, which fails to
    // parse.
    const auto first = CellAddress::parse(text.left(colon));
    const auto last = CellAddress::parse(text.mid(colon + 1));
    if (!first || !last) {
        return std::nullopt;
    }
    return _ordered(*first, *last);
}

std::optional<CellRange> CellRange::parse(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        const auto cell = CellAddress::parse(text);
        return cell ? std::optional<CellRange>(CellRange{*cell, *cell}) : std::nullopt;
    }
    const auto first = CellAddress::parse(text.substr(0, colon));
    const auto last = CellAddress::parse(text.substr(colon + 1));
    if (!first || !last) {
        return std::nullopt;
    }
    return _ordered(*first, *last);
}

bool CellRange::contains(const CellAddress& cell) const
{
    return cell.row >= first.row && cell.row <= last.row && cell.column >= first.column
           && cell.column <= last.column;
}

QString CellRange::to_string() const
{
    // A one-cell range prints as its single address, the same form parse accepts.
    if (first == last) {
        return first.to_string();
    }
    return first.to_string() + u':' + last.to_string();
}

}  // namespace tabulon
