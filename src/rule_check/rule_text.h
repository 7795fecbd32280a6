#pragma once

#include "invoice_parser/decimal.h"
#include "invoice_parser/invoice.h"
#include "rule_check/rule_check.h"

#include <QString>

namespace tabulon {

// What the rule functions share: how a note writes amounts and rates, and which rules hold for the
// files of a run.

// Whether the run writes `syntax`.
bool writes(const RuleContext& context, InvoiceSyntax syntax);

// Whether the XRechnung rules hold for a file of `syntax`: always for the UBL file, for the CII
// file when the invoice has a Leitweg-ID (it then declares the XRechnung guideline).
bool xrechnung_holds(const RuleContext& context, InvoiceSyntax syntax);

// Whether any file of the run is held against the XRechnung rules.
bool xrechnung_holds(const RuleContext& context);

bool blank(const QString& text);

// A document or line discount or surcharge as a note names it: "Rabatt „Treuerabatt“ (10,00 €)".
QString allowance_charge_name(const AllowanceCharge& allowance_charge);

// An amount as the XML files state it: to the cent, ties to the even cent.
Decimal cents(const Decimal& amount);

// The official sums allow a difference below one currency unit between a VAT amount and its
// basis times rate.
bool beyond_tolerance(const Decimal& a, const Decimal& b);

}  // namespace tabulon
