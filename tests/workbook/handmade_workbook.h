#pragma once

#include "workbook/cell_value.h"

#include <QString>

#include <ostream>

#include <string>
#include <utility>
#include <vector>

namespace tabulon {

// Readable values in test failures.
inline void PrintTo(const CellValue& value, std::ostream* out)
{
    *out << value.kind_name().toStdString() << '(' << value.debug_text().toStdString() << ')';
}

}  // namespace tabulon

namespace tabulon::test {

using PartList = std::vector<std::pair<std::string, std::string>>;

// Writes the parts (name, content) into a zip file, deflated.
void write_zip(const QString& path, const PartList& parts);

// A package written part by part from XML text, for what libxlsxwriter never writes (1904
// dates, inline strings, phonetic runs, stale dimensions, uncalculated formulas, sheet-level
// names, odd relationship targets).
struct HandmadeWorkbook {
    std::string workbook_children;  // placed before <sheets>, e.g. <workbookPr date1904="1"/>
    std::string defined_names;      // the inside of <definedNames>
    std::vector<std::pair<std::string, std::string>> sheets;  // name, inside of <worksheet>
    std::string shared_strings;     // the inside of <sst>; no part when empty
    std::string styles;             // the inside of <styleSheet>; no part when empty
    PartList extra_parts;           // added or replacing the generated ones

    PartList parts() const;
    void write(const QString& path) const;
};

}  // namespace tabulon::test
