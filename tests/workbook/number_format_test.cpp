/*
 * Tests the number format helpers without opening a workbook: zero_padding_width,
 * classify_number_format and excel_serial_to_value. Each test runs a table of inputs against
 * expected results, and every failure message names the input; the PrintTo from
 * handmade_workbook.h makes CellValue mismatches readable.
 */
#include "workbook/number_format.h"

#include "handmade_workbook.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tabulon;

TEST(NumberFormat, ZeroPaddingWidth)
{
    // Only a code made of two or more zeros and nothing else yields a width; a single 0, decimals,
    // a second section, grouping or literal text all give 0.
    const std::pair<const char*, int> cases[] = {{"00000", 5}, {"000000", 6}, {"00", 2}, {"0", 0}, {"", 0},
                                                 {"0.00", 0}, {"00000;-00000", 0}, {"#,##0", 0}, {"\"PLZ \"00000", 0}};
    for (const auto& [code, width] : cases)
        EXPECT_EQ(zero_padding_width(QString::fromUtf8(code)), width) << code;
}

TEST(NumberFormat, ClassifiesCodes)
{
    struct Case {
        int id;
        const char* code;
        NumberFormatKind expected;
    };
    using K = NumberFormatKind;
    // With an empty code the built-in id decides (14 and 22 are dates, 20 and 46 times); a given
    // code overrides the id, as in {14, "0.00"}. Date letters inside quotes, after a backslash or
    // outside the first section do not count, while mm next to h or ss is read as minutes.
    const Case cases[] = {
        {0, "", K::Number},
        {14, "", K::DateTime},
        {22, "", K::DateTime},
        {20, "", K::TimeOfDay},
        {46, "", K::TimeOfDay},
        {4, "", K::Number},
        {164, "General", K::Number},
        {164, "dd.mm.yyyy", K::DateTime},
        {164, "DD/MM/YY", K::DateTime},
        {164, "[$-407]d. mmmm yyyy", K::DateTime},
        {164, "mmm", K::DateTime},
        {164, "dd.mm.yyyy hh:mm", K::DateTime},
        {164, "hh:mm", K::TimeOfDay},
        {164, "h:mm AM/PM", K::TimeOfDay},
        {164, "[h]:mm:ss", K::TimeOfDay},
        {164, "mm:ss", K::TimeOfDay},
        {164, "#,##0.00 \"Tage\"", K::Number},
        {164, "#,##0.00\\ \"€\"", K::Number},
        {164, "[Red]#,##0.00;[Blue]-#,##0.00", K::Number},
        {164, "[$€-407] #,##0.00", K::Number},
        {164, "0.00E+00", K::Number},
        {164, "0\\d", K::Number},
        {164, "#,##0_);(#,##0);\"dd\"", K::Number},
        {164, "0;dd.mm.yyyy", K::Number},
        {164, "_-* #,##0.00 _€_-", K::Number},
        {164, "\"Datum: \"dd.mm.yyyy", K::DateTime},
        {14, "0.00", K::Number},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classify_number_format(c.id, QString::fromUtf8(c.code)), c.expected) << c.id << " " << c.code;
    }
}

TEST(NumberFormat, SerialNumbersInBothDateSystems)
{
    struct Case {
        double serial;
        NumberFormatKind kind;
        bool date1904;
        CellValue expected;
    };
    using K = NumberFormatKind;
    const auto dt = [](int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
        return CellValue::date_time(QDate(y, m, d), QTime(hh, mm, ss));
    };
    // Serial 1 is the first day of 1900 and 60 maps to the same day as 59. In the 1904 system
    // 43844 is the day that 45306 gives in the 1900 system, 1462 days apart. A serial below 1
    // gives a time_of_day even for a DateTime format (0.4375 × 24 = 10.5 hours, 10:30), and a
    // TimeOfDay format with a whole part gives a date_time. 0.99999999 is 86399999.136 ms, kept as
    // 23:59:59.999 rather than rounded into the next day. Serials past 2958465, negative or
    // infinite stay floating, and Number never converts.
    const Case cases[] = {
        {45306, K::DateTime, false, dt(2024, 1, 15)},
        {45306.4375, K::DateTime, false, dt(2024, 1, 15, 10, 30)},
        {1, K::DateTime, false, dt(1900, 1, 1)},
        {59, K::DateTime, false, dt(1900, 2, 28)},
        {60, K::DateTime, false, dt(1900, 2, 28)},  // Excel's 29 February 1900 that never was
        {61, K::DateTime, false, dt(1900, 3, 1)},
        {43844, K::DateTime, true, dt(2024, 1, 15)},
        {0, K::DateTime, true, CellValue::time_of_day(QTime(0, 0))},
        {0.5, K::TimeOfDay, false, CellValue::time_of_day(QTime(12, 0))},
        {0.99999999, K::TimeOfDay, false, CellValue::time_of_day(QTime(23, 59, 59, 999))},
        {0.4375, K::DateTime, false, CellValue::time_of_day(QTime(10, 30))},
        {1.25, K::TimeOfDay, false, dt(1900, 1, 1, 6)},
        {2958465, K::DateTime, false, dt(9999, 12, 31)},
        {2958466, K::DateTime, false, CellValue::floating(2958466)},
        {-1, K::DateTime, false, CellValue::floating(-1)},
        {std::numeric_limits<double>::infinity(), K::DateTime, false,
         CellValue::floating(std::numeric_limits<double>::infinity())},
        {45306.5, K::Number, false, CellValue::floating(45306.5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(excel_serial_to_value(c.serial, c.kind, c.date1904), c.expected) << c.serial;
    }
}
