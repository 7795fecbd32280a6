#pragma once

#include "excel_reader/excel_mapping.h"
#include "invoice_parser/invoice.h"

#include <QString>

namespace tabulon {

// The finishing steps after a reading mode: fill the totals the workbook left out, list the
// missing essentials, then apply the company's VAT category. Warnings end up in
// `parse_warnings` in that order.

// Which figures the workbook itself gave, taken before the totals are completed.
struct ReadFigures {
    bool net = false;
    bool vat = false;
    bool gross = false;
    bool rate = false;
};

// The finishing steps of every reading mode: completes the totals, lists the missing essentials,
// then cross-checks the figures against each other. `rate_read` tells whether the workbook gave
// the VAT rate; `tax` is the company's category, which decides whether a rate matters at all.
void _finish_totals(Invoice& invoice, bool rate_read, const TaxMapping& tax);

// Net from the lines when the workbook gave none, VAT from net and rate (half-even to the cent)
// when it gave none, gross as net plus VAT when it gave none. Given totals are kept as they are.
void _calculate_totals(Invoice& invoice);

// Puts the missing essentials (number, date, buyer name, gross total) in front of the notes made
// while reading and logs them at WARNING when there are any.
void _validate(Invoice& invoice);

// Appends a note with both figures where the workbook disagrees with itself: quantity x price
// against a line's amount, net + VAT against its gross total, its VAT against net x rate (each
// beyond rounding); and where the rate or the VAT was assumed rather than read.
void _cross_check(Invoice& invoice, const ReadFigures& read, const TaxMapping& tax);

// Stores the category; the zero-rated ones (Z, E, AE, K, G, O) set rate, VAT and every line's
// rate to 0 and gross to net and warn when Excel had a rate or VAT amount; those that need an
// exemption reason get the mapping's or their standard one; "S" warns about a rate of 0.
// Appends its warnings.
void _apply_tax_category(Invoice& invoice, const TaxMapping& tax);

}  // namespace tabulon
