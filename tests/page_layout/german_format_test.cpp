/*
 * Tests the German formatting helpers. _fmtn prints money with dots between thousands and two
 * places after a comma, rounded half-even. _fmtd prints dd.MM.yyyy, or an em dash for a missing or
 * invalid date. _fmtq keeps at least two and at most six places. _fmt_rate prints a rate without
 * trailing zeros.
 */
#include "page_layout/german_format.h"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// 999.995 rounds up because 9 is odd, and the carry opens a new thousands group: 1.000,00.
TEST(GermanFormat, Numbers)
{
    const struct {
        const char16_t* value;
        const char* expected;
    } cases[] = {
        {u"1234.5", "1.234,50"},
        {u"0.125", "0,12"},          // half-even down
        {u"0.135", "0,14"},          // half-even up
        {u"0.005", "0,00"},
        {u"2", "2,00"},
        {u"-15", "-15,00"},
        {u"-1234567.891", "-1.234.567,89"},
        {u"999.995", "1.000,00"},
        {u"100", "100,00"},
        {u"1000", "1.000,00"},
        {u"-0.001", "0,00"},         // no "-0,00"
        {u"123456789012.345", "123.456.789.012,34"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_fmtn(Decimal::from_string(c.value)).toStdString(), c.expected)
            << QString::fromUtf16(c.value).toStdString();
    }
}

TEST(GermanFormat, Dates)
{
    EXPECT_EQ(_fmtd(QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
    EXPECT_EQ(_fmtd(QDate(2024, 12, 31)), QStringLiteral("31.12.2024"));
    EXPECT_EQ(_fmtd(std::nullopt), QStringLiteral("\u2014"));
    EXPECT_EQ(_fmtd(QDate()), QStringLiteral("\u2014"));
}

TEST(GermanFormat, PricesAndQuantitiesKeepTheirOwnPlaces)
{
    // 0.045 keeps its three places, 3 is padded to two, and 0.12345675 is rounded to six places,
    // giving 0,123457.
    EXPECT_EQ(_fmtq(Decimal::from_string(u"0.045")), QStringLiteral("0,045"));
    EXPECT_EQ(_fmtq(Decimal(3)), QStringLiteral("3,00"));
    EXPECT_EQ(_fmtq(Decimal::from_string(u"1234.5")), QStringLiteral("1.234,50"));
    EXPECT_EQ(_fmtq(Decimal::from_string(u"0.12345675")), QStringLiteral("0,123457"));
}

// The rate is printed as it is: a 7,8 % rate never becomes "8 %".
TEST(GermanFormat, RateLabelShowsTheRateAsItIs)
{
    const struct {
        const char16_t* rate;
        const char* expected;
    } cases[] = {{u"19", "19"},   {u"19.0", "19"}, {u"7.5", "7,5"},   {u"6.50", "6,5"},
                 {u"7", "7"},     {u"0", "0"},     {u"5.49", "5,49"}, {u"7.80", "7,8"}};
    for (const auto& c : cases) {
        EXPECT_EQ(_fmt_rate(Decimal::from_string(c.rate)).toStdString(), c.expected);
    }
}

}  // namespace
}  // namespace tabulon
