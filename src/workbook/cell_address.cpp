/*
 * Converts between cell addresses in A1 form and 1-based row and column numbers. One template
 * parses both QString and UTF-8 input, and the column helpers share the same base-26 letters,
 * where A is 1 and Z is 26.
 */
#include "workbook/cell_address.h"

namespace tabulon {

namespace {

char32_t _code(QChar c)
{
    return c.unicode();
}

// Widening through unsigned char keeps UTF-8 bytes above 0x7F positive, so they fail the letter
// and digit tests instead of wrapping.
char32_t _code(char c)
{
    return static_cast<unsigned char>(c);
}

// Shared by the QString and the UTF-8 form: the sheet reader parses millions of addresses
// straight from the XML bytes, the mapping code passes QStrings.
template <typename Char>
std::optional<CellAddress> _parse_address(const Char* begin, const Char* end)
{
    const Char* p = begin;
    if (p != end && *p == '$') {
        ++p;
    }
    int column = 0;
    int letters = 0;
    // Reading stops after four letters, enough to see that a fourth one exists and reject it while
    // column stays far below int's limit. "XFE" is 16385 and fails the column limit.
    while (p != end && letters < 4) {
        const char32_t c = _code(*p);
        if (c >= 'A' && c <= 'Z') {
            column = column * 26 + static_cast<int>(c - 'A' + 1);
        } else if (c >= 'a' && c <= 'z') {
            column = column * 26 + static_cast<int>(c - 'a' + 1);
        } else {
            break;
        }
        ++letters;
        ++p;
    }
    if (letters == 0 || letters > 3 || column > CellAddress::MAX_COLUMN) {
        return std::nullopt;
    }
    if (p != end && *p == '$') {
        ++p;
    }
    // A missing row, or one with a leading zero as in "B" or "B05", is refused, which also rules
    // out row 0.
    if (p == end || *p == '0') {
        return std::nullopt;
    }
    long long row = 0;
    for (; p != end; ++p) {
        const char32_t c = _code(*p);
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        row = row * 10 + static_cast<long long>(c - '0');
        // Checked after each digit, so row never passes MAX_ROW times ten plus nine and cannot
        // overflow.
        if (row > CellAddress::MAX_ROW) {
            return std::nullopt;
        }
    }
    return CellAddress{static_cast<int>(row), column};
}

}  // namespace

std::optional<CellAddress> CellAddress::parse(QStringView text)
{
    return _parse_address(text.data(), text.data() + text.size());
}

std::optional<CellAddress> CellAddress::parse(std::string_view text)
{
    return _parse_address(text.data(), text.data() + text.size());
}

int CellAddress::column_number(QStringView letters)
{
    if (letters.isEmpty() || letters.size() > 3) {
        return 0;
    }
    int column = 0;
    for (const QChar ch : letters) {
        const char16_t c = ch.unicode();
        if (c >= u'A' && c <= u'Z') {
            column = column * 26 + (c - u'A' + 1);
        } else if (c >= u'a' && c <= u'z') {
            column = column * 26 + (c - u'a' + 1);
        } else {
            return 0;
        }
    }
    return column <= MAX_COLUMN ? column : 0;
}

QString CellAddress::column_name(int column)
{
    if (column < 1 || column > MAX_COLUMN) {
        return {};
    }
    QString name;
    // Bijective base 26: for 28, (28 − 1) % 26 = 1 gives "B", then 27 / 26 = 1 gives "A", so the
    // result is "AB".
    while (column > 0) {
        const int digit = (column - 1) % 26;
        name.prepend(QChar(u'A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

QString CellAddress::to_string() const
{
    return column_name(column) + QString::number(row);
}

}  // namespace tabulon
