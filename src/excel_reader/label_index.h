#pragma once

#include "workbook/cell_address.h"
#include "workbook/worksheet.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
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
    // Labels that contain one of `excluded` are passed over: "lieferdatum:" contains "datum:" but
    // is never the invoice date.
    CellValue find_value(const QStringList& keywords, const QStringList& excluded = {}) const;

    // The first label in index order that `pattern` matches, with the value next to it (found as
    // find_value finds it; it may be nothing).
    struct Match {
        QRegularExpressionMatch match;
        CellValue value;
    };
    std::optional<Match> find_match(const QRegularExpression& pattern) const;

private:
    const CellValue& neighbour(const CellAddress& address) const;

    const Worksheet& sheet_;
    std::vector<std::pair<QString, CellAddress>> labels_;
};

}  // namespace tabulon
