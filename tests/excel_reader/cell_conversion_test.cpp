#include "excel_reader/cell_conversion.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tabulon;

namespace {

// Wraps a UTF-8 literal as a text cell, which keeps the case tables short.
CellValue text(const char* value)
{
    return CellValue::text(QString::fromUtf8(value));
}

// The time defaults to midnight, so callers can build date-only cells with three arguments.
CellValue date_time(int y, int m, int d, int hh = 0, int mm = 0)
{
    return CellValue::date_time(QDate(y, m, d), QTime(hh, mm));
}

}  // namespace

TEST(CellConversion, ToDecimal)
{
    struct Case {
        CellValue input;
        // Compared as text so that the number of places counts: integer 19 must give "19.0", while
        // text "1.234" gives "1234" with no places.
        const char* expected;  // text form, places included
    };
    // Cells that cannot be read (empty, infinity, error cells, unparseable or over-long texts)
    // give "0" rather than failing. Floats keep at most 15 significant digits: 1/3 gives
    // 0.333333333333333 and 123456789.123456789 gives 123456789.123457. In text, a point followed
    // by exactly three digits groups thousands ("1.234" gives 1234), while other positions are
    // decimal points ("12.50", "1.2345"). A date-time gives its digits as yyyyMMddhhmmss.
    const Case cases[] = {
        {CellValue(), "0"},
        {CellValue::integer(19), "19.0"},
        {CellValue::floating(0.19), "0.19"},
        {CellValue::floating(1234.5), "1234.5"},
        // Excel's 15 significant digits: the noise of binary fractions goes, places a price has stay.
        {CellValue::floating(0.1 + 0.2), "0.3"},
        {CellValue::floating(2.0000004), "2.0000004"},
        {CellValue::floating(0.061232374), "0.061232374"},
        {CellValue::floating(0.0078125), "0.0078125"},
        {CellValue::floating(1.0 / 3.0), "0.333333333333333"},
        {CellValue::floating(123456789.123456789), "123456789.123457"},
        {CellValue::floating(2.675), "2.675"},
        {CellValue::floating(-12.5), "-12.5"},
        {CellValue::floating(1e20), "100000000000000000000.0"},
        {CellValue::floating(std::numeric_limits<double>::infinity()), "0"},
        {CellValue::boolean(true), "1.0"},
        {text("1.234,56"), "1234.56"},
        {text("1.234.567,89"), "1234567.89"},
        // German wherever the text allows it: a point before groups of three digits groups thousands.
        {text("1.234"), "1234"},
        {text("1.000.000"), "1000000"},
        {text("-1.250 €"), "-1250"},
        {text("1,234"), "1.234"},
        // English only where German cannot be meant.
        {text("1,234,567"), "1234567"},
        {text("1,234.56"), "1234.56"},
        {text("12.50"), "12.50"},
        {text("0.045"), "0.045"},
        {text("1.2345"), "1.2345"},
        {text("1.250.5"), "0"},
        {text("12,50 €"), "12.50"},
        {text("1 234,56"), "1234.56"},
        {text("1\u00a0234,56"), "1234.56"},
        {text("(100,00)"), "-100.00"},
        {text("100-"), "-100"},
        // A dash in place of the cents is no sign.
        {text("1.250,-"), "1250.00"},
        {text("1.250,– €"), "1250.00"},
        {text("-1.250,--"), "-1250.00"},
        {text("-100"), "-100"},
        {text("EUR -1.000,00"), "1000.00"},
        {text("+19%"), "19"},
        {text("1.5e3"), "1.53"},
        {text("-"), "0"},
        {text("()"), "0"},
        {text("abc"), "0"},
        {text(""), "0"},
        {text(".5"), "0.5"},
        {text("123456789012345678901234567890123456789012"), "0"},
        {CellValue::error(QStringLiteral("#DIV/0!")), "0"},
        {date_time(2024, 1, 15), "20240115000000"},
    };
    // Failures name the kind and debug text, because the loop does not report which case failed.
    for (const Case& c : cases) {
        EXPECT_EQ(_to_decimal(c.input).to_string(), QString::fromUtf8(c.expected))
            << c.input.kind_name().toStdString() << " " << c.input.debug_text().toStdString();
    }
}

// The texts _to_decimal reads as German thousands although English notation would read a decimal
// point there, and what English makes of them.
TEST(CellConversion, EnglishReadingOfAPointBeforeThreeDigits)
{
    struct Case {
        CellValue input;
        const char* expected;  // "" when nothing
    };
    // Only texts that _to_decimal read as German thousands get a reading: "1.250" gives 1.250. Two
    // point groups ("1.000.000"), a comma, a decimal reading already taken ("12.50", "0.250") or a
    // non-text cell give nothing.
    const Case cases[] = {
        {text("1.250"), "1.250"},   {text("-12.500 €"), "-12.500"}, {text("1.000.000"), ""},
        {text("1,250"), ""},        {text("12.50"), ""},            {text("0.250"), ""},
        {text("1.250,00"), ""},     {CellValue::floating(1.25), ""},
    };
    for (const Case& c : cases) {
        const std::optional<Decimal> english = english_reading(c.input);
        // An empty optional is mapped to an empty QString so that both outcomes compare as text.
        EXPECT_EQ(english ? english->to_string() : QString(), QString::fromUtf8(c.expected))
            << c.input.debug_text().toStdString();
    }
}

TEST(CellConversion, ToDate)
{
    struct Case {
        CellValue input;
        OptionalDate expected;
    };
    // A two-digit year up to 68 becomes 20xx and 69 becomes 1969, as the 15.1.68 and 15.1.69 cases
    // show. Dates that do not exist (31.02, 29.02 in 2023), a trailing time, digits without
    // separators, a two-digit year after slashes and numeric cells all give no date.
    const Case cases[] = {
        {CellValue(), std::nullopt},
        {date_time(2024, 1, 15, 10, 30), QDate(2024, 1, 15)},
        {text("15.01.2024"), QDate(2024, 1, 15)},
        {text(" 1.2.2024 "), QDate(2024, 2, 1)},
        {text("01.02.24"), QDate(2024, 2, 1)},
        {text("15.1.68"), QDate(2068, 1, 15)},
        {text("15.1.69"), QDate(1969, 1, 15)},
        {text("15.1.00"), QDate(2000, 1, 15)},
        {text("15/01/2024"), QDate(2024, 1, 15)},
        {text("2024-1-5"), QDate(2024, 1, 5)},
        {text("5-1-2024"), QDate(2024, 1, 5)},
        {text("29.02.2024"), QDate(2024, 2, 29)},
        {text("31.02.2024"), std::nullopt},
        {text("29.02.23"), std::nullopt},
        {text("15.01.2024 10:00"), std::nullopt},
        {text("20240115"), std::nullopt},
        {text("15.01.124"), std::nullopt},
        {text("15/01/24"), std::nullopt},
        {text("Jan 15, 2024"), std::nullopt},
        {CellValue::integer(45306), std::nullopt},
        {CellValue::floating(45306.0), std::nullopt},
        {CellValue::time_of_day(QTime(10, 30)), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_to_date(c.input), c.expected) << c.input.kind_name().toStdString() << " "
                                                 << c.input.debug_text().toStdString();
    }
}

TEST(CellConversion, UnrecognisedDateIsLoggedAtDebugWithItsPrintedForm)
{
    // Collects log output for as long as it lives, so only the calls below are seen.
    test::LogCapture log;
    EXPECT_EQ(_to_date(text("15.01.2024 10:00")), std::nullopt);
    EXPECT_EQ(_to_date(CellValue::integer(45306)), std::nullopt);
    // A date that is read logs nothing, so five calls produce the five expected lines.
    EXPECT_EQ(_to_date(text("15.01.2024")), QDate(2024, 1, 15));
    EXPECT_EQ(_to_date(CellValue::error(QStringLiteral("#NV"))), std::nullopt);
    EXPECT_EQ(_to_date(text("Jan.\n15\t'24\\\x01")), std::nullopt);
    EXPECT_EQ(_to_date(text("it's \"15.\"")), std::nullopt);
    // Numbers appear unquoted. A text is put in single quotes, or in double quotes if it holds a
    // single quote but no double quote. Control characters and backslashes are escaped, and a
    // single quote inside single quotes gets a backslash.
    EXPECT_EQ(log.lines(), (QStringList{"DEBUG: Datum nicht erkannt: '15.01.2024 10:00'",
                                        "DEBUG: Datum nicht erkannt: 45306", "DEBUG: Datum nicht erkannt: '#NV'",
                                        "DEBUG: Datum nicht erkannt: \"Jan.\\n15\\t'24\\\\\\x01\"",
                                        "DEBUG: Datum nicht erkannt: 'it\\'s \"15.\"'"}));
}

TEST(CellConversion, Str)
{
    struct Case {
        CellValue input;
        const char* expected;
    };
    // Whitespace, including non-breaking spaces, is trimmed. Floats keep all their digits, so 0.1
    // + 0.2 shows its binary noise here, unlike _to_decimal, and whole floats keep ".0". Booleans
    // give "True" and "False", a date-time gives "yyyy-MM-dd hh:mm:ss", and an error cell gives
    // its code unchanged.
    const Case cases[] = {
        {CellValue(), ""},
        {text("  Müller GmbH \n"), "Müller GmbH"},
        {text("\u00a0R-1\u00a0"), "R-1"},
        {CellValue::integer(815), "815"},
        {CellValue::integer(-3), "-3"},
        {CellValue::floating(12.5), "12.5"},
        {CellValue::floating(12.0), "12.0"},
        {CellValue::floating(0.1 + 0.2), "0.30000000000000004"},
        {CellValue::floating(1e20), "100000000000000000000.0"},
        {CellValue::boolean(true), "True"},
        {CellValue::boolean(false), "False"},
        {date_time(2024, 1, 15, 10, 30), "2024-01-15 10:30:00"},
        {CellValue::time_of_day(QTime(8, 5, 9)), "08:05:09"},
        {CellValue::error(QStringLiteral("#NV")), "#NV"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_str(c.input), QString::fromUtf8(c.expected)) << c.input.debug_text().toStdString();
    }
}
