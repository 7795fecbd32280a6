#include "tabulon_gui/desktop_program.h"

#include "platform/logging.h"

namespace tabulon {

DesktopProgram::DesktopProgram(const StoreLocations& locations, const CommandLine& command_line)
    : store_(locations)
{
    setup_logging();
    AppOptions options;
    options.initial_workbook = command_line.initial_workbook();
    window_ = std::make_unique<App>(store_, AppSeams{message_boxes_, desktop_, credentials_}, std::move(options));
}

DesktopProgram::~DesktopProgram() = default;

}  // namespace tabulon
