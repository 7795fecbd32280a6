#pragma once

#include "excel_reader/excel_mapping.h"
#include "invoice_parser/company_config.h"
#include "invoice_parser/invoice.h"
#include "workbook/worksheet.h"

#include <QStringView>

namespace tabulon {

// The value at an A1 address; when that cell is empty and lies inside a merged range without
// being its top-left cell, the top-left value of the first such range. Nothing for an empty or
// invalid address.
CellValue merged_cell_value(const Worksheet& sheet, QStringView a1);

// Mode "fixed_cells": header fields from the addresses under `fields`, lines from `line_items`,
// then totals and checks.
Invoice _read_fixed_cells(const Worksheet& sheet, const ExcelMapping& mapping, const SellerConfig& seller);

}  // namespace tabulon
