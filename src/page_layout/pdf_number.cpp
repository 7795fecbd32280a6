#include "page_layout/pdf_number.h"

#include <cmath>
#include <cstdint>

namespace tabulon {

void _append_pdf_number(std::string& out, double value, int places)
{
    int64_t scale = 1;
    for (int i = 0; i < places; ++i) {
        scale *= 10;
    }
    int64_t scaled = std::llround(value * static_cast<double>(scale));
    if (scaled < 0) {
        out += '-';
        scaled = -scaled;
    }
    out += std::to_string(scaled / scale);
    int64_t fraction = scaled % scale;
    if (fraction == 0) {
        return;
    }
    int digits = places;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    const std::string text = std::to_string(fraction);
    out += '.';
    out.append(static_cast<size_t>(digits) - text.size(), '0');
    out += text;
}

double _round_pdf_number(double value)
{
    return static_cast<double>(std::llround(value * 100)) / 100;
}

}  // namespace tabulon
