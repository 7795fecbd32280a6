#pragma once

#include "rule_check/rule_check.h"

#include <span>

namespace tabulon {

// The rules of the rule check, in the order their notes appear: document and parties first,
// then payment, VAT category, amounts and lines. A new field of the invoice gets its rule here.
std::span<const RuleFunction> invoice_rules();

}  // namespace tabulon
