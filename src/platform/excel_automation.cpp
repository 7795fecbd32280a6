#include "platform/excel_automation.h"

// Windows has its COM implementation in excel_automation_win.cpp; everywhere else there is no
// automation interface to Excel.
#ifndef _WIN32

namespace tabulon {

std::unique_ptr<ExcelAutomation> make_excel_automation()
{
    return nullptr;
}

}  // namespace tabulon

#endif
