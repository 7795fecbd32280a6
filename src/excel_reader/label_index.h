#pragma once

#include "workbook/cell_address.h"
#include "workbook/worksheet.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tabulon {

// The text cells of a sheet by their lower-cased, trimmed text. The search follows the order in
// which each label was first met (row by row), while a repeated label points at its last cell:
// invoice templates repeat a label like "Gesamtbetrag" and the final one is the real one.
class LabelIndex
{
public:
    explicit LabelIndex(const Worksheet& sheet);

    // For each keyword in turn, the labels containing it in index order: the value right of the
    // label, or below it when the right cell holds nothing. The first value found wins; a
    // neighbour holding an empty text counts as found. Nothing when no keyword gives a value.
    CellValue find_value(const QStringList& keywords) const;

private:
    const Worksheet& sheet_;
    std::vector<std::pair<QString, CellAddress>> labels_;
};

}  // namespace tabulon
