#pragma once

#include "platform/excel_automation.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tabulon {

// Makes the connection to Excel for one recalculation. An empty function means there is no Excel
// to ask on this platform; a function that gives nullptr means the automation interface is not
// available here (logged at DEBUG); one that throws means Excel could not be reached, for example
// because it is not installed (logged at WARNING like any other failure).
using ExcelAutomationFactory = std::function<std::unique_ptr<ExcelAutomation>()>;

// On Windows Excel's COM automation; on every other platform an empty function.
ExcelAutomationFactory default_excel_automation_factory();

// Lets Excel recalculate every formula of the workbook and save a copy to a new temporary .xlsx
// file, whose path it gives; the caller deletes that file. The user's file is never saved or
// changed; a workbook the user has open in Excel is used as it is (unsaved edits included) and
// stays open, a running Excel keeps running. Gives nothing, without any log line, when
// `automation` is empty; otherwise every failure is logged and gives nothing, so the caller reads
// the stored values. Never throws.
std::optional<QString> _precalculate_excel(const QString& workbook_path, const ExcelAutomationFactory& automation);

}  // namespace tabulon
