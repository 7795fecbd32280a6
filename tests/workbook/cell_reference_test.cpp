/*
 * Tests parsing and printing of A1-style references: CellAddress for single cells, CellRange for
 * ranges and DefinedName::first_cell for the formula text of a defined name. Each parser is given
 * accepted and rejected inputs, and the expected result is an optional whose nullopt marks a
 * rejection.
 */
#include "workbook/cell_address.h"
#include "workbook/cell_range.h"
#include "workbook/defined_name.h"

#include <gtest/gtest.h>

using namespace tabulon;

// Only a single cell up to column XFD (16384) and row 1048576 is accepted, in either letter case
// and with at most one dollar sign per part; one past either limit, row 0, a leading zero, four
// letters, ranges, whitespace and sheet prefixes are all rejected.
TEST(CellAddress, ParsesSingleCellsOnly)
{
    struct Case {
        const char* text;
        std::optional<CellAddress> expected;
    };
    const Case cases[] = {
        {"A1", CellAddress{1, 1}},
        {"B5", CellAddress{5, 2}},
        {"$B$5", CellAddress{5, 2}},
        {"b5", CellAddress{5, 2}},
        {"AA10", CellAddress{10, 27}},
        {"XFD1048576", CellAddress{1048576, 16384}},
        {"XFE1", std::nullopt},
        {"A1048577", std::nullopt},
        {"A0", std::nullopt},
        {"A01", std::nullopt},
        {"ABCD1", std::nullopt},
        {"B5:C6", std::nullopt},
        {" B5", std::nullopt},
        {"Sheet!B5", std::nullopt},
        {"5B", std::nullopt},
        {"B", std::nullopt},
        {"", std::nullopt},
        {"$$B5", std::nullopt},
    };
    for (const auto& c : cases) {
        // The QString and std::string_view overloads must agree on every input.
        EXPECT_EQ(CellAddress::parse(QString::fromUtf8(c.text)), c.expected) << c.text;
        EXPECT_EQ(CellAddress::parse(std::string_view(c.text)), c.expected) << c.text;
    }
}

TEST(CellAddress, ColumnNamesRoundTrip)
{
    // These columns sit where a name wraps or gains a letter: 26 is Z, 27 AA, 52 AZ, 53 BA, 702
    // ZZ, 703 AAA and 16384 XFD.
    for (const int column : {1, 26, 27, 52, 53, 702, 703, 16384}) {
        EXPECT_EQ(CellAddress::column_number(CellAddress::column_name(column)), column);
    }
    EXPECT_EQ(CellAddress::column_name(28), QStringLiteral("AB"));
    // column_number returns 0 for a name beyond XFD or one that contains digits, so 0 marks an
    // invalid name.
    EXPECT_EQ(CellAddress::column_number(u"XFE"), 0);
    EXPECT_EQ(CellAddress::column_number(u"A1"), 0);
    EXPECT_EQ((CellAddress{5, 2}.to_string()), QStringLiteral("B5"));
}

TEST(CellRange, ParsesAndNormalises)
{
    // Parsing reorders the corners, so D6:B5 becomes B5:D6, covering rows 5 to 6 and columns 2 to
    // 4; {5, 3} (C5) is inside it and {7, 3} (C7) is not.
    const auto range = CellRange::parse(QStringView(u"D6:B5"));
    ASSERT_TRUE(range);
    EXPECT_EQ(range->to_string(), QStringLiteral("B5:D6"));
    EXPECT_TRUE(range->contains(CellAddress{5, 3}));
    EXPECT_FALSE(range->contains(CellAddress{7, 3}));
    // A single cell parses as a range and prints as one cell, while an unfinished range and a
    // whole-column range such as A:B are rejected.
    EXPECT_EQ(CellRange::parse(QStringView(u"C3"))->to_string(), QStringLiteral("C3"));
    EXPECT_FALSE(CellRange::parse(QStringView(u"A1:")));
    EXPECT_FALSE(CellRange::parse(std::string_view("A:B")));
}

// first_cell gives the top-left of the first area: doubled quotes in a sheet name are undone,
// reversed corners are ordered, a union takes its first listed area even when that is not the
// top-left ({4, 4} is D4), a leading = is allowed, whole columns start at row 1 and whole rows at
// column 1. Constants, strings, expressions, function calls, #REF!, external books, sheet spans,
// references without a sheet and an unclosed quote give nullopt.
TEST(DefinedName, FirstCellOfReference)
{
    struct Case {
        const char* formula;
        std::optional<NameTarget> expected;
    };
    const Case cases[] = {
        {"Rechnung!$B$5", NameTarget{"Rechnung", {5, 2}}},
        {"'Rechnung 2024'!$B$5", NameTarget{"Rechnung 2024", {5, 2}}},
        {"'O''Brien'!C3", NameTarget{"O'Brien", {3, 3}}},
        {"Tabelle1!$B$5:$C$6", NameTarget{"Tabelle1", {5, 2}}},
        {"Tabelle1!$C$6:$B$5", NameTarget{"Tabelle1", {5, 2}}},
        {"Tabelle1!$A$1,Tabelle1!$C$3", NameTarget{"Tabelle1", {1, 1}}},
        {"(Tabelle1!$D$4,Tabelle1!$C$3)", NameTarget{"Tabelle1", {4, 4}}},
        {"=Blatt_1!B2", NameTarget{"Blatt_1", {2, 2}}},
        {"Tabelle1!$C:$C", NameTarget{"Tabelle1", {1, 3}}},
        {"Tabelle1!$4:$6", NameTarget{"Tabelle1", {4, 1}}},
        {"Daten1.2!A1", NameTarget{"Daten1.2", {1, 1}}},
        {"0.19", std::nullopt},
        {"\"Rechnung\"", std::nullopt},
        {"Tabelle1!$B$5*2", std::nullopt},
        {"SUM(Tabelle1!$B$5:$B$6)", std::nullopt},
        {"Tabelle1!#REF!", std::nullopt},
        {"#REF!", std::nullopt},
        {"[1]Tabelle1!$A$1", std::nullopt},
        {"Tabelle1:Tabelle3!$A$1", std::nullopt},
        {"$B$5", std::nullopt},
        {"Tabelle1!$C", std::nullopt},
        {"'offen!A1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The name and the empty scope play no part in first_cell; only the formula text is
        // parsed.
        const DefinedName name{"n", QString::fromUtf8(c.formula), std::nullopt};
        EXPECT_EQ(name.first_cell(), c.expected) << c.formula;
    }
}
