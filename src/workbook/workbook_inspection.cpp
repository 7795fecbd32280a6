/*
 * Dumps a workbook as indented JSON: each worksheet with its extent, merged ranges, tables and
 * cells, and each workbook-level defined name with its target cell. The Workbook is opened and
 * every sheet is loaded here, so any WorkbookError they throw reaches the caller.
 */
#include "workbook/workbook_inspection.h"

#include "workbook/workbook.h"

#include <nlohmann/json.hpp>

namespace tabulon {

namespace {

using Json = nlohmann::ordered_json;

Json _value(const CellValue& value)
{
    switch (value.kind()) {
    case CellValue::Kind::Integer: return value.as_integer();
    case CellValue::Kind::Float: return value.as_double();
    case CellValue::Kind::Bool: return value.as_bool();
    case CellValue::Kind::Empty: return nullptr;
    // Text, Error, DateTime and Time all become strings, so text and error cells differ only by
    // their "type" field.
    default: return value.debug_text().toStdString();
    }
}

Json _sheet(const Worksheet& sheet, bool active)
{
    Json merged = Json::array();
    for (const auto& range : sheet.merged_ranges()) {
        merged.push_back(range.to_string().toStdString());
    }
    Json tables = Json::array();
    for (const auto& table : sheet.tables()) {
        tables.push_back(Json{{"name", table.name.toStdString()}, {"ref", table.ref.to_string().toStdString()}});
    }
    Json cells = Json::array();
    for (const auto& cell : sheet.cells()) {
        cells.push_back(Json{{"ref", cell.address.to_string().toStdString()},
                             {"type", cell.value.kind_name().toStdString()},
                             {"value", _value(cell.value)}});
    }
    return Json{{"name", sheet.name().toStdString()},
                {"active", active},
                {"max_row", sheet.max_row()},
                {"max_column", sheet.max_column()},
                {"merged", std::move(merged)},
                {"tables", std::move(tables)},
                {"cells", std::move(cells)}};
}

}  // namespace

std::string inspect_workbook(const QString& path)
{
    const Workbook workbook(path);
    Json sheets = Json::array();
    for (int i = 0; i < workbook.sheet_count(); ++i) {
        // Only one sheet is flagged active, the one at the saved active index.
        sheets.push_back(_sheet(workbook.sheet(i), i == workbook.active_sheet_index()));
    }
    Json names = Json::array();
    for (const auto& name : workbook.defined_names()) {
        // Sheet-level names are left out of the dump.
        if (name.scope_sheet) {
            continue;
        }
        // A name without a cell target, such as a constant, is still listed, with null sheet and
        // cell.
        const auto target = name.first_cell();
        names.push_back(Json{{"name", name.name.toStdString()},
                             {"sheet", target ? Json(target->sheet.toStdString()) : Json(nullptr)},
                             {"cell", target ? Json(target->cell.to_string().toStdString()) : Json(nullptr)}});
    }
    const Json document{{"sheets", std::move(sheets)}, {"names", std::move(names)}};
    // Invalid UTF-8 is replaced instead of throwing, and non-ASCII text is written as UTF-8 rather
    // than escaped. The trailing newline ends the output.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tabulon
