#pragma once

#include "rule_check/rule_check.h"

namespace tabulon {

// The rules for what a business adds to some invoices: the VAT point date or its code (not
// both), a VAT currency with the VAT total in it, a tax representative with its VAT id and
// country, the lists of item classifications.
void vat_point_date(const RuleContext& context, QList<RuleFinding>& findings);
void vat_currency(const RuleContext& context, QList<RuleFinding>& findings);
void tax_representative(const RuleContext& context, QList<RuleFinding>& findings);
void item_classifications(const RuleContext& context, QList<RuleFinding>& findings);

}  // namespace tabulon
