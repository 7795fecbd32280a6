#pragma once

#include "rule_check/rule_check.h"

namespace tabulon {

// The rules of the amounts, held against the figures as the XML files state them (each amount to
// the cent): sums, the VAT breakdown, discounts and surcharges, and the lines.

// The lines add up to the net total (BR-CO-10; with one VAT group its taxable amount, …-08).
void line_sum(const RuleContext& context, QList<RuleFinding>& findings);

// Each group's VAT is its taxable amount times its rate, 0 where the category has no VAT (…-09,
// BR-CO-17), and the groups add up to the invoice's VAT (BR-CO-14).
void vat_amounts(const RuleContext& context, QList<RuleFinding>& findings);

// Allowance, charge, tax basis, grand total and amount due add up once each amount is rounded to
// the cent (BR-CO-11 to BR-CO-13, BR-CO-15, BR-CO-16).
void document_totals(const RuleContext& context, QList<RuleFinding>& findings);

// Document discounts and surcharges: a reason or a code from the code list (BR-33, BR-38,
// BR-CO-21, BR-CO-22, BR-CL-19, BR-CL-20), and an amount that is its base times its percentage.
void document_allowances_charges(const RuleContext& context, QList<RuleFinding>& findings);

// At least one line where the mapping names them (BR-16); each line: description, unit, price,
// and its own discounts and surcharges (BR-25, BR-CL-23, BR-27, BR-42, BR-44, BR-CO-23,
// BR-CO-24).
void line_items(const RuleContext& context, QList<RuleFinding>& findings);

}  // namespace tabulon
