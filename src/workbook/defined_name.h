#pragma once

#include "workbook/cell_address.h"

#include <QString>

#include <optional>

namespace tabulon {

// The cell a defined name points at.
struct NameTarget {
    QString sheet;
    CellAddress cell;

    bool operator==(const NameTarget&) const = default;
};

// A name from the workbook's name manager.
struct DefinedName {
    QString name;
    QString formula;                    // as stored: "'Rechnung 2024'!$B$5"
    std::optional<QString> scope_sheet;  // set when the name belongs to one sheet only

    // The first cell reference of the formula with `$` dropped and a range reduced to its
    // top-left cell ("Tabelle1!$B$5:$C$6" gives Tabelle1, B5). A constant, a calculation, an
    // external or a broken reference gives nothing.
    std::optional<NameTarget> first_cell() const;
};

}  // namespace tabulon
