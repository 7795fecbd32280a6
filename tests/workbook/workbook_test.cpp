/*
 * End-to-end tests of Workbook on packages written by libxlsxwriter and by HandmadeWorkbook: cell
 * values and kinds, the used area, merges, tables, defined names, the active sheet and the date
 * system. The WorkbookTest fixture owns a QTemporaryDir, so every file a test writes is removed
 * along with the fixture. Each test builds its input first, opens it with one Workbook and then
 * queries sheets by index, by name or through active_sheet. The name lookups for sheets, tables
 * and defined names are expected to be case-sensitive.
 */
#include "workbook/workbook.h"
#include "workbook/workbook_error.h"

#include "handmade_workbook.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace tabulon;
using tabulon::test::HandmadeWorkbook;

namespace {

// Unlike the helper in the Calc tests, this dt also takes seconds.
CellValue dt(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return CellValue::date_time(QDate(y, m, d), QTime(hh, mm, ss));
}

class WorkbookTest : public ::testing::Test
{
protected:
    // Each test gets its own fixture and thus its own directory, so file names can repeat across
    // tests.
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    // The file name is always the same, so a second call within one test overwrites the first
    // file.
    QString write(const HandmadeWorkbook& workbook) const
    {
        const QString file = path("handmade.xlsx");
        workbook.write(file);
        return file;
    }

    // A workbook as a second producer writes it: two sheets, the second active, with values,
    // formulas and their cached results, rich text, merges, names and a table with totals.
    QString write_with_xlsxwriter() const
    {
        const QString file = path("generated.xlsx");
        // libxlsxwriter counts rows and columns from zero, so (4, 0) is A5; nothing reaches the
        // disk before workbook_close.
        lxw_workbook* workbook = workbook_new(file.toUtf8().constData());
        lxw_worksheet* cover = workbook_add_worksheet(workbook, "Deckblatt");
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Rechnung 2024");
        lxw_format* date_format = workbook_add_format(workbook);
        format_set_num_format(date_format, "dd.mm.yyyy");
        lxw_format* datetime_format = workbook_add_format(workbook);
        format_set_num_format(datetime_format, "dd.mm.yyyy hh:mm");
        lxw_format* time_format = workbook_add_format(workbook);
        format_set_num_format(time_format, "hh:mm");
        lxw_format* money_format = workbook_add_format(workbook);
        // This format has no date letters, so A11 with the serial 45306 under it must stay a
        // number and not become a date.
        format_set_num_format(money_format, "#,##0.00 \"€\"");
        lxw_format* bold = workbook_add_format(workbook);
        format_set_bold(bold);

        worksheet_write_string(cover, 0, 0, "Titel", nullptr);
        worksheet_write_number(sheet, 0, 0, 815, nullptr);                   // A1
        worksheet_write_number(sheet, 1, 0, 12.5, money_format);              // A2
        worksheet_write_boolean(sheet, 2, 0, 1, nullptr);                     // A3
        worksheet_write_string(sheet, 3, 0, "  Müller & Söhne <GmbH>  ", nullptr);  // A4
        worksheet_write_number(sheet, 4, 0, 45306, date_format);              // A5
        worksheet_write_number(sheet, 5, 0, 45306.4375, datetime_format);     // A6
        worksheet_write_number(sheet, 6, 0, 0.4375, time_format);             // A7
        // Each formula carries a cached result; the reader must return that cache, including the
        // empty string in A10, which must read as empty text and not as an empty cell.
        worksheet_write_formula_num(sheet, 7, 0, "=A1*2", nullptr, 1630);             // A8
        worksheet_write_formula_str(sheet, 8, 0, "=A4&\"\"", nullptr, "Text");       // A9
        worksheet_write_formula_str(sheet, 9, 0, "=IF(1,\"\",1)", nullptr, "");      // A10
        worksheet_write_number(sheet, 10, 0, 45306, money_format);            // A11
        worksheet_write_number(sheet, 11, 0, 1e20, nullptr);                  // A12
        worksheet_write_number(sheet, 12, 0, -3, nullptr);                    // A13
        // Each run pairs a format with its text, and the array ends with nullptr; the reader must
        // join the runs into plain text.
        lxw_rich_string_tuple first = {bold, const_cast<char*>("Fett")};
        lxw_rich_string_tuple second = {nullptr, const_cast<char*>(" und normal")};
        lxw_rich_string_tuple* rich[] = {&first, &second, nullptr};
        worksheet_write_rich_string(sheet, 13, 0, rich, nullptr);             // A14
        worksheet_write_blank(sheet, 14, 0, bold);                           // A15: format only

        // merge_range stores the value only in the top-left cell, so C5 and D5 hold no value.
        worksheet_merge_range(sheet, 4, 1, 4, 3, "R-2024-001", nullptr);     // B5:D5
        worksheet_merge_range(sheet, 6, 1, 7, 2, "", nullptr);               // B7:C8

        worksheet_write_string(sheet, 19, 0, "Pos", nullptr);
        worksheet_write_string(sheet, 19, 1, "Beschreibung", nullptr);
        // The position number is written as a string, so A21 is text.
        worksheet_write_string(sheet, 20, 0, "1", nullptr);
        worksheet_write_string(sheet, 20, 1, "Beratung", nullptr);
        // Zero-initialised columns take libxlsxwriter's defaults; total_string puts "Summe" into
        // the total row cell A23.
        lxw_table_column pos = {};
        pos.header = const_cast<char*>("Pos");
        pos.total_string = const_cast<char*>("Summe");
        lxw_table_column text = {};
        text.header = const_cast<char*>("Beschreibung");
        lxw_table_column* columns[] = {&pos, &text, nullptr};
        lxw_table_options options = {};
        options.name = const_cast<char*>("Positionen");
        options.total_row = LXW_TRUE;
        options.columns = columns;
        // Rows 20 to 23 hold the header, two data rows and the total row, which makes row 23 the
        // last used row.
        worksheet_add_table(sheet, 19, 0, 22, 1, &options);                  // A20:B23

        workbook_define_name(workbook, "Rechnungsnummer", "='Rechnung 2024'!$B$5");
        workbook_define_name(workbook, "Betrag", "='Rechnung 2024'!$A$2:$A$3");
        workbook_define_name(workbook, "Steuersatz", "=0.19");
        // The sheet prefix makes this name local to the sheet, so find_defined_name must not
        // return it.
        workbook_define_name(workbook, "'Rechnung 2024'!Lokal", "='Rechnung 2024'!$A$1");
        worksheet_activate(sheet);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_EQ(workbook_close(workbook), LXW_NO_ERROR);
        return file;
    }

private:
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(WorkbookTest, ReadsWhatXlsxwriterWrote)
{
    const Workbook workbook(write_with_xlsxwriter());
    EXPECT_EQ(workbook.sheet_names(), (QStringList{"Deckblatt", "Rechnung 2024"}));
    EXPECT_EQ(workbook.active_sheet_index(), 1);
    EXPECT_FALSE(workbook.uses_1904_dates());
    const Worksheet& sheet = workbook.active_sheet();
    EXPECT_EQ(sheet.name(), QStringLiteral("Rechnung 2024"));

    // 45306 under the money format comes back as an integer, while 1e20 stays floating because it
    // is above the largest 64-bit integer (about 9.22e18); a lowercase reference works, while a
    // range, a bare column or an empty string gives the empty value.
    const std::pair<const char*, CellValue> cases[] = {
        {"A1", CellValue::integer(815)},
        {"A2", CellValue::floating(12.5)},
        {"A3", CellValue::boolean(true)},
        {"A4", CellValue::text("  Müller & Söhne <GmbH>  ")},
        {"A5", dt(2024, 1, 15)},
        {"A6", dt(2024, 1, 15, 10, 30)},
        {"A7", CellValue::time_of_day(QTime(10, 30))},
        {"A8", CellValue::integer(1630)},
        {"A9", CellValue::text("Text")},
        {"A10", CellValue::text("")},
        {"A11", CellValue::integer(45306)},
        {"A12", CellValue::floating(1e20)},
        {"A13", CellValue::integer(-3)},
        {"A14", CellValue::text("Fett und normal")},
        {"A15", CellValue()},
        {"B5", CellValue::text("R-2024-001")},
        {"C5", CellValue()},
        {"b5", CellValue::text("R-2024-001")},
        {"B5:C5", CellValue()},
        {"A", CellValue()},
        {"", CellValue()},
    };
    for (const auto& [address, expected] : cases) {
        EXPECT_EQ(sheet.cell(QString::fromUtf8(address)), expected) << address;
    }
    // The numeric overload is 1-based, so (5, 2) is B5, and (0, 0) lies outside the sheet and
    // gives the empty value.
    EXPECT_EQ(sheet.cell(5, 2), CellValue::text("R-2024-001"));
    EXPECT_EQ(sheet.cell(0, 0), CellValue());
    // Row 23 comes from the table's total row; the merges reach column D, but only stored values
    // count, so the last used column is B.
    EXPECT_EQ(sheet.max_row(), 23);
    EXPECT_EQ(sheet.max_column(), 2);

    ASSERT_EQ(sheet.merged_ranges().size(), 2U);
    EXPECT_EQ(sheet.merged_ranges()[0].to_string(), QStringLiteral("B5:D5"));
    EXPECT_EQ(sheet.merged_ranges()[1].to_string(), QStringLiteral("B7:C8"));

    const TableInfo* table = workbook.find_table("Positionen");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->sheet, QStringLiteral("Rechnung 2024"));
    EXPECT_EQ(table->ref.to_string(), QStringLiteral("A20:B23"));
    EXPECT_EQ(table->header_row_count, 1);
    EXPECT_EQ(table->totals_row_count, 1);
    EXPECT_EQ(table->column_names, (QStringList{"Pos", "Beschreibung"}));
    EXPECT_EQ(sheet.cell(u"A23"), CellValue::text("Summe"));
    EXPECT_EQ(workbook.find_table("positionen"), nullptr);

    // target gives nullopt both for an unknown name and for a name that is not a reference, which
    // is why Steuersatz is checked for existence separately.
    const auto target = [&workbook](const char* name) {
        const DefinedName* defined = workbook.find_defined_name(QString::fromUtf8(name));
        return defined ? defined->first_cell() : std::nullopt;
    };
    EXPECT_EQ(target("Rechnungsnummer"), (NameTarget{"Rechnung 2024", {5, 2}}));
    // The range $A$2:$A$3 gives its top-left, {2, 1}, which is A2.
    EXPECT_EQ(target("Betrag"), (NameTarget{"Rechnung 2024", {2, 1}}));
    EXPECT_NE(workbook.find_defined_name("Steuersatz"), nullptr);
    EXPECT_EQ(target("Steuersatz"), std::nullopt);
    EXPECT_EQ(workbook.find_defined_name("Lokal"), nullptr);
    EXPECT_EQ(workbook.find_defined_name("rechnungsnummer"), nullptr);

    EXPECT_EQ(workbook.sheet_by_name("Deckblatt")->cell(u"A1"), CellValue::text("Titel"));
    EXPECT_EQ(workbook.sheet_by_name("deckblatt"), nullptr);
    // An index past the last sheet throws std::out_of_range, not WorkbookError.
    EXPECT_THROW(workbook.sheet(2), std::out_of_range);
}

TEST_F(WorkbookTest, ReadsWhatOnlyOtherProducersWrite)
{
    HandmadeWorkbook handmade;
    // date1904 is given in its word form "true", and activeTab 2 selects the third sheet.
    handmade.workbook_children = R"(<workbookPr date1904="true"/><bookViews><workbookView activeTab="2"/></bookViews>)";
    // localSheetId counts sheets from zero, so the first name is local to Blatt and the print area
    // to the second sheet; both still appear in defined_names, making three entries.
    handmade.defined_names = R"(<definedName name="Nummer" localSheetId="0">Blatt!$A$1</definedName>)"
                             R"(<definedName name="Datum">'Zweites Blatt'!$B$2</definedName>)"
                             R"(<definedName name="_xlnm.Print_Area" localSheetId="1">Blatt!$A$1:$D$9</definedName>)";
    // Index 1 has two rich runs plus a phonetic run that must not appear in the text, index 2 uses
    // the _x000D_ escape for a carriage return, and index 3 is an empty <t/>.
    handmade.shared_strings = R"(<si><t>Rechnung</t></si>)"
                              R"(<si><r><rPr><b/></rPr><t xml:space="preserve">Fett </t></r><r><t>und dünn</t></r>)"
                              R"(<rPh sb="0" eb="1"><t>フリガナ</t></rPh><phoneticPr fontId="1"/></si>)"
                              R"(<si><t>Zeile_x000D_Umbruch</t></si><si><t/></si>)";
    // A cell's s indexes cellXfs: 1 is the custom date-time code 164 and 2 the built-in time id
    // 21, while the cellStyleXfs entry must not be used; E3 has s="7", beyond the three entries,
    // and reads as a plain number.
    handmade.styles = R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="d/m/yyyy\ h:mm"/></numFmts>)"
                      R"(<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>)"
                      R"(<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="21"/></cellXfs>)";
    // Cells without r take the next column, giving B1 to D1, and the row without r follows row 2
    // as row 3, so its first cell is A3; D2 and E2 have formulas with no cached value, and D3
    // points past the last shared string.
    handmade.sheets = {
        {"Blatt",
         // The dimension is stale; the cells decide. Cells without r follow their neighbours.
         R"(<dimension ref="A1:Z900"/><sheetData>)"
         R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="s"><v>2</v></c><c t="s"><v>3</v></c></row>)"
         R"(<row r="2"><c r="A2" t="inlineStr"><is><t>inline</t><rPh><t>x</t></rPh></is></c>)"
         R"(<c r="B2" s="1"><v>43844.5</v></c><c r="C2" s="2"><v>0.75</v></c><c r="D2"><f>A1+1</f></c>)"
         R"(<c r="E2" t="str"><f>NA()</f></c><c r="F2" t="e"><f>1/0</f><v>#DIV/0!</v></c>)"
         R"(<c r="G2" t="b"><v>0</v></c><c r="H2" t="d"><v>2024-01-15T10:30:00</v></c></row>)"
         R"(<row><c><v>7</v></c><c r="C3"><v>1.5E3</v></c><c r="D3" t="s"><v>99</v></c><c r="E3" s="7"><v>12</v></c></row>)"
         R"(<row r="9"><c r="A9" s="1"/></row>)"
         R"(</sheetData><mergeCells count="1"><mergeCell ref="A5:B6"/></mergeCells>)"},
        {"Zweites Blatt", R"(<sheetData/>)"},
        {"Drittes", R"(<sheetData><row r="4"><c r="AB4"><v>-0.5</v></c></row></sheetData>)"},
    };
    const Workbook workbook(write(handmade));
    EXPECT_TRUE(workbook.uses_1904_dates());
    EXPECT_EQ(workbook.active_sheet_index(), 2);
    const Worksheet& sheet = workbook.sheet(0);
    // B2 is 43844.5 in the 1904 system, the same day as serial 45306 in the 1900 system plus 0.5 ×
    // 24 = 12 hours; C2 is 0.75 × 24 = 18 hours.
    const std::pair<const char*, CellValue> cases[] = {
        {"A1", CellValue::text("Rechnung")},
        {"B1", CellValue::text("Fett und dünn")},
        {"C1", CellValue::text("Zeile\rUmbruch")},
        {"D1", CellValue::text("")},
        {"A2", CellValue::text("inline")},
        {"B2", dt(2024, 1, 15, 12, 0)},
        {"C2", CellValue::time_of_day(QTime(18, 0))},
        {"D2", CellValue()},
        {"E2", CellValue()},
        {"F2", CellValue::error("#DIV/0!")},
        {"G2", CellValue::boolean(false)},
        {"H2", dt(2024, 1, 15, 10, 30)},
        {"A3", CellValue::integer(7)},
        {"C3", CellValue::floating(1500)},
        {"D3", CellValue()},
        {"E3", CellValue::integer(12)},
        {"A9", CellValue()},
    };
    for (const auto& [address, expected] : cases) {
        EXPECT_EQ(sheet.cell(QString::fromUtf8(address)), expected) << address;
    }
    // The stale dimension, the merge A5:B6 and A9, which has a style but no value, are all
    // ignored: the last value is in row 3 and column 8, H2.
    EXPECT_EQ(sheet.max_row(), 3);
    EXPECT_EQ(sheet.max_column(), 8);
    ASSERT_EQ(sheet.merged_ranges().size(), 1U);
    EXPECT_EQ(workbook.sheet(1).max_row(), 0);
    // AB is column 28, the column count used by cell(4, 28).
    EXPECT_EQ(workbook.sheet(2).cell(4, 28), CellValue::floating(-0.5));
    EXPECT_EQ(workbook.sheet(2).max_column(), 28);

    EXPECT_EQ(workbook.find_defined_name("Nummer"), nullptr);
    ASSERT_EQ(workbook.defined_names().size(), 3U);
    EXPECT_EQ(workbook.defined_names()[0].scope_sheet, QStringLiteral("Blatt"));
    ASSERT_NE(workbook.find_defined_name("Datum"), nullptr);
    EXPECT_EQ(workbook.find_defined_name("Datum")->first_cell(), (NameTarget{"Zweites Blatt", {2, 2}}));
}

TEST_F(WorkbookTest, FollowsRelationshipsNotFileNames)
{
    // Parts in unusual places, absolute and relative targets, a chart sheet before the
    // worksheet (so the active tab must be counted over all sheets) and tables in stored order.
    const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    HandmadeWorkbook handmade;
    // Every part is given here and written straight with write_zip, so none of the parts
    // HandmadeWorkbook would generate are present. The workbook is reached through an absolute,
    // percent-encoded target, its sheets through a target relative to Buch/, and the tables
    // through an absolute target and "./../T/zwei.xml", both of which name parts in T/.
    handmade.extra_parts = {
        {"_rels/.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                        R"(<Relationship Id="a" Type=")" + rel_ns + R"(/officeDocument" Target="/Buch/Mappe%201.xml"/>)"
                        R"(</Relationships>)"},
        {"Buch/Mappe 1.xml", R"(<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" + rel_ns
                                 + R"("><x:bookViews><x:workbookView activeTab="1"/></x:bookViews><x:sheets>)"
                                   R"(<x:sheet name="Diagramm" sheetId="1" r:id="c1"/><x:sheet name="Daten" sheetId="2" r:id="s1"/>)"
                                   R"(</x:sheets></x:workbook>)"},
        {"Buch/_rels/Mappe 1.xml.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                        R"(<Relationship Id="c1" Type=")" + rel_ns + R"(/chartsheet" Target="charts/c.xml"/>)"
                                        R"(<Relationship Id="s1" Type=")" + rel_ns + R"(/worksheet" Target="../Blaetter/daten.xml"/>)"
                                        R"(</Relationships>)"},
        {"Blaetter/daten.xml", R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" + rel_ns
                                   + R"("><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)"
                                     R"(<tableParts count="2"><tablePart r:id="t2"/><tablePart r:id="t1"/></tableParts></worksheet>)"},
        {"Blaetter/_rels/daten.xml.rels", R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                          R"(<Relationship Id="t1" Type=")" + rel_ns + R"(/table" Target="/T/eins.xml"/>)"
                                          R"(<Relationship Id="t2" Type=")" + rel_ns + R"(/table" Target="./../T/zwei.xml"/>)"
                                          R"(</Relationships>)"},
        {"T/eins.xml", R"(<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="1" name="Intern" )"
                       R"(displayName="Positionen" ref="A10:F25" totalsRowCount="1"><tableColumns count="1">)"
                       R"(<tableColumn id="1" name="Menge_x000a_Stk"/></tableColumns></table>)"},
        {"T/zwei.xml", R"(<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="2" name="Kopf" )"
                       R"(displayName="Kopf" ref="A1:B2" headerRowCount="0"/>)"},
    };
    const QString file = path("odd.xlsx");
    tabulon::test::write_zip(file, handmade.extra_parts);
    const Workbook workbook(file);
    // Only worksheets are listed, yet activeTab 1 counts the chart sheet too, so the active
    // worksheet is index 0.
    EXPECT_EQ(workbook.sheet_names(), QStringList{"Daten"});
    EXPECT_EQ(workbook.active_sheet_index(), 0);
    const auto& tables = workbook.sheet(0).tables();
    ASSERT_EQ(tables.size(), 2U);
    // Tables follow the tableParts order (t2 before t1) and are named by displayName, so the part
    // named "Intern" is listed as "Positionen".
    EXPECT_EQ(tables[0].name, QStringLiteral("Kopf"));
    EXPECT_EQ(tables[0].header_row_count, 0);
    EXPECT_EQ(tables[1].name, QStringLiteral("Positionen"));
    EXPECT_EQ(tables[1].ref.to_string(), QStringLiteral("A10:F25"));
    EXPECT_EQ(tables[1].totals_row_count, 1);
    // The _x000a_ escape in a column name becomes a newline.
    EXPECT_EQ(tables[1].column_names, QStringList{"Menge\nStk"});
    EXPECT_EQ(workbook.sheet(0).cell(u"A1"), CellValue::integer(1));
}

TEST_F(WorkbookTest, SheetAtExcelsLimitsStaysSparse)
{
    // The dimension and the merge each cover the whole sheet, one cell sits at XFD1048576, one
    // just past the column limit, and one in row 1048577.
    HandmadeWorkbook handmade;
    handmade.sheets = {{"Voll", R"(<dimension ref="A1:XFD1048576"/><sheetData><row r="1048576">)"
                                R"(<c r="XFD1048576"><v>1</v></c><c r="XFE1048576"><v>2</v></c></row>)"
                                R"(<row r="1048577"><c><v>3</v></c></row></sheetData>)"
                                R"(<mergeCells><mergeCell ref="A1:XFD1048576"/></mergeCells>)"}};
    const Workbook workbook(write(handmade));
    const Worksheet& sheet = workbook.sheet(0);
    // Only the cell within both limits is stored, and the sheet-wide dimension and merge add none,
    // so the used area ends exactly at the limits.
    EXPECT_EQ(sheet.cells().size(), 1U);
    EXPECT_EQ(sheet.max_row(), CellAddress::MAX_ROW);
    EXPECT_EQ(sheet.max_column(), CellAddress::MAX_COLUMN);
    EXPECT_EQ(sheet.cell(u"XFD1048576"), CellValue::integer(1));
}
