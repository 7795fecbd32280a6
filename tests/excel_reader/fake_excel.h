#pragma once

#include "platform/excel_automation.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tabulon::test {

// What the fake Excel does and what was asked of it. Every automation call appends a line to
// `calls`; the call named in `fail_at` throws ExcelAutomationError instead.
struct FakeExcelScript {
    bool running = false;
    // Full names of the workbooks open in the running instance; "?" stands for one whose path
    // cannot be read.
    QStringList open_workbooks;
    // The file that save_copy_as copies to the target, standing in for Excel's recalculated copy.
    QString recalculated_copy;
    QString fail_at;
    QStringList calls;
};

// The automation entry of a fake Excel driven by `script`; the script must outlive it.
std::unique_ptr<ExcelAutomation> make_fake_excel(FakeExcelScript& script);

}  // namespace tabulon::test
