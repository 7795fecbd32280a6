#pragma once

#include "invoice_parser/company_config.h"
#include "invoice_parser/invoice.h"
#include "workbook/worksheet.h"

namespace tabulon {

// Mode "keyword_scan": invoice number, invoice date, buyer name and the three totals from the
// cells next to (or below) typical German and English labels; nothing else is read, no lines.
// Then totals and checks.
Invoice _read_by_keywords(const Worksheet& sheet, const SellerConfig& seller);

}  // namespace tabulon
