#pragma once

#include "excel_reader/excel_mapping.h"
#include "invoice_parser/invoice.h"

#include <QString>

namespace tabulon {

// The finishing steps after a reading mode: fill the totals the workbook left out, list the
// missing essentials, then apply the company's VAT category. Warnings end up in
// `parse_warnings` in that order.

// Exemption reason and code used when the mapping gives none.
struct ExemptionDefaults {
    QString reason;
    QString code;
};
// For "AE", "E", "K", "G" and "O"; nothing for any other category.
const ExemptionDefaults* EXEMPTION_DEFAULTS(const QString& category);

// Net from the lines when the workbook gave none; VAT, when it gave none, from the tax basis (net
// less document allowances plus charges) and the rate, or with several rates or categories as
// the sum of each group's VAT (each half-even to the cent); gross as tax basis plus VAT when it
// gave none, also without VAT. Given totals are kept as they are.
void _calculate_totals(Invoice& invoice);

// Replaces the warnings with the missing essentials (number, date, buyer name, gross total) and
// logs them at WARNING when there are any.
void _validate(Invoice& invoice);

// Stores the category as the invoice's. Every line and document allowance or charge of a zero-rated
// category (its own or the invoice's: Z, E, AE, K, G, O) gets the rate 0, and the VAT and gross
// are computed again; the invoice's category fills its exemption reason and code (the mapping's,
// else the standard ones) and warns when Excel had a rate or VAT amount, a line's own category
// warns about its rate. Other exempt categories that lines name get their reasons from
// `tax.exemptions`, else the standard ones. Warns about a missing buyer VAT id for "AE" and "K"
// and, for "S", about a rate of 0. Appends its warnings.
void _apply_tax_category(Invoice& invoice, const TaxMapping& tax);

}  // namespace tabulon
