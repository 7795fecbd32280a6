#pragma once

#include "excel_reader/excel_mapping.h"
#include "invoice_parser/company_config.h"
#include "invoice_parser/invoice.h"
#include "workbook/worksheet.h"

namespace tabulon {

// Mode "keyword_scan": invoice number, invoice date, buyer name and the three totals from the
// cells next to (or below) typical German and English labels; nothing else is read, no lines and
// no payment fields, which a note on every invoice says. Then totals and checks; `tax` tells
// whether a missing rate matters.
Invoice _read_by_keywords(const Worksheet& sheet, const SellerConfig& seller, const TaxMapping& tax);

}  // namespace tabulon
