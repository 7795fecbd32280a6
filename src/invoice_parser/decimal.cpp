/*
 * A fixed-point decimal: a signed 128-bit coefficient and a count of decimal places, the value
 * being coefficient / 10^scale. Every product and sum goes through checked_mul or checked_add,
 * which throw DecimalError on 128-bit overflow or on reaching 38 digits, so values never wrap.
 * parse reads plain and exponent notation into this form, quantize and divide_rounded do all
 * rounding, and comparison aligns the scales before comparing coefficients.
 */
#include "invoice_parser/decimal.h"

#include <algorithm>
#include <string>

namespace tabulon {

namespace {

// __int128 is a GCC/Clang extension; __extension__ keeps pedantic builds from warning about it.
__extension__ typedef __int128 Int;

// 10^38 is the largest power of ten below 2^127; coefficients stay below it.
constexpr int MAX_DIGITS = 38;

Int pow10(int n)
{
    // 10^38 still fits in a signed 128-bit integer, whose maximum is about 1.7 × 10^38; 10^39
    // would not, so larger exponents throw.
    if (n < 0 || n > MAX_DIGITS) {
        throw DecimalError("Dezimalzahl zu groß");
    }
    Int result = 1;
    for (int i = 0; i < n; ++i) {
        result *= 10;
    }
    return result;
}

// Coefficients are kept below 10^38 in magnitude, so every value has at most 38 digits.
Int in_range(Int v)
{
    // The bound is exclusive on both sides, so the largest magnitude is 10^38 − 1.
    static const Int limit = pow10(MAX_DIGITS);
    if (v >= limit || v <= -limit) {
        throw DecimalError("Dezimalzahl zu groß");
    }
    return v;
}

Int checked_mul(Int a, Int b)
{
    Int result = 0;
    // The builtin catches a 128-bit wrap; in_range then enforces the tighter 38-digit bound.
    if (__builtin_mul_overflow(a, b, &result)) {
        throw DecimalError("Dezimalzahl zu groß");
    }
    return in_range(result);
}

Int checked_add(Int a, Int b)
{
    Int result = 0;
    if (__builtin_add_overflow(a, b, &result)) {
        throw DecimalError("Dezimalzahl zu groß");
    }
    return in_range(result);
}

Int abs_int(Int v)
{
    return v < 0 ? -v : v;
}

int digit_count(Int v)
{
    // Zero counts as one digit.
    v = abs_int(v);
    int digits = 1;
    while (v >= 10) {
        v /= 10;
        ++digits;
    }
    return digits;
}

// Divides n by d (d > 0) and rounds the quotient by the remainder.
Int divide_rounded(Int n, Int d, Rounding mode)
{
    // C++ integer division truncates toward zero, so q is already the Down result; rounding can
    // only move it one step away from zero.
    Int q = n / d;
    const Int r = n % d;
    if (r == 0 || mode == Rounding::Down) {
        return q;
    }
    const Int twice = abs_int(r) * 2;  // r < d, so 2r cannot overflow for d < 2^126
    // Example, HalfEven: 25/10 gives q 2, r 5, twice 10 == d and q even, so 2 stays; 35/10 becomes
    // 4; with HalfUp 25/10 becomes 3. For −25/10, abs_int makes the tie test symmetric and q −2
    // stays.
    const bool up = twice > d || (twice == d && (mode == Rounding::HalfUp || (q % 2) != 0));
    if (up) {
        q += n < 0 ? -1 : 1;
    }
    return q;
}

// Brings both coefficients to the larger scale.
void align(Int& a, int& sa, Int& b, int& sb)
{
    // Raising the smaller scale multiplies its coefficient and may throw; operator<=> relies on
    // catching that.
    if (sa < sb) {
        a = checked_mul(a, pow10(sb - sa));
        sa = sb;
    } else if (sb < sa) {
        b = checked_mul(b, pow10(sa - sb));
        sb = sa;
    }
}

}  // namespace

Decimal::Decimal(int value) : coefficient_(value) {}
Decimal::Decimal(long value) : coefficient_(value) {}
Decimal::Decimal(long long value) : coefficient_(value) {}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    // Accepts an optional sign, digits with at most one point, and an optional exponent; the first
    // other character ends the number part.
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    Int coefficient = 0;
    int scale = 0;
    int digits = 0;
    bool seen_point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        // A second point falls through to the digit test and stops the loop, and the check i != n
        // later rejects it.
        if (c == u'.' && !seen_point) {
            seen_point = true;
            continue;
        }
        if (c < u'0' || c > u'9') {
            break;
        }
        // Leading zeros do not count toward the 38 digits, so "0.000…" never fails the digit
        // limit; it can only fail the scale limit after the loop.
        if (coefficient != 0 || c != u'0') {
            ++digits;
        }
        if (digits > MAX_DIGITS) {
            return std::nullopt;
        }
        coefficient = coefficient * 10 + (c.unicode() - u'0');
        if (seen_point) {
            ++scale;
        }
    }
    const qsizetype mantissa_end = i;
    // Counts the digits in the number part: ".", "-" and "+." have none and are rejected, while
    // ".5" and "5." are accepted.
    const qsizetype mantissa_start = (n > 0 && (text[0] == u'+' || text[0] == u'-')) ? 1 : 0;
    const qsizetype mantissa_chars = mantissa_end - mantissa_start - (seen_point ? 1 : 0);
    if (mantissa_chars <= 0) {
        return std::nullopt;
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool exp_negative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            exp_negative = text[i] == u'-';
            ++i;
        }
        const qsizetype exp_start = i;
        int exponent = 0;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            exponent = exponent * 10 + (text[i].unicode() - u'0');
            // Exponents above 1000 are rejected outright, so the int never overflows.
            if (exponent > 1000) {
                return std::nullopt;
            }
        }
        if (i == exp_start) {
            return std::nullopt;
        }
        // Example: "1.5E-2" reads coefficient 15 at scale 1, and the exponent raises the scale to
        // 3, giving 0.015.
        scale += exp_negative ? exponent : -exponent;
    }
    if (i != n) {
        return std::nullopt;
    }
    try {
        // A negative scale is folded into the coefficient, so "1e3" becomes 1000 at scale 0; the
        // scale never ends up negative.
        if (scale < 0) {
            coefficient = checked_mul(coefficient, pow10(-scale));
            scale = 0;
        }
        if (scale > MAX_DIGITS) {
            return std::nullopt;
        }
    } catch (const DecimalError&) {
        // Overflow during parsing yields no value rather than an exception.
        return std::nullopt;
    }
    return Decimal(negative ? -coefficient : coefficient, scale);
}

Decimal Decimal::from_string(QStringView text)
{
    if (auto value = parse(text)) {
        return *value;
    }
    throw DecimalError(QStringLiteral("Keine gültige Zahl: %1").arg(text).toStdString());
}

QString Decimal::to_string() const
{
    std::string digits;
    Int v = abs_int(coefficient_);
    // Digits are collected from the least significant one and padded with zeros so that at least
    // one digit stands before the point: coefficient 5 at scale 2 becomes "0.05".
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    while (static_cast<int>(digits.size()) <= scale_) {
        digits.push_back('0');
    }
    std::reverse(digits.begin(), digits.end());
    // Trailing zeros are kept and no exponent form is written: 150 at scale 2 reads "1.50".
    if (scale_ > 0) {
        digits.insert(digits.end() - scale_, '.');
    }
    if (coefficient_ < 0) {
        digits.insert(digits.begin(), '-');
    }
    return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
}

Decimal Decimal::quantize(int places, Rounding mode) const
{
    if (places < 0) {
        throw DecimalError("Negative Nachkommastellen");
    }
    // Adding places is exact: 1.5 to 2 places becomes 150 at scale 2.
    if (places >= scale_) {
        return Decimal(checked_mul(coefficient_, pow10(places - scale_)), places);
    }
    // Example: 1.005 to 2 places gives 1005/10 with remainder 5 at a tie; HalfEven keeps 1.00 and
    // HalfUp gives 1.01.
    return Decimal(divide_rounded(coefficient_, pow10(scale_ - places), mode), places);
}

std::int64_t Decimal::to_int64() const
{
    // Truncates toward zero: −2.7 gives −2.
    const Int whole = coefficient_ / pow10(scale_);
    if (whole > INT64_MAX || whole < INT64_MIN) {
        throw DecimalError("Dezimalzahl zu groß");
    }
    return static_cast<std::int64_t>(whole);
}

Decimal Decimal::with_places(int fewest, int most) const
{
    // Keeps the scale within [fewest, most], so fewest must not exceed most: 1.5 with (2, 4)
    // becomes 1.50, and 1.23456 becomes 1.2346.
    return quantize(std::clamp(scale_, fewest, most), Rounding::HalfEven);
}

Decimal Decimal::at_least_places(int fewest) const
{
    // The target is never below the current scale, so this only appends zeros and the rounding
    // mode never matters.
    return quantize(std::max(scale_, fewest));
}

Decimal Decimal::normalized() const
{
    Int c = coefficient_;
    int s = scale_;
    // Strips trailing zeros: 7.80 becomes 7.8, and 0.00 becomes 0.
    while (s > 0 && c % 10 == 0) {
        c /= 10;
        --s;
    }
    return Decimal(c, s);
}

Decimal Decimal::abs() const
{
    return Decimal(abs_int(coefficient_), scale_);
}

Decimal Decimal::operator-() const
{
    return Decimal(-coefficient_, scale_);
}

Decimal operator+(const Decimal& a, const Decimal& b)
{
    Int ca = a.coefficient_, cb = b.coefficient_;
    int sa = a.scale_, sb = b.scale_;
    // The result has the larger scale: 1.5 + 0.25 aligns 15 to 150 and gives 175 at scale 2.
    align(ca, sa, cb, sb);
    return Decimal(checked_add(ca, cb), sa);
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    // Negating is always within range because coefficients stay below 10^38 in magnitude.
    return a + (-b);
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    // Scales add: 1.5 × 0.25 = 375 at scale 3; a sum of scales over 38 throws even for small
    // values.
    const int scale = a.scale_ + b.scale_;
    if (scale > MAX_DIGITS) {
        throw DecimalError("Dezimalzahl zu groß");
    }
    return Decimal(checked_mul(a.coefficient_, b.coefficient_), scale);
}

Decimal operator/(const Decimal& a, const Decimal& b)
{
    if (b.coefficient_ == 0) {
        throw DecimalError("Division durch null");
    }
    // a/b = (ca * 10^sb) / (cb * 10^sa); the preferred scale of an exact result is sa - sb.
    const int ideal = std::max(0, a.scale_ - b.scale_);
    Int n = checked_mul(abs_int(a.coefficient_), pow10(b.scale_));
    Int d = checked_mul(abs_int(b.coefficient_), pow10(a.scale_));
    const bool negative = (a.coefficient_ < 0) != (b.coefficient_ < 0);
    for (int scale = 0;; ++scale) {
        const Int q = n / d;
        const Int r = n % d;
        const bool exact = r == 0;
        // Stops at the first exact quotient at or past the preferred scale, or once a non-zero
        // inexact quotient has DIVISION_DIGITS digits. Example: 6.0 / 2 gives n 60, d 20; at scale
        // 0 q is 3, exact but below the preferred scale 1; at scale 1 q is 30, so the result is
        // 3.0.
        if ((exact && scale >= ideal) || (!exact && q != 0 && digit_count(q) >= Decimal::DIVISION_DIGITS)) {
            const Int rounded = exact ? q : divide_rounded(n, d, Rounding::HalfEven);
            return Decimal(negative ? -rounded : rounded, scale);
        }
        if (scale >= MAX_DIGITS) {
            // Only digits beyond what a coefficient can hold remain: round here.
            const Int rounded = divide_rounded(n, d, Rounding::HalfEven);
            return Decimal(negative ? -rounded : rounded, scale);
        }
        // n grows tenfold each pass and may throw DecimalError before scale 38 if it runs out of
        // range.
        n = checked_mul(n, 10);
    }
}

bool operator==(const Decimal& a, const Decimal& b)
{
    // Compares by value, so 1.50 == 1.5.
    return (a <=> b) == 0;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
{
    Int ca = a.coefficient_, cb = b.coefficient_;
    int sa = a.scale_, sb = b.scale_;
    try {
        align(ca, sa, cb, sb);
    } catch (const DecimalError&) {
        // Aligning can only overflow when the signs or magnitudes already decide.
        if (a.sign() != b.sign()) {
            return a.sign() <=> b.sign();
        }
        const bool a_scaled_up = a.scale_ < b.scale_;  // the operand that overflowed is the larger one
        return a.sign() >= 0 ? (a_scaled_up ? std::strong_ordering::greater : std::strong_ordering::less)
                             : (a_scaled_up ? std::strong_ordering::less : std::strong_ordering::greater);
    }
    // With the scales aligned the coefficients compare directly: 1.5 against 1.50 compares 150
    // with 150.
    return ca <=> cb;
}

}  // namespace tabulon
