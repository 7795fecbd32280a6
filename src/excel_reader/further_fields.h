#pragma once

#include "excel_reader/header_fields.h"
#include "invoice_parser/invoice.h"

namespace tabulon {

// The header fields beyond the basic ones that a business writes on some invoices: the buyer's
// further address lines, region, trading name, phone, register entry and electronic address; a
// deliver-to place (`deliver_to_*`); the sales order, tender, receiving and despatch advice and
// invoiced object references; the remittance information and the way of paying in words; the VAT
// point date or its code; a VAT accounting currency with the VAT total in it. Every key is
// optional; a key left out keeps the invoice as it was. A date or amount that cannot be read gets
// a note.
void fill_further_fields(Invoice& invoice, const FieldLookup& lookup, const FieldLocation& location);

}  // namespace tabulon
