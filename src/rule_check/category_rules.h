#pragma once

#include "rule_check/rule_check.h"

namespace tabulon {

// The rules of the VAT categories, held for each category that a line or a document allowance or
// charge is taxed with (an invoice without lines: its own category), not for one category of the
// whole invoice. Each category's rules share their numbering under its prefix (vat_category.h).

// Category codes that UNCL 5305 does not know (BR-CL-17, BR-CL-18).
void category_codes(const RuleContext& context, QList<RuleFinding>& findings);

// The rate each category demands of its lines (…-05), document allowances (…-06) and charges (…-07).
void category_rates(const RuleContext& context, QList<RuleFinding>& findings);

// The seller and buyer identifiers each category needs (…-02, BR-DE-16).
void category_parties(const RuleContext& context, QList<RuleFinding>& findings);

// The exemption reason each category of the breakdown needs or must not carry (…-10).
void category_exemptions(const RuleContext& context, QList<RuleFinding>& findings);

// Supplies not subject to VAT stand alone on an invoice (BR-O-11 to BR-O-14).
void not_subject_alone(const RuleContext& context, QList<RuleFinding>& findings);

// An intra-community supply names when it was delivered (BR-IC-11).
void intra_community_delivery(const RuleContext& context, QList<RuleFinding>& findings);

}  // namespace tabulon
