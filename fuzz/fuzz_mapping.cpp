// Fuzz target for reading excel_mapping.yaml: any bytes give the mapping or a ConfigError, never
// a crash, a hang or a runaway allocation.
#include "fuzz_input.h"

#include "excel_reader/excel_mapping.h"
#include "platform/config_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        (void)tabulon::ExcelMapping::load(fuzz_input_file(data, size, QStringLiteral("excel_mapping.yaml")));
    } catch (const tabulon::ConfigError&) {
    }
    return 0;
}
