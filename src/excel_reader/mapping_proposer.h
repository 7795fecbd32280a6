#pragma once

#include "excel_reader/mapping_proposal.h"
#include "workbook/workbook.h"

#include <QString>

namespace tabulon {

// Looks at one sample workbook and proposes the mapping a careful person would write for it:
// header fields from the labels beside or above their values, the buyer's address block, the
// line table from its heading row, the totals below it. Workbook names that fit the fields make
// it a named-range mapping (with a workbook table for the lines where one fits); otherwise it is
// a fixed-cell mapping of the active sheet. Reads nothing but the workbook; keeps no state.
class MappingProposer
{
public:
    explicit MappingProposer(const Workbook& workbook);

    MappingProposal propose() const;

    // Opens the workbook at `path` and proposes; raises WorkbookError when it cannot be read.
    static MappingProposal propose_for(const QString& path);

private:
    const Workbook& workbook_;
};

}  // namespace tabulon
