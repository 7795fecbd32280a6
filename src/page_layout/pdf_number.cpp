/*
 * Formats numbers for page contents by rounding to a whole count of the smallest place and writing
 * its digits backwards, and rounds values the same way for callers.
 */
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
    // 12.5 with two places becomes 1250; -0.004 becomes 0, so no minus sign is written.
    const int64_t scaled = std::llround(value * static_cast<double>(scale));
    // Written backwards into a buffer: a page holds hundreds of thousands of these numbers.
    char buffer[48];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
    uint64_t whole = magnitude / static_cast<uint64_t>(scale);
    uint64_t fraction = magnitude % static_cast<uint64_t>(scale);
    if (fraction != 0) {
        int digits = places;
        // Trailing zeros leave the fraction: 50 hundredths become 5 tenths, giving 12.5.
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (; digits > 0; --digits) {
            *--p = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (scaled < 0) {
        *--p = '-';
    }
    out.append(p, static_cast<size_t>(end - p));
}

double _round_pdf_number(double value)
{
    // Rounds to hundredths just as the formatter does with two places: 602.0507 gives 602.05.
    return static_cast<double>(std::llround(value * 100)) / 100;
}

}  // namespace tabulon
