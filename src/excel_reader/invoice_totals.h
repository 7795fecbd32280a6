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
// For "AE" and "E"; nothing for any other category.
const ExemptionDefaults* EXEMPTION_DEFAULTS(const QString& category);

// Net from the lines when the workbook gave none, VAT from net and rate (half-even to the cent)
// when it gave none, gross as net plus VAT when it gave none. Given totals are kept as they are.
void _calculate_totals(Invoice& invoice);

// Replaces the warnings with the missing essentials (number, date, buyer name, gross total) and
// logs them at WARNING when there are any.
void _validate(Invoice& invoice);

// Stores the category; "AE" and "E" set rate, VAT and every line's rate to 0 and gross to net,
// fill the exemption reason and code, and warn when Excel had a rate or VAT amount; "S" warns
// about a rate of 0. Appends its warnings.
void _apply_tax_category(Invoice& invoice, const TaxMapping& tax);

}  // namespace tabulon
