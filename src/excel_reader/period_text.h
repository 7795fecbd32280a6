#pragma once

#include "invoice_parser/invoice.h"
#include "workbook/cell_value.h"

#include <optional>

namespace tabulon {

// A service period as one cell states it.
struct PeriodRange {
    QDate start;
    QDate end;
};

// The period of a cell that holds it whole: two dates with a dash or "bis" between them
// ("03.11.2025 – 07.11.2025", "03.11.–07.11.2025", the first date may leave out the year of the
// second), a month ("November 2025", "Nov. 2025", "11/2025", "11.2025") or a single date (one
// day). Nothing when the cell holds none of these or the end lies before the start.
std::optional<PeriodRange> _to_period(const CellValue& value);

}  // namespace tabulon
