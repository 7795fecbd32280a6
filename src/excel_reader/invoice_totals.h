#pragma once

#include "excel_reader/excel_mapping.h"
#include "excel_reader/header_fields.h"
#include "invoice_parser/invoice.h"

#include <QString>

#include <optional>

namespace tabulon {

// The finishing steps after a reading mode: fill the totals the workbook left out, list the
// missing essentials, apply the company's VAT category, then cross-check the figures. Warnings end
// up in `parse_warnings` in that order.

// Which figures the workbook itself gave, taken before the totals are completed: the VAT and the
// gross total as it states them.
struct ReadFigures {
    bool net = false;
    std::optional<Decimal> vat;
    std::optional<Decimal> gross;
    bool rate = false;
};

// The finishing steps of every reading mode: completes the totals, lists the missing essentials,
// applies the category, then cross-checks the figures against each other, so that the notes speak
// of the rates the invoice states. A VAT total the workbook gives stays when the category set
// rates to 0 and the rates still add up to it. `rate_read` tells whether the workbook gave the
// VAT rate (in a header cell, or in the own cell of every line); `tax` is the company's category,
// which decides whether a rate matters at all; `location` names the cell of a header field for the
// notes.
void _finish_totals(Invoice& invoice, bool rate_read, const TaxMapping& tax, const FieldLocation& location);

// Net from the lines when the workbook gave none; VAT, when it gave none, from the tax basis (net
// less document allowances plus charges) and the rate (half-even to the cent), or with several
// rates or categories as the sum of each group's VAT (each half away from zero to the cent); gross
// as tax basis plus VAT when it gave none, also without VAT. Given totals are kept as they are.
void _calculate_totals(Invoice& invoice);

// Puts the missing essentials (number, date, buyer name, gross total) in front of the notes made
// while reading and logs them at WARNING when there are any.
void _validate(Invoice& invoice);

// Appends a note with both figures where the workbook disagrees with itself: quantity x price
// (with the line's own discounts and surcharges) against a line's amount, tax basis + VAT as the
// invoice states it against its gross total, its VAT against basis x rate (beyond a cent), or with
// several rates against the VAT of each rate where a cent per rate does not make up the difference
// (`groups_adding_up_to`); and where the rate or the VAT was assumed rather than read. Runs after
// the category, so a rate it set to 0 counts as 0. A note about the gross or the VAT names the cell
// it was read from.
void _cross_check(Invoice& invoice, const ReadFigures& read, const TaxMapping& tax, const FieldLocation& location);

// Stores the category as the invoice's. Every line and document allowance or charge of a category
// without VAT (its own or the invoice's: Z, E, AE, K, G, O) gets the rate 0, and the VAT and gross
// are computed again; the invoice's category, where it needs an exemption reason, gets the
// mapping's reason and code, else its standard ones, and warns when Excel had a rate or VAT
// amount; a line's own category warns about its rate. Other exempt categories that lines name get
// their reasons from `tax.exemptions`, else the standard ones. Warns about a missing buyer VAT id
// for "AE" and "K" and, for "S", about a rate of 0. Appends its warnings.
void _apply_tax_category(Invoice& invoice, const TaxMapping& tax);

}  // namespace tabulon
