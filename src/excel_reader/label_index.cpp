/*
 * Indexes a worksheet's non-empty text cells as lowercased, trimmed labels in sheet order, so that
 * keyword and pattern searches can find a label and read the value beside it from the sheet.
 */
#include "excel_reader/label_index.h"

#include <algorithm>

namespace tabulon {

LabelIndex::LabelIndex(const Worksheet& sheet) : sheet_(sheet)
{
    QHash<QString, std::size_t> place;
    for (const Worksheet::Cell& cell : sheet.cells()) {
        if (cell.value.kind() != CellValue::Kind::Text || cell.value.as_text().isEmpty()) {
            continue;
        }
        QString key = cell.value.as_text().toLower().trimmed();
        const auto known = place.constFind(key);
        // A repeated label keeps its first place in the order but takes the address of its last
        // occurrence.
        if (known != place.constEnd()) {
            labels_[*known].second = cell.address;
            continue;
        }
        place.insert(key, labels_.size());
        labels_.emplace_back(std::move(key), cell.address);
    }
}

const CellValue& LabelIndex::neighbour(const CellAddress& address) const
{
    const CellValue& right = sheet_.cell(address.row, address.column + 1);
    // The right cell wins, and the cell below is used only when it is empty: a label in B3 reads
    // C3, else B4.
    return right.is_empty() ? sheet_.cell(address.row + 1, address.column) : right;
}

CellValue LabelIndex::find_value(const QStringList& keywords, const QStringList& excluded) const
{
    const auto is_excluded = [&excluded](const QString& label) {
        return std::any_of(excluded.begin(), excluded.end(), [&label](const QString& word) { return label.contains(word); });
    };
    for (const QString& keyword : keywords) {
        for (const auto& [label, address] : labels_) {
            if (!label.contains(keyword) || is_excluded(label)) {
                continue;
            }
            const CellValue& candidate = neighbour(address);
            // A label with an empty neighbour does not end the search. If no label fits, an empty
            // value comes back.
            if (!candidate.is_empty()) {
                return candidate;
            }
        }
    }
    return {};
}

std::optional<LabelIndex::Match> LabelIndex::find_match(const QRegularExpression& pattern) const
{
    for (const auto& [label, address] : labels_) {
        QRegularExpressionMatch match = pattern.match(label);
        if (match.hasMatch()) {
            // Unlike find_value, this returns the first matching label even when its neighbour is
            // empty.
            return Match{std::move(match), neighbour(address)};
        }
    }
    return std::nullopt;
}

}  // namespace tabulon
