#include "excel_reader/label_index.h"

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
        if (known != place.constEnd()) {
            labels_[*known].second = cell.address;
            continue;
        }
        place.insert(key, labels_.size());
        labels_.emplace_back(std::move(key), cell.address);
    }
}

CellValue LabelIndex::find_value(const QStringList& keywords) const
{
    for (const QString& keyword : keywords) {
        for (const auto& [label, address] : labels_) {
            if (!label.contains(keyword)) {
                continue;
            }
            const CellValue& right = sheet_.cell(address.row, address.column + 1);
            const CellValue& candidate = right.is_empty() ? sheet_.cell(address.row + 1, address.column) : right;
            if (!candidate.is_empty()) {
                return candidate;
            }
        }
    }
    return {};
}

}  // namespace tabulon
