#pragma once

#include <QString>

#include <optional>

namespace tabulon {

// The unit code of UN/ECE Recommendation 20 (with 21) that both XML syntaxes write for a unit
// typed in a workbook: the common German words and abbreviations ("Stk", "Std.", "Stunden",
// "kg", "Tage", "pauschal") in any case, and every code of the recommendation passed through as
// typed ("DAY", "MON", "KWH"). Nothing for a unit it does not know; the generators then write
// the fall-back code and the rule check says so.
std::optional<QString> un_ece_unit_code(const QString& unit);

// "one" (C62): what the generators write for a unit that un_ece_unit_code does not know.
inline constexpr char FALLBACK_UNIT_CODE[] = "C62";

// un_ece_unit_code, or the fall-back code.
QString unit_code_or_fallback(const QString& unit);

// The German word a reader expects on a page for a unit code of a received invoice ("HUR" ->
// "Std", "C62" -> "Stk"); a code without a common word comes back as it is.
QString unit_display_name(const QString& code);

}  // namespace tabulon
