// Fuzz target for the workbook reader: any bytes, opened as a workbook file, must give either
// the workbook or a WorkbookError, never a crash, a hang or a runaway allocation.
#include "fuzz_input.h"

#include "workbook/workbook_error.h"
#include "workbook/workbook_inspection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        tabulon::inspect_workbook(fuzz_input_file(data, size, QStringLiteral("eingabe.xlsx")));
    } catch (const tabulon::WorkbookError&) {
    }
    return 0;
}
