// Workbooks saved by LibreOffice Calc (committed under data/, see data/README.md): a second real
// producer whose XML habits differ from libxlsxwriter's (explicit t="n", format-only cells in
// merged areas, booleans with a text number format, escaped custom formats, "Excel 2007-365"
// and "Office Open XML" export filters).

#include "workbook/workbook.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace tabulon;

namespace {

// Checks that Workbook reads the .xlsx files saved by LibreOffice Calc with the expected cell
// values, sheet layout, merges, defined names and table. fixture builds each path from
// TABULON_TEST_DATA_DIR, and the small dt and text helpers build the expected CellValue objects
// for the case tables. The invoice tests loop over both INVOICE_FILES, so every expectation must
// hold for both export filters, and SCOPED_TRACE tags each failure with the file, sheet and
// reference. Each cell case compares kind_name first and then the whole value, so a value read
// with the wrong kind is reported apart from a wrong value.
QString fixture(const char* name)
{
    // TABULON_TEST_DATA_DIR is pasted next to the literal "/", so the build must define it as a
    // quoted string literal or this line does not compile.
    return QStringLiteral(TABULON_TEST_DATA_DIR "/") + QString::fromUtf8(name);
}

// Hour and minute default to zero, so a date-only cell is expected as a date_time at midnight
// rather than as a separate date kind.
CellValue dt(int y, int m, int d, int hh = 0, int mm = 0)
{
    return CellValue::date_time(QDate(y, m, d), QTime(hh, mm));
}

// Expectations are converted from UTF-8 so that umlauts and typographic quotes compare equal to
// the QString the reader produces.
CellValue text(const char* value)
{
    return CellValue::text(QString::fromUtf8(value));
}

// The invoice as written by both of Calc's export filters; they must read the same.
const char* const INVOICE_FILES[] = {"calc_invoice.xlsx", "calc_invoice_ooxml.xlsx"};

// The sheet and reference are kept as text, so each lookup goes through sheet_by_name and the
// string overload of cell, as a user of the API would call them.
struct CellCase {
    const char* sheet;
    const char* ref;
    CellValue expected;
};

// Whole numbers must come back as integer even under a decimal format (D16, D18), fractions as
// floating, and a formula must yield its cached result in that result's own kind; a cell covered
// by a merge and a cell in the empty row must both read as the default CellValue.
TEST(CalcFixture, InvoiceCellsHaveTheirKindsAndValues)
{
    const std::vector<CellCase> cases = {
        {"Stammdaten 2024", "A1", text("Firma")},
        {"Stammdaten 2024", "B1", text("Bäckerei Größe KG")},
        {"Stammdaten 2024", "B2", CellValue::integer(4711)},
        {"Rechnung", "A1", text("Rechnung")},                    // merged header A1:D1
        {"Rechnung", "B1", CellValue()},                         // covered by the merge, format only
        {"Rechnung", "A2", CellValue()},                         // the empty row
        {"Rechnung", "B3", CellValue::integer(815)},
        {"Rechnung", "B4", dt(2024, 1, 15)},                     // DD.MM.YYYY
        {"Rechnung", "B5", dt(2024, 1, 15, 10, 30)},             // DD.MM.YYYY HH:MM
        {"Rechnung", "B6", CellValue::time_of_day(QTime(10, 30, 15))},
        {"Rechnung", "B7", CellValue::boolean(true)},            // "TRUE";"TRUE";"FALSE" format
        {"Rechnung", "B8", CellValue::floating(0.19)},           // 0%
        {"Rechnung", "B9", text("Müller & Söhne GmbH")},
        {"Rechnung", "B10", dt(2024, 1, 29)},                    // formula, cached date
        {"Rechnung", "B11", text("")},                           // formula giving empty text
        {"Rechnung", "B12", text("bezahlt")},                    // formula, cached text
        {"Rechnung", "B13", CellValue::error(QStringLiteral("#DIV/0!"))},
        {"Rechnung", "D14", text("Preis")},
        {"Rechnung", "A15", CellValue::integer(1)},
        {"Rechnung", "D15", CellValue::floating(120.5)},         // #,##0.00
        {"Rechnung", "B16", text("Schulung „Grundlagen“")},
        {"Rechnung", "C16", CellValue::floating(1.5)},
        {"Rechnung", "D16", CellValue::integer(80)},             // #,##0.00, stored as 80
        {"Rechnung", "A18", text("Netto")},
        {"Rechnung", "D18", CellValue::integer(361)},            // formula, cached whole number
        {"Rechnung", "D19", CellValue::floating(68.59)},         // formula, cached fraction
        {"Rechnung", "E19", CellValue()},
    };
    // A fresh Workbook is built for each export filter and the whole case table is run against it.
    for (const char* file : INVOICE_FILES) {
        const Workbook workbook(fixture(file));
        for (const CellCase& c : cases) {
            SCOPED_TRACE(std::string(file) + " " + c.sheet + "!" + c.ref);
            // ASSERT_NE returns from the whole test when a sheet is not found, so the remaining
            // cases and the second file are then not checked.
            const Worksheet* sheet = workbook.sheet_by_name(QString::fromUtf8(c.sheet));
            ASSERT_NE(sheet, nullptr);
            // cell returns the default CellValue for positions with no stored value, which is what
            // E19 and A2 are compared against.
            const CellValue& actual = sheet->cell(QString::fromUtf8(c.ref));
            // Comparing kind_name before equality gives a clearer message when, for example, an
            // integer is read as floating.
            EXPECT_EQ(actual.kind_name(), c.expected.kind_name()) << actual.debug_text().toStdString();
            EXPECT_EQ(actual, c.expected) << actual.debug_text().toStdString();
        }
    }
}

TEST(CalcFixture, InvoiceSheetsMergesNamesAndTable)
{
    for (const char* file : INVOICE_FILES) {
        SCOPED_TRACE(file);
        const Workbook workbook(fixture(file));
        EXPECT_EQ(workbook.sheet_names(), QStringList({QStringLiteral("Stammdaten 2024"), QStringLiteral("Rechnung")}));
        // The index is zero-based: 1 is the second sheet, "Rechnung".
        EXPECT_EQ(workbook.active_sheet_index(), 1);
        EXPECT_EQ(workbook.active_sheet().name(), QStringLiteral("Rechnung"));
        EXPECT_FALSE(workbook.uses_1904_dates());

        const Worksheet& master = workbook.sheet(0);
        // max_row and max_column are the 1-based row and column of the last used cell; the master
        // sheet's values fill A1:B2.
        EXPECT_EQ(master.max_row(), 2);
        EXPECT_EQ(master.max_column(), 2);
        const Worksheet& invoice = workbook.sheet(1);
        // Calc writes format-only cells for the merged areas; they are neither cells nor used.
        EXPECT_EQ(master.cells().size(), 4U);
        EXPECT_EQ(invoice.cells().size(), 39U);
        EXPECT_EQ(invoice.max_row(), 19);
        EXPECT_EQ(invoice.max_column(), 4);
        // Ranges are collected in their stored order, so the comparison below also checks that
        // order.
        QStringList merged;
        for (const CellRange& range : invoice.merged_ranges()) {
            merged << range.to_string();
        }
        EXPECT_EQ(merged, QStringList({QStringLiteral("A1:D1"), QStringLiteral("A18:C18"), QStringLiteral("A19:C19")}));

        struct NameCase {
            const char* name;
            std::optional<NameTarget> target;
        };
        // CellAddress is {row, column}: {1, 2} is B1, {3, 2} is B3 and {18, 4} is D18, the
        // top-left of the Summen range.
        const NameCase names[] = {
            {"Firma", NameTarget{QStringLiteral("Stammdaten 2024"), CellAddress{1, 2}}},  // quoted sheet
            {"Rechnungsnummer", NameTarget{QStringLiteral("Rechnung"), CellAddress{3, 2}}},
            {"Summen", NameTarget{QStringLiteral("Rechnung"), CellAddress{18, 4}}},      // range, top-left
            {"Regelsatz", std::nullopt},                                                  // a constant
        };
        for (const NameCase& n : names) {
            SCOPED_TRACE(n.name);
            const DefinedName* name = workbook.find_defined_name(QString::fromUtf8(n.name));
            ASSERT_NE(name, nullptr);
            // All four names are workbook-level, so none of them may carry a scope sheet.
            EXPECT_FALSE(name->scope_sheet.has_value());
            // For the constant Regelsatz, first_cell yields nullopt, which equals the empty
            // optional in its case.
            EXPECT_EQ(name->first_cell(), n.target);
        }
        // Calc's sheet-local name: listed with its sheet, never found at workbook level.
        EXPECT_EQ(workbook.find_defined_name(QStringLiteral("Kunde")), nullptr);
        // The sheet-local name must still be listed in defined_names; it is found there by a
        // linear search on the name.
        const auto& all = workbook.defined_names();
        const auto local = std::find_if(all.begin(), all.end(), [](const DefinedName& n) { return n.name == u"Kunde"; });
        ASSERT_NE(local, all.end());
        EXPECT_EQ(local->scope_sheet, std::optional<QString>(QStringLiteral("Rechnung")));
        // {9, 2} is B9 on the sheet that the name is scoped to.
        EXPECT_EQ(local->first_cell(), (NameTarget{QStringLiteral("Rechnung"), CellAddress{9, 2}}));

        // A Calc database range is exported as a table.
        const TableInfo* table = workbook.find_table(QStringLiteral("Posten"));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->sheet, QStringLiteral("Rechnung"));
        // The range A14:D16 includes the header row 14; with one header row and no totals row,
        // rows 15 and 16 are the data.
        EXPECT_EQ(table->ref.to_string(), QStringLiteral("A14:D16"));
        EXPECT_EQ(table->header_row_count, 1);
        EXPECT_EQ(table->totals_row_count, 0);
        EXPECT_EQ(table->column_names, QStringList({QStringLiteral("Pos"), QStringLiteral("Beschreibung"),
                                                    QStringLiteral("Menge"), QStringLiteral("Preis")}));
        // Tables are also reachable from their sheet; the master sheet must have none.
        EXPECT_EQ(invoice.tables().size(), 1U);
        EXPECT_TRUE(master.tables().empty());
    }
}

// A semicolon CSV with German decimals and dates, opened by Calc and saved as .xlsx.
TEST(CalcFixture, WorkbookSavedFromCsv)
{
    const Workbook workbook(fixture("calc_lines.xlsx"));
    // ASSERT_EQ stops the test before sheet(0) is called on a workbook without sheets.
    ASSERT_EQ(workbook.sheet_count(), 1);
    // The only sheet is expected to carry the base name of the saved file.
    EXPECT_EQ(workbook.sheet_names(), QStringList(QStringLiteral("calc_lines")));
    EXPECT_EQ(workbook.active_sheet_index(), 0);
    EXPECT_TRUE(workbook.defined_names().empty());

    const Worksheet& sheet = workbook.sheet(0);
    // 24 stored cells inside a used area of 4 rows by 6 columns means every cell of A1:F4 holds a
    // value.
    EXPECT_EQ(sheet.cells().size(), 24U);
    EXPECT_EQ(sheet.max_row(), 4);
    EXPECT_EQ(sheet.max_column(), 6);
    EXPECT_TRUE(sheet.merged_ranges().empty());
    EXPECT_TRUE(sheet.tables().empty());

    // Calc has turned the German decimal comma, the percent sign and the dotted dates of the CSV
    // into numbers and dates; G4 and A5 lie just outside the used area and must read as empty.
    const std::vector<std::pair<const char*, CellValue>> cases = {
        {"A1", text("Pos")},
        {"F1", text("Steuersatz")},
        {"A2", CellValue::integer(1)},
        {"B2", text("Beratung vor Ort")},
        {"C2", CellValue::integer(2)},
        {"D2", CellValue::floating(120.5)},   // "120,50"
        {"E2", dt(2024, 1, 15)},              // "15.01.2024", saved with Calc's default date format
        {"F2", CellValue::floating(0.19)},    // "19%"
        {"C3", CellValue::floating(1.5)},
        {"D3", CellValue::integer(80)},
        {"E3", dt(2024, 1, 16)},
        {"F3", CellValue::floating(0.07)},
        {"B4", text("Fahrtkosten Köln–Düsseldorf")},
        {"D4", CellValue::floating(0.3)},
        {"E4", dt(2024, 1, 17)},
        {"G4", CellValue()},
        {"A5", CellValue()},
    };
    for (const auto& [ref, expected] : cases) {
        SCOPED_TRACE(ref);
        const CellValue& actual = sheet.cell(QString::fromUtf8(ref));
        EXPECT_EQ(actual.kind_name(), expected.kind_name()) << actual.debug_text().toStdString();
        EXPECT_EQ(actual, expected) << actual.debug_text().toStdString();
    }
}

}  // namespace
