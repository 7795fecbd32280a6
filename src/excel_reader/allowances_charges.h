#pragma once

#include "excel_reader/excel_mapping.h"
#include "excel_reader/header_fields.h"
#include "invoice_parser/invoice.h"
#include "workbook/worksheet.h"

namespace tabulon {

// Document discounts and surcharges; read after the lines, whose VAT groups they follow.

// One discount and one surcharge from header field keys. The discount comes from
// `allowance_percent` (of the lines' net) and/or `allowance_amount`, with `allowance_reason`
// ("Rabatt" when empty) and `allowance_reason_code`. On an invoice whose lines carry several VAT
// rates or categories it is split over them: a percentage applies to each group's net, an amount
// is shared in proportion to the groups' nets (the last group takes the remaining cent). The
// surcharge comes from `charge_amount`, taxed at `charge_vat_rate` (else the invoice's rate),
// with `charge_reason` ("Zuschlag" when empty) and `charge_reason_code`. A discount counts by its
// size, whatever its sign; a negative surcharge is a discount ("Rabatt" when no reason). A
// discount given both as percentage and as amount that do not agree gets a note naming both cells
// (`location`).
void read_header_allowances_charges(Invoice& invoice, const FieldLookup& lookup, const FieldLocation& location);

// Discounts and surcharges listed in rows first_row..last_row (columns: amount, percent, base,
// reason, reason_code, vat_rate, vat_category). Reading stops at the first row whose reason,
// amount and percent cells all hold nothing; a row with a reason but neither amount nor percentage
// is left out with a note, a row of amount 0 is kept (it can state an exempt category). A negative
// amount (or, without amount, a negative percentage) is a discount, a positive one a surcharge,
// one of 0 a discount; a percentage without amount applies to the base cell, else to the lines'
// net. The rate is the row's own or the invoice's. A row whose amount is not its percentage of its
// base gets a note naming the row and the two cells.
void read_allowance_charge_rows(const Worksheet& sheet, Invoice& invoice, const MappingEntries& columns,
                                int first_row, int last_row);

}  // namespace tabulon
