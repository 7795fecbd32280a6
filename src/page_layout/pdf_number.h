#pragma once

#include <string>

namespace tabulon {

// Appends `value` in the short form page contents use: at most `places` decimals, no trailing
// zeros, no exponent, "-0" never ("12.5", "0.3", "-4"). The same value always gives the same text,
// whatever the locale.
void _append_pdf_number(std::string& out, double value, int places = 2);

// `value` rounded as _append_pdf_number writes it with two places.
double _round_pdf_number(double value);

}  // namespace tabulon
