/*
 * Tests Decimal, an exact decimal value that keeps the scale it was written with. It covers
 * parsing and printing, the scale of arithmetic results, division rounded to 28 significant
 * digits, the rounding modes of quantize, comparison by value, and overflow reported as
 * DecimalError. d() builds values with from_string, which throws on bad text. s() prints with
 * to_string, so each case compares printed text and checks the scale along with the value.
 */
#include "invoice_parser/decimal.h"

#include <gtest/gtest.h>

using tabulon::Decimal;
using tabulon::DecimalError;
using tabulon::Rounding;

namespace {

Decimal d(const char* text)
{
    return Decimal::from_string(QString::fromLatin1(text));
}

QString s(const Decimal& value)
{
    return value.to_string();
}

}  // namespace

// Signs, bare leading or trailing dots and exponents are accepted. Leading zeros are dropped and
// trailing ones kept, so 007.10 prints 7.10, 1e3 prints 1000 and 2.5E-2 prints 0.025.
TEST(Decimal, ParsesAndPrintsTheStoredPlaces)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"19.0", "19.0"},   {"119.00", "119.00"}, {"0", "0"},         {"-0.50", "-0.50"},
        {"+3", "3"},        {".5", "0.5"},        {"5.", "5"},        {"1e3", "1000"},
        {"2.5E-2", "0.025"}, {"007.10", "7.10"},  {"-12345678901234567890.12", "-12345678901234567890.12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s(d(c.in)), QString::fromLatin1(c.out)) << c.in;
    }
}

// parse gives an empty optional for surrounding spaces, a decimal comma, NaN, Infinity or a
// 39-digit number. from_string throws DecimalError for the same bad text.
TEST(Decimal, RejectsWhatIsNotANumber)
{
    for (const char* text : {"", " 1", "1 ", "abc", "1.2.3", "1,5", "-", ".", "e5", "1e", "NaN", "Infinity",
                             "123456789012345678901234567890123456789"}) {
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(text)).has_value()) << text;
    }
    EXPECT_THROW(d("x"), DecimalError);
}

// Addition and subtraction keep the larger scale, and multiplication adds the scales: 100.0 times
// 19.0 gives 1900.00, and 3 times 0.10 gives 0.30.
TEST(Decimal, ArithmeticKeepsScales)
{
    EXPECT_EQ(s(d("1.5") + d("2.25")), "3.75");
    EXPECT_EQ(s(d("19.0") + d("0")), "19.0");
    EXPECT_EQ(s(d("100.00") - d("0.5")), "99.50");
    EXPECT_EQ(s(d("1.5") * d("2.25")), "3.375");
    EXPECT_EQ(s(d("100.0") * d("19.0")), "1900.00");
    EXPECT_EQ(s(Decimal(3) * d("0.10")), "0.30");
}

// An exact quotient keeps the dividend's scale minus the divisor's, or more places when needed. So
// 10.000/2 gives 5.000, 2/0.5 gives 4 and 1901.90/100 gives 19.019. A quotient that does not end
// is cut to 28 significant digits, with the last one rounded, so 2/3 ends in 7. Dividing by a zero
// of any scale throws.
TEST(Decimal, DivisionIsExactOrTwentyEightDigits)
{
    struct Case {
        const char* a;
        const char* b;
        const char* out;
    };
    const Case cases[] = {
        {"1", "4", "0.25"},
        {"1.00", "4", "0.25"},
        {"1200", "4", "300"},
        {"2", "0.5", "4"},
        {"1901.90", "100", "19.019"},
        {"1", "3", "0.3333333333333333333333333333"},
        {"2", "3", "0.6666666666666666666666666667"},
        {"-1", "3", "-0.3333333333333333333333333333"},
        {"0", "7", "0"},
        {"10.000", "2", "5.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s(d(c.a) / d(c.b)), QString::fromLatin1(c.out)) << c.a << " / " << c.b;
    }
    EXPECT_THROW(d("1") / d("0.00"), DecimalError);
}

// quantize without a mode rounds half-even: 0.50 × 19 / 100 = 0.095 goes up to 0.10 because 9 is
// odd, and 0.30 × 15 / 100 = 0.045 stays at 0.04.
TEST(Decimal, VatFiguresRoundHalfEvenToCents)
{
    struct Case {
        const char* net;
        const char* rate;
        const char* vat;
    };
    const Case cases[] = {
        {"100.10", "19", "19.02"},
        {"0.50", "19", "0.10"},
        {"0.30", "15", "0.04"},
        {"100.00", "19.0", "19.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s((d(c.net) * d(c.rate) / Decimal(100)).quantize(2)), QString::fromLatin1(c.vat)) << c.net;
    }
}

// Down truncates toward zero and HalfUp moves ties away from zero. A scale above the stored one
// pads zeros, so 19 becomes 19.00.
TEST(Decimal, QuantizeModes)
{
    struct Case {
        const char* in;
        int places;
        Rounding mode;
        const char* out;
    };
    const Case cases[] = {
        {"2.345", 2, Rounding::HalfEven, "2.34"}, {"2.355", 2, Rounding::HalfEven, "2.36"},
        {"-2.345", 2, Rounding::HalfEven, "-2.34"}, {"2.345", 2, Rounding::HalfUp, "2.35"},
        {"-2.345", 2, Rounding::HalfUp, "-2.35"}, {"2.349", 2, Rounding::Down, "2.34"},
        {"-2.349", 2, Rounding::Down, "-2.34"},   {"19", 2, Rounding::HalfEven, "19.00"},
        {"0.5", 0, Rounding::HalfEven, "0"},      {"1.5", 0, Rounding::HalfEven, "2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s(d(c.in).quantize(c.places, c.mode)), QString::fromLatin1(c.out)) << c.in;
    }
}

// Equality compares value only, while same_representation also compares the scale. normalized
// drops trailing zeros, and to_int64 truncates toward zero, so -7.9 gives -7.
TEST(Decimal, ComparesByValue)
{
    EXPECT_EQ(d("19.0"), Decimal(19));
    EXPECT_FALSE(d("19.0").same_representation(Decimal(19)));
    EXPECT_LT(d("-0.01"), Decimal(0));
    EXPECT_GT(d("0.10"), d("0.09"));
    EXPECT_EQ(s(d("19.00").normalized()), "19");
    EXPECT_EQ(d("-7.9").to_int64(), -7);
}

// Results that need more digits than a Decimal holds throw rather than wrap. This includes a
// product whose scale alone is too large and a quantize that would add places to a full-width
// value.
TEST(Decimal, OverflowIsAnErrorNotAWrap)
{
    const Decimal big = d("99999999999999999999999999999999999999");
    EXPECT_THROW(big + Decimal(1), DecimalError);
    EXPECT_THROW(big * Decimal(10), DecimalError);
    EXPECT_THROW(d("1.0000000000000000000000") * d("1.00000000000000000000"), DecimalError);
    EXPECT_THROW(big.quantize(2), DecimalError);
    EXPECT_THROW(big.to_int64(), DecimalError);
}
