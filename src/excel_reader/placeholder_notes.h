#pragma once

#include "invoice_parser/invoice.h"

namespace tabulon {

// Completes what the XML files must state but the workbook and the settings left open, and
// notes each value so invented, naming the field that supplies the real one: the delivery date
// (the invoice date, unless a service period is given), the electronic addresses of buyer and
// seller, the buyer reference, and the summary line of an invoice whose mapping names no lines.
void _note_placeholders(Invoice& invoice);

}  // namespace tabulon
