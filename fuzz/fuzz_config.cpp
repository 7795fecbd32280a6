// Fuzz target for reading a company's config.yaml: any bytes give the typed settings or a
// ConfigError, and a document that was read can be written back (the settings writers do that)
// or is refused with a ConfigError, never a crash, a hang or a runaway allocation.
#include "fuzz_input.h"

#include "invoice_parser/company_config.h"
#include "platform/config_error.h"
#include "platform/yaml_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz_input_file(data, size, QStringLiteral("config.yaml"));
    try {
        const tabulon::CompanyConfig config = tabulon::CompanyConfig::load(path);
        (void)config.email.smtp_port();
    } catch (const tabulon::ConfigError&) {
    }
    try {
        (void)tabulon::render_yaml(tabulon::read_yaml_file(path));
    } catch (const tabulon::ConfigError&) {
    }
    return 0;
}
