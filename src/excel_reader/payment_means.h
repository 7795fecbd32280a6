#pragma once

#include "excel_reader/header_fields.h"
#include "invoice_parser/invoice.h"

#include <QString>

namespace tabulon {

// The payment fields of the workbook: `payment_means_code` (overrides the configured code; a text
// that names no way of paying warns and keeps it), `mandate_reference` and `debited_account` of a
// direct debit, `card_number` and `card_holder` of a card payment. Of a card number only its last
// four digits are kept when it has more than six, and one with fewer than four warns: an invoice
// may carry no more than the last digits. Appends its warnings.
void read_payment_fields(Invoice& invoice, const FieldLookup& lookup, const FieldLocation& location);

}  // namespace tabulon
