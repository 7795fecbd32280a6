/*
 * Tests for ExcelReader, which turns an .xlsx workbook plus a YAML mapping and the seller's
 * configuration into an Invoice. The modes covered are fixed cells, named ranges with Excel
 * tables, and keyword scan. Each test builds a small workbook with XlsxBuilder in the fixture's
 * temporary directory. It parses a mapping inline with the mapping() helper and calls read(),
 * optionally with a chosen sheet. It then checks fields, line items, totals, the German notes in
 * parse_warnings, captured log lines or the exception type and text. Expected figures are compared
 * as Decimal::to_string text, so the scale a value keeps is part of what is tested.
 */
#include "excel_reader/excel_reader.h"

#include "excel_reader/excel_read_error.h"
#include "invoice_parser/vat_breakdown.h"
#include "platform/config_error.h"
#include "workbook/workbook_error.h"

#include "invoice_fixtures.h"
#include "log_capture.h"
#include "two_rate_workbook.h"
#include "xml_query.h"
#include "xlsx_builder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace tabulon;
using tabulon::test::XlsxBuilder;
using ::testing::HasSubstr;

namespace {

// Parses the YAML text and hands the node to ExcelMapping::from_yaml, so every test writes its
// mapping inline in the same form the configuration uses; mappings here often leave out mode,
// sheet or line_items to exercise the defaults.
ExcelMapping mapping(const std::string& yaml)
{
    return ExcelMapping::from_yaml(YAML::Load(yaml));
}

// Builds the seller configuration shared by most tests; the reader copies these values onto the
// invoice's seller and bank fields rather than reading them from the workbook.
SellerConfig seller()
{
    SellerConfig config;
    config.name = QStringLiteral("Müller Werkstätten GmbH");
    config.street = QStringLiteral("Hauptstraße 5");
    config.postcode = QStringLiteral("10115");
    config.city = QStringLiteral("Berlin");
    config.tax_id = QStringLiteral("DE123456789");
    // The spaces are deliberate: the first test expects them unchanged on invoice.seller.contact,
    // so configured seller text is not trimmed the way cell text is.
    config.contact_name = QStringLiteral(" Erika Muster ");
    config.contact_email = QStringLiteral("erika@example.de");
    config.iban = QStringLiteral("DE02120300000000202051");
    config.bic = QStringLiteral("BYLADEM1001");
    config.bank_name = QStringLiteral("Testbank");
    return config;
}

// One expected line item as text. Every figure is checked against Decimal::to_string, so the scale
// matters: a quantity read from the number 2 prints as "2.0", while a quantity the reader defaults
// prints as "1".
struct Line {
    const char* position;
    const char* quantity;
    const char* unit;
    const char* article_id;
    const char* description;
    const char* unit_price;
    const char* line_total;
    const char* vat_rate;
};

// Checks the line items in order against the expected rows. ASSERT_EQ on the count leaves the
// helper before the loop could index past the shorter list, and SCOPED_TRACE tags each mismatch
// with the expected description so failing lines can be told apart.
void expect_lines(const Invoice& invoice, const std::vector<Line>& expected)
{
    ASSERT_EQ(invoice.line_items.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const LineItem& got = invoice.line_items.at(static_cast<qsizetype>(i));
        const Line& want = expected[i];
        SCOPED_TRACE(want.description);
        EXPECT_EQ(got.position, QString::fromUtf8(want.position));
        EXPECT_EQ(got.quantity.to_string(), QLatin1String(want.quantity));
        EXPECT_EQ(got.unit, QString::fromUtf8(want.unit));
        EXPECT_EQ(got.article_id, QString::fromUtf8(want.article_id));
        EXPECT_EQ(got.description, QString::fromUtf8(want.description));
        EXPECT_EQ(got.unit_price.to_string(), QLatin1String(want.unit_price));
        EXPECT_EQ(got.line_total.to_string(), QLatin1String(want.line_total));
        EXPECT_EQ(got.vat_rate.to_string(), QLatin1String(want.vat_rate));
    }
}

// Header fields at single addresses on sheet Rechnung, and line columns A to G from row 20 with
// end_row auto, which the first test expects to stop at the first row without description and
// quantity. gross_total points at B16, whose formula caches 0.
const std::string FIXED_MAPPING = R"(
mode: fixed_cells
sheet: Rechnung
fields:
  invoice_number: C2
  invoice_date: B3
  due_date: B4
  order_reference: B5
  leitweg_id: B6
  payment_terms: B7
  buyer_name: B8
  buyer_street: B9
  buyer_postcode_city: B10
  buyer_email: B11
  buyer_tax_id: B12
  buyer_id: B13
  vat_rate: B14
  gross_total: B16
line_items:
  start_row: 20
  end_row: auto
  columns:
    position: A
    article_id: B
    description: C
    quantity: D
    unit: E
    unit_price: F
    line_total: G
)";

// What every invoice of the keyword scan says about the fields it cannot find.
const QString KEYWORD_SCAN_NOTE = QStringLiteral(
    "Die Schlüsselwort-Erkennung liest keine Positionen und keine Zahlungsangaben (Fälligkeitsdatum, "
    "Zahlungsbedingungen, Skonto, Zahlungsart, Lastschrift- und Kartendaten) aus der Arbeitsmappe – dafür unter "
    "Mapping den Modus „Feste Zelladressen“ oder „Benannte Bereiche / Excel-Tabelle“ wählen");

// The notes of a read without those about placeholders, which have a test of their own.
QStringList reading_notes(const Invoice& invoice)
{
    QStringList notes = invoice.parse_warnings;
    // The two substrings single out the placeholder notes. Every other note stays, so an equality
    // check on the result fails as soon as the reader adds an unexpected note.
    notes.removeIf([](const QString& note) {
        return note.contains(QStringLiteral("in der eRechnung steht „"))
               || note.contains(QStringLiteral("in der eRechnung steht das Rechnungsdatum"));
    });
    return notes;
}

// Each test gets a fresh QTemporaryDir, so the workbooks written through path() go away with the
// test, and file names may repeat between tests.
class ExcelReaderTest : public ::testing::Test
{
protected:
    // Joins a file name onto the temporary directory; the directory exists for the fixture's
    // lifetime, so the returned path stays valid until the test ends.
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    // The usual fixed-cell invoice: a cover sheet that is active, the invoice on "Rechnung" with a
    // merged number cell, a percent-style rate and lines from row 20.
    QString fixed_cell_workbook() const
    {
        // The file name matters: the first test expects exactly "rechnung.xlsx" in the INFO log
        // line.
        XlsxBuilder book(path("rechnung.xlsx"));
        // The cover sheet is active so that the mapping's sheet name, not whatever sheet was open
        // on save, has to decide where the fields come from.
        book.sheet("Deckblatt").activate().text("A1", "Deckblatt");
        // The mapping asks for C2, which lies inside the merge B2:D2; the test expects the merged
        // value to be found there, together with a real date in B3, a German date text in B4 and a
        // number as order reference in B5.
        book.sheet("Rechnung")
            .merge("B2:D2", "R-2024-001")
            .date("B3", QDate(2024, 1, 15))
            .text("B4", "14.02.2024")
            .number("B5", 4711)
            .text("B6", " 04011000-12345-67 ")
            .text("B7", "30 Tage netto")
            .text("B8", "Kunde AG")
            .text("B9", "Lindenweg 1")
            .text("B10", "80331 München")
            .text("B11", "rechnung@kunde.de")
            .text("B12", "DE999999999")
            .text("B13", "K-17")
            .number("B14", 0.19)
            .formula_number("B16", "=G25*1.19", 0);
        // Row 21 has a quantity but no description, row 23 holds nothing in C and D (the list
        // ends there), row 24 would be a line if reading went on.
        book.number("A20", 10).text("B20", "A-1").text("C20", "Beratung").number("D20", 2).text("E20", "h")
            .number("F20", 95).number("G20", 190);
        // A quantity without a description: the expected lines skip this row, yet it does not end
        // the list.
        book.number("D21", 5);
        // No position, unit or line total: the test expects position 2 (the line's ordinal), unit
        // Stk and a total computed as 3 × 9.99 = 29.97.
        book.text("C22", "Material").number("D22", 3).number("F22", 9.99);
        // A subtotal row with A and G filled but C and D empty. The list ends here, so 219.97 is
        // not added as a line and row 24 is never reached.
        book.text("A23", "Zwischensumme").number("G23", 219.97);
        book.text("C24", "Nach dem Ende").number("D24", 1).number("F24", 1).number("G24", 1);
        // save() returns the path of the written file, which the tests pass straight to read().
        return book.save();
    }

private:
    // Owned by the fixture; each test's files live here until the fixture is destroyed.
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(ExcelReaderTest, FixedCellsReadEveryFieldAndTheLinesUpToTheFirstEmptyRow)
{
    // Captures the log lines emitted while reading; the final check expects a single INFO line, so
    // any warning logged during this read would fail the test.
    test::LogCapture log;
    const ExcelReader reader(mapping(FIXED_MAPPING), seller());
    const Invoice invoice = reader.read(fixed_cell_workbook());

    EXPECT_EQ(invoice.invoice_number, QStringLiteral("R-2024-001"));  // C2 lies in the merged B2:D2
    EXPECT_EQ(invoice.invoice_date, QDate(2024, 1, 15));
    // No delivery date is mapped, so the test expects it to equal the invoice date.
    EXPECT_EQ(invoice.delivery_date, QDate(2024, 1, 15));
    // B4 holds the due date as German day.month.year text, not as an Excel date, and is still read
    // as a date.
    EXPECT_EQ(invoice.due_date, QDate(2024, 2, 14));
    // B5 is the number 4711; as a reference it is expected as "4711", without a trailing ".0".
    EXPECT_EQ(invoice.order_reference, QStringLiteral("4711"));
    // The Leitweg-ID cell has surrounding spaces, which are trimmed.
    EXPECT_EQ(invoice.leitweg_id, QStringLiteral("04011000-12345-67"));
    EXPECT_EQ(invoice.payment_terms, QStringLiteral("30 Tage netto"));
    EXPECT_EQ(invoice.buyer.name, QStringLiteral("Kunde AG"));
    EXPECT_EQ(invoice.buyer.street, QStringLiteral("Lindenweg 1"));
    // Postcode and city come from the single cell B10, split at the five-digit postcode.
    EXPECT_EQ(invoice.buyer.postcode, QStringLiteral("80331"));
    EXPECT_EQ(invoice.buyer.city, QStringLiteral("München"));
    // No country cell is mapped; both buyer and seller are expected with country DE.
    EXPECT_EQ(invoice.buyer.country, QStringLiteral("DE"));
    EXPECT_EQ(invoice.buyer.email, QStringLiteral("rechnung@kunde.de"));
    EXPECT_EQ(invoice.buyer.tax_id, QStringLiteral("DE999999999"));
    EXPECT_EQ(invoice.buyer.id, QStringLiteral("K-17"));
    // B14 holds the fraction 0.19 in a percent-style cell; it is read as 19 percent, and scaling
    // by 100 gives the two decimals of "19.00".
    EXPECT_EQ(invoice.vat_rate.to_string(), QStringLiteral("19.00"));

    EXPECT_EQ(invoice.seller.name, QStringLiteral("Müller Werkstätten GmbH"));
    EXPECT_EQ(invoice.seller.contact, QStringLiteral(" Erika Muster "));
    EXPECT_EQ(invoice.seller.country, QStringLiteral("DE"));
    // The configuration sets no seller id, and none is made up.
    EXPECT_EQ(invoice.seller.id, QString());
    EXPECT_EQ(invoice.iban, QStringLiteral("DE02120300000000202051"));
    EXPECT_EQ(invoice.bic, QStringLiteral("BYLADEM1001"));
    EXPECT_EQ(invoice.bank, QStringLiteral("Testbank"));

    // The second line has no position cell, so it gets its ordinal 2. No unit, so it gets Stk; no
    // total, so it gets quantity × price. Row 21's quantity without description and rows 23 and 24
    // give no lines.
    expect_lines(invoice, {
                              {"10", "2.0", "h", "A-1", "Beratung", "95.0", "190.0", "19.00"},
                              {"2", "3.0", "Stk", "", "Material", "9.99", "29.97", "19.00"},
                          });
    // The formula in B16 had cached 0, so the gross total is computed from the lines.
    EXPECT_EQ(invoice.net_total.to_string(), QStringLiteral("219.97"));
    // 219.97 × 19 % = 41.7943, rounded to 41.79; gross is then 219.97 + 41.79 = 261.76.
    EXPECT_EQ(invoice.vat_amount.to_string(), QStringLiteral("41.79"));
    EXPECT_EQ(invoice.gross_total.to_string(), QStringLiteral("261.76"));
    // With no category mapped, the test expects the standard category S.
    EXPECT_EQ(invoice.vat_category, QStringLiteral("S"));
    // The workbook gives no VAT amount: the computed one is named, with its figures.
    EXPECT_EQ(reading_notes(invoice),
              QStringList{QStringLiteral("USt-Betrag nicht in Excel gefunden – berechnet als 19 % von 219,97 € = 41,79 €.")});
    // The log names only the file, not its directory, and the sheet the values were read from.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("INFO: Lese Excel: rechnung.xlsx  (Blatt: Rechnung)")});
}

TEST_F(ExcelReaderTest, SheetChoice)
{
    XlsxBuilder book(path("blaetter.xlsx"));
    book.sheet("Rechnung").text("A1", "aus Rechnung");
    book.sheet("Entwurf").text("A1", "aus Entwurf");
    book.sheet("Aktiv").activate().text("A1", "aus Aktiv");
    const QString file = book.save();

    // mapping_sheet goes into the YAML, override_sheet is the optional second argument of read(),
    // and expected is the text in A1 of the sheet that should be used.
    struct Case {
        const char* mapping_sheet;
        std::optional<QString> override_sheet;
        const char* expected;
    };
    // An empty override counts the same as no override. The mapping's sheet is matched
    // case-sensitively, and a mapping sheet that is missing, misspelled in case or empty falls
    // back to the active sheet "Aktiv" rather than failing.
    const Case cases[] = {
        {"Rechnung", std::nullopt, "aus Rechnung"},
        {"Rechnung", QString(), "aus Rechnung"},
        {"Rechnung", QStringLiteral("Entwurf"), "aus Entwurf"},
        {"rechnung", std::nullopt, "aus Aktiv"},             // names match with case
        {"Fehlt", std::nullopt, "aus Aktiv"},
        {"", std::nullopt, "aus Aktiv"},
    };
    for (const Case& c : cases) {
        const ExcelReader reader(
            mapping("sheet: '" + std::string(c.mapping_sheet) + "'\nfields: {invoice_number: A1}"), seller());
        // read() is called with the override from the case; for each case the workbook stays the
        // same and only the reader's mapping changes.
        const Invoice invoice = reader.read(file, c.override_sheet);
        EXPECT_EQ(invoice.invoice_number, QLatin1String(c.expected))
            << c.mapping_sheet << " / " << c.override_sheet.value_or("(none)").toStdString();
        // Excel's print is limited to the sheet the values came from.
        EXPECT_EQ(QStringLiteral("aus ") + invoice.source_sheet, QLatin1String(c.expected));
    }

    // A sheet the caller names that the workbook lacks is an error, never another sheet.
    const ExcelReader reader(mapping("sheet: Rechnung\nfields: {invoice_number: A1}"), seller());
    // Unlike a missing mapping sheet, a sheet named by the caller must exist: read() throws
    // ExcelReadError, whose message lists the workbook's sheets in their saved order.
    try {
        reader.read(file, QStringLiteral("Fehlt"));
        ADD_FAILURE() << "a missing sheet was read";
    } catch (const ExcelReadError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("Die Arbeitsmappe „blaetter.xlsx“ hat kein Blatt „Fehlt“ (vorhanden: Rechnung, "
                                 "Entwurf, Aktiv)."));
    }
}

// Excel's postcode format keeps the leading zero that the stored number does not have; a
// format that only rounds keeps the number.
TEST_F(ExcelReaderTest, ZeroPaddingFormatsKeepTheirZeros)
{
    // A1 and A2 use zero-padding formats, while A3 and A4 only round or group. B1 gives a city so
    // each case is a complete address.
    XlsxBuilder book(path("nullen.xlsx"));
    book.sheet("Rechnung")
        .number("A1", 1067, "00000")
        .number("A2", 815, "000000")
        .number("A3", 1067, "0")
        .number("A4", 1067, "#,##0")
        .text("B1", "Dresden");
    const QString file = book.save();
    // The "#,##0" case shows that the postcode takes the plain digits, not a grouped display such
    // as "1,067".
    const std::pair<const char*, const char*> cases[] = {{"A1", "01067"}, {"A2", "000815"}, {"A3", "1067"}, {"A4", "1067"}};
    // One reader per cell, each mapping buyer_postcode to that cell, against the same saved
    // workbook.
    for (const auto& [cell, postcode] : cases) {
        const ExcelReader reader(
            mapping(std::string("fields: {buyer_postcode: ") + cell + ", buyer_city: B1}"), seller());
        EXPECT_EQ(reader.read(file).buyer.postcode, QLatin1String(postcode)) << cell;
    }
}

TEST_F(ExcelReaderTest, PostcodeAndCity)
{
    XlsxBuilder book(path("plz.xlsx"));
    book.sheet("Rechnung")
        .text("A1", "10115 Berlin")
        .text("A2", "D-10115 Berlin")
        .text("A3", "101155 Berlin")
        .text("A4", "10115\nBerlin")
        .text("A5", "  10115 \r\n  Berlin Mitte  \nHinterhaus")
        .text("A6", "Berlin")
        .number("A7", 0)
        .text("A8", "10115\u00a0Berlin")
        .text("B1", "20095")
        .text("B2", "Hamburg");
    const QString file = book.save();

    struct Case {
        const char* cell;
        const char* postcode;
        const char* city;
    };
    // The expected split needs exactly five digits followed by whitespace: a space, newline, CRLF
    // or no-break space. With "D-" or six digits the whole text is the city and the postcode stays
    // empty. After a line break only the next line, trimmed, is the city. A text without digits
    // does not fall back to B1 and B2; only 0 or an empty cell (A99) does.
    const Case cases[] = {
        {"A1", "10115", "Berlin"},
        {"A2", "", "D-10115 Berlin"},
        {"A3", "", "101155 Berlin"},
        {"A4", "10115", "Berlin"},
        {"A5", "10115", "Berlin Mitte"},
        {"A6", "", "Berlin"},
        {"A7", "20095", "Hamburg"},  // 0 counts as no value: the two separate cells are read
        {"A8", "10115", "Berlin"},
        {"A99", "20095", "Hamburg"},
    };
    // Every case maps both the combined cell and the separate cells B1 and B2, so each case shows
    // which of the two sources wins.
    for (const Case& c : cases) {
        const ExcelReader reader(mapping(std::string("fields: {buyer_postcode_city: ") + c.cell +
                                         ", buyer_postcode: B1, buyer_city: B2}"),
                                 seller());
        const Invoice invoice = reader.read(file);
        EXPECT_EQ(invoice.buyer.postcode, QLatin1String(c.postcode)) << c.cell;
        EXPECT_EQ(invoice.buyer.city, QLatin1String(c.city)) << c.cell;
    }
}

TEST_F(ExcelReaderTest, VatRate)
{
    XlsxBuilder book(path("satz.xlsx"));
    book.sheet("Rechnung")
        .number("A1", 0.19)
        .number("A2", 7)
        .text("A3", "19 %")
        .text("A4", "abc")
        .formula_text("A5", "=\"\"", "")
        .number("A6", 0.07)
        .number("B1", 100);
    const QString file = book.save();

    struct Case {
        const char* rate_cell;  // empty: not mapped
        const char* rate;
        const char* vat;
    };
    // A fraction such as 0.19 or 0.07 is scaled to percent, while the whole number 7 keeps its own
    // scale as "7.0". Unreadable text ("abc") and an empty formula text give rate 0 and VAT 0. An
    // empty cell (A9) or no mapping falls back to 19, giving 19.00 on the net 100 in B1.
    const Case cases[] = {
        {"A1", "19.00", "19.00"}, {"A2", "7.0", "7.00"}, {"A3", "19", "19.00"}, {"A4", "0", "0"},
        {"A5", "0", "0"},         {"A6", "7.00", "7.00"}, {"A9", "19", "19.00"}, {"", "19", "19.00"},
    };
    for (const Case& c : cases) {
        // The rate cell name is quoted in the YAML, so the empty case maps vat_rate to an empty
        // string rather than leaving it out.
        const ExcelReader reader(mapping(std::string("fields: {net_total: B1, vat_rate: '") + c.rate_cell + "'}"),
                                 seller());
        const Invoice invoice = reader.read(file);
        EXPECT_EQ(invoice.vat_rate.to_string(), QLatin1String(c.rate)) << c.rate_cell;
        EXPECT_EQ(invoice.vat_amount.to_string(), QLatin1String(c.vat)) << c.rate_cell;
    }
}

TEST_F(ExcelReaderTest, LineRowRules)
{
    XlsxBuilder book(path("zeilen.xlsx"));
    book.sheet("Rechnung");
    // Description column filled down by formulas: empty texts do not end the list.
    book.number("A5", 3.0).text("C5", "Erste").formula_number("D5", "=1*3", 3).number("F5", 2.345);
    book.number("A6", 3.7).formula_text("C6", "=\"Zweite\"", "Zweite").text("E6", " ").number("F6", 2.355);
    // An empty formula text in the description column, with a quantity beside it: no line, and
    // reading goes on to row 8.
    book.formula_text("C7", "=\"\"", "").number("D7", 1).number("F7", 9);
    // A description of only spaces counts as empty, so the row is dropped even though A8 and F8
    // are filled.
    book.text("A8", " 12 ").text("C8", "   ").number("F8", 1);
    // The number 0 in the description cell counts as no description; the expected list has no line
    // for row 9.
    book.number("A9", 0).number("C9", 0).number("D9", 0).number("F9", 1);
    // A quantity of 0 still makes a line, printed "0.0", with line total 0 and the unit from E10.
    book.text("C10", "Dritte").number("D10", 0).number("F10", 5).text("E10", "kg");
    book.formula_text("C11", "=\"\"", "");
    // G12's -1.5 is taken as the line total although 1 × 1.0 would give 1; the position text " -4
    // " is trimmed to "-4".
    book.text("A12", " -4 ").text("C12", "Vierte").number("F12", 1).number("G12", -1.5);
    // Row 13 lies past end_row 12 and is expected nowhere in the result.
    book.text("C13", "Nach end_row");
    const QString file = book.save();

    // With an explicit end_row, empty rows inside the range are skipped instead of ending the
    // list, which is what lets rows 7 to 9 and 11 be passed over.
    const ExcelReader reader(mapping(R"(
line_items:
  start_row: 5
  end_row: 12
  columns: {position: A, description: C, quantity: D, unit: E, unit_price: F, line_total: G}
)"),
                             seller());
    const Invoice invoice = reader.read(file);
    // 3 × 2.345 = 7.035, rounded half-even to 7.04 because the 3 is odd. The second line's missing
    // quantity becomes 1, so 2.355 rounds to 2.36, and its blank unit " " becomes Stk. The third
    // line's missing position is its ordinal 3. Every line takes the default rate 19.
    expect_lines(invoice, {
                              {"3", "3.0", "Stk", "", "Erste", "2.345", "7.04", "19"},
                              {"3.7", "1", "Stk", "", "Zweite", "2.355", "2.36", "19"},
                              {"3", "0.0", "kg", "", "Dritte", "5.0", "0", "19"},
                              {"-4", "1", "Stk", "", "Vierte", "1.0", "-1.5", "19"},
                          });
}

// Positions are identifiers, not numbers: dotted and lettered ones and numbers beyond any integer
// type are kept as the workbook shows them; only a whole number loses its ".0".
TEST_F(ExcelReaderTest, PositionsAreKeptAsTheWorkbookShowsThem)
{
    XlsxBuilder book(path("positionen.xlsx"));
    book.sheet("Rechnung");
    // Each entry writes column A of its row and names the position expected back. The whole number
    // 3.0 loses its ".0", large whole numbers keep all digits, and text is trimmed. The "000"
    // format keeps its zeros, and the final entry writes nothing, so that line is given its
    // ordinal 9.
    const std::vector<std::pair<std::function<void(const char*)>, const char*>> cells{
        {[&book](const char* a1) { book.number(a1, 3.0); }, "3"},
        {[&book](const char* a1) { book.text(a1, "1.1"); }, "1.1"},
        {[&book](const char* a1) { book.number(a1, 5.2); }, "5.2"},
        {[&book](const char* a1) { book.text(a1, " SZ300540 "); }, "SZ300540"},
        {[&book](const char* a1) { book.number(a1, 2147483648.0); }, "2147483648"},
        {[&book](const char* a1) { book.number(a1, 12345678901234.0); }, "12345678901234"},
        {[&book](const char* a1) { book.text(a1, "1a"); }, "1a"},
        {[&book](const char* a1) { book.number(a1, 7, "000"); }, "007"},
        {[](const char*) {}, "9"},
    };
    // Every row gets the description "Leistung" in B, so all nine rows become lines whether or not
    // column A has a position.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string row = std::to_string(i + 1);
        cells[i].first(("A" + row).c_str());
        book.text(("B" + row).c_str(), "Leistung");
    }
    // No start_row or end_row is given, and all nine lines from row 1 are read, so reading starts
    // at row 1 by default.
    const ExcelReader reader(mapping("line_items: {columns: {position: A, description: B}}"), seller());
    const Invoice invoice = reader.read(book.save());
    ASSERT_EQ(invoice.line_items.size(), static_cast<qsizetype>(cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(invoice.line_items.at(static_cast<qsizetype>(i)).position, QString::fromUtf8(cells[i].second));
    }
}

TEST_F(ExcelReaderTest, LineTotalRoundsHalfEvenToTheCent)
{
    XlsxBuilder book(path("runden.xlsx"));
    // A1 and A2 have no quantity, so it is 1 and the total is the price rounded: 2.345 to 2.34 and
    // 2.355 to 2.36, half-even. B3's German text "9,99" times 3 is 29.97, and the net is 2.34 +
    // 2.36 + 29.97 = 34.67.
    book.sheet("Rechnung")
        .text("A1", "a").number("B1", 2.345)
        .text("A2", "b").number("B2", 2.355)
        .text("A3", "c").text("B3", "9,99").number("C3", 3);
    const ExcelReader reader(
        mapping("line_items: {columns: {description: A, unit_price: B, quantity: C}}"), seller());
    const Invoice invoice = reader.read(book.save());
    ASSERT_EQ(invoice.line_items.size(), 3);
    EXPECT_EQ(invoice.line_items[0].line_total.to_string(), QStringLiteral("2.34"));
    EXPECT_EQ(invoice.line_items[1].line_total.to_string(), QStringLiteral("2.36"));
    EXPECT_EQ(invoice.line_items[2].line_total.to_string(), QStringLiteral("29.97"));
    EXPECT_EQ(invoice.net_total.to_string(), QStringLiteral("34.67"));
}

TEST_F(ExcelReaderTest, ReadingFailsWithAGermanDescription)
{
    XlsxBuilder book(path("fehler.xlsx"));
    // B1's "1a" is a valid text position; B2 holds a real date in the position column, which has
    // to fail.
    book.sheet("Rechnung").text("A1", "Beratung").text("B1", "1a").text("A2", "Fahrt").date("B2", QDate(2025, 1, 1));
    const QString file = book.save();
    // A file whose bytes are plain text, not a zip archive, to reach the workbook layer's error.
    QFile broken(path("kaputt.xlsx"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("kein Zip");
    broken.close();

    // The invoice is discarded: only whether and what read() throws matters here.
    const auto read = [](const QString& workbook, const std::string& yaml) {
        ExcelReader(mapping(yaml), seller()).read(workbook);
    };
    // The closing brace is left off so each call can append more line_items keys before closing
    // the YAML map.
    const std::string lines = "line_items: {columns: {description: A, position: B}";
    try {
        read(file, lines + "}");
        ADD_FAILURE() << "a date as position must fail";
    } catch (const ExcelReadError& error) {
        // The message quotes the date as the cell shows it, with a time, names cell and sheet, and
        // tells the user to reformat the cell as text.
        EXPECT_STREQ(error.what(), "Die Positionsnummer „2025-01-01 00:00:00“ in Zelle B2 des Blatts „Rechnung“ ist "
                                   "weder Zahl noch Text – bitte die Zelle als Text formatieren und die Position neu "
                                   "eintragen.");
    }
    // Non-numeric start_row or end_row values raise ConfigError, a different type from the
    // ExcelReadError raised for the numeric but impossible row 0.
    EXPECT_THROW(read(file, lines + ", start_row: zwei}"), ConfigError);
    EXPECT_THROW(read(file, lines + ", end_row: letzte}"), ConfigError);
    try {
        read(file, lines + ", start_row: 0}");
        ADD_FAILURE() << "row 0 must fail";
    } catch (const ExcelReadError& error) {
        // Only a substring is checked; the message names the key and the rejected value.
        EXPECT_THAT(error.what(), HasSubstr("line_items.start_row „0“"));
    }
    // A missing file and a file that is not a zip both surface as WorkbookError, with an empty
    // mapping, so the error comes before any field is looked up.
    EXPECT_THROW(read(path("fehlt.xlsx"), "{}"), WorkbookError);
    EXPECT_THROW(read(broken.fileName(), "{}"), WorkbookError);
}

TEST_F(ExcelReaderTest, NamedRangesAndTable)
{
    XlsxBuilder book(path("namen.xlsx"));
    // Kopf is the active sheet and holds the header values the names point at; the lines live on
    // another sheet whose name contains a space.
    book.sheet("Kopf").activate().text("B5", "R-77").text("B6", "Kunde Süd").date("C5", QDate(2024, 3, 1));
    book.sheet("Rechnung 2024")
        .number("A11", 1).text("B11", "Beratung").number("C11", 2).number("D11", 50)
        .number("A12", 2).formula_text("B12", "=\"\"", "").number("C12", 1).number("D12", 7)
        .number("A13", 3).text("B13", "Fahrt").number("D13", 30)
        .text("B14", "Reserve");
    // The table spans A10:D15: row 10 is its header with the four column titles, and rows 11 to 14
    // are data. The final argument together with row 15's SUBTOTAL formula makes row 15 the totals
    // row.
    book.table("A10:D15", "Positionen", {"Pos", "Text", "Menge", "Betrag"}, true);
    book.text("B15", "Summe").formula_number("D15", "=SUBTOTAL(109,[Betrag])", 80);
    // Datum spans C5:D6 and the expected date is that of C5, the top-left cell. Kunde has no $
    // signs. Steuersatz is a constant, not a cell, and Lokal is defined only on sheet Kopf, so a
    // lookup by the bare name misses it.
    book.name("Rechnungsnummer", "=Kopf!$B$5")
        .name("Datum", "=Kopf!$C$5:$D$6")
        .name("Kunde", "=Kopf!B6")
        .name("Steuersatz", "=0.07")
        .name("Kopf!Lokal", "=Kopf!$B$6");
    const QString file = book.save();

    test::LogCapture log;
    // The mapping's sheet does not exist and the chosen sheet differs, yet lines come from the
    // table wherever it lies. start_row 1 and end_row 2 do not limit the table: all four data rows
    // are considered.
    const ExcelReader reader(mapping(R"(
mode: named_ranges
sheet: Gibt es nicht
named_ranges:
  invoice_number: Rechnungsnummer
  invoice_date: Datum
  buyer_name: Kunde
  vat_rate: Steuersatz
  buyer_street: Lokal
  buyer_email: Fehlt
  order_reference: ''
line_items_table: Positionen
line_items:
  start_row: 1
  end_row: 2
  columns: {position: A, description: B, quantity: C, line_total: D}
)"),
                             seller());
    // The chosen sheet is passed explicitly; the expected INFO line names it, not the mapping's
    // missing sheet.
    const Invoice invoice = reader.read(file, QStringLiteral("Rechnung 2024"));
    EXPECT_EQ(invoice.invoice_number, QStringLiteral("R-77"));
    EXPECT_EQ(invoice.invoice_date, QDate(2024, 3, 1));
    EXPECT_EQ(invoice.buyer.name, QStringLiteral("Kunde Süd"));
    EXPECT_EQ(invoice.vat_rate.to_string(), QStringLiteral("19"));  // a constant points at no cell
    EXPECT_EQ(invoice.buyer.street, QString());                    // a sheet-level name is not found
    // Neither the header row nor the totals row is a line, so the net is not counted twice.
    expect_lines(invoice, {
                              {"1", "2.0", "Stk", "", "Beratung", "0", "50.0", "19"},
                              {"3", "1", "Stk", "", "Fahrt", "0", "30.0", "19"},
                              {"3", "1", "Stk", "", "Reserve", "0", "0", "19"},
                          });
    // 50 + 30 from the first two lines; Reserve has no total and adds 0, row 12's empty formula
    // text drops that row, and the totals row's cached 80 is not added on top.
    EXPECT_EQ(invoice.net_total.to_string(), QStringLiteral("80.0"));
    // Unresolved names are logged as warnings in mapping order, Lokal before Fehlt;
    // order_reference mapped to an empty name gives no warning at all.
    EXPECT_EQ(log.lines(), (QStringList{
                               "INFO: Lese Excel: namen.xlsx  (Blatt: Rechnung 2024)",
                               "WARNING: Benannter Bereich 'Lokal' nicht gefunden",
                               "WARNING: Benannter Bereich 'Fehlt' nicht gefunden",
                           }));
}

// Lines from rows or a table; where the mapping names lines and the workbook gives none, a note
// says where they were looked for, and no summary line stands in for them. Only a mapping
// without lines gets the summary line, with a note of its own.
TEST_F(ExcelReaderTest, LinesFromRowsOrATableAndAnInvoiceWithoutThem)
{
    XlsxBuilder book(path("zeilen_namen.xlsx"));
    // A4 is left empty as a gap; A5 comes after it, so cases can show where the gap ends reading
    // and where it does not.
    book.sheet("Rechnung").text("A2", "Aus Rechnung").text("A3", "Zweite").text("A5", "Nach der Lücke");
    // The table Kurz covers A1:A5 with its header in A1, so the gap at A4 lies inside the table.
    book.table("A1:A5", "Kurz", {"Text"});
    // Anders is made active and is also passed as the chosen sheet in every case below.
    book.sheet("Anders").activate().text("A2", "Aus Anders");
    const QString file = book.save();

    // Template for the note when lines are mapped but none are found; %1 is filled per case with
    // where the reader looked.
    const QString none_read = QStringLiteral("Keine Positionen gelesen – %1; eine eRechnung braucht mindestens eine "
                                             "Position, eine Sammelposition wird nicht erfunden (BR-16)");
    struct Case {
        const char* yaml;
        QStringList descriptions;
        QString note = QString();
        bool summary = false;
    };
    // Expected results: an open range from row 2 stops at the gap, a missing sheet in named-range
    // mode falls back to Anders, and a table or explicit end row reads past the gap. The last four
    // cases give no lines; only the one without line columns gets a summary line.
    const Case cases[] = {
        {"mode: named_ranges\nsheet: Rechnung\nline_items: {start_row: 2, columns: {description: A}}",
         {"Aus Rechnung", "Zweite"}},
        {"mode: named_ranges\nsheet: Fehlt\nline_items: {start_row: 2, columns: {description: A}}", {"Aus Anders"}},
        // An empty row inside a table is skipped; the lines after it still count.
        {"mode: named_ranges\nline_items_table: Kurz\nline_items: {columns: {description: A}}",
         {"Aus Rechnung", "Zweite", "Nach der Lücke"}},
        // So it is before an explicit end row; only an open range ends at the first empty row.
        {"mode: named_ranges\nsheet: Rechnung\nline_items: {start_row: 2, end_row: 5, columns: {description: A}}",
         {"Aus Rechnung", "Zweite", "Nach der Lücke"}},
        {"mode: named_ranges\nsheet: Rechnung\nline_items: {start_row: 6, columns: {description: A}}",
         {},
         none_read.arg(QStringLiteral("auf Blatt „Rechnung“ ab Zeile 6 (bis zur ersten leeren Zeile) steht in Spalte A "
                                      "(Mapping › Positionen › Beschreibung) keine Beschreibung"))},
        {"mode: named_ranges\nline_items_table: Kurz\nline_items: {columns: {description: B}}",
         {},
         none_read.arg(QStringLiteral("in der Excel-Tabelle „Kurz“ (Blatt „Rechnung“) steht in Spalte B (Mapping › "
                                      "Positionen › Beschreibung) keine Beschreibung"))},
        // Fixed cells: the sheet chosen in the window.
        {"sheet: Rechnung\nline_items: {start_row: 2, end_row: 5, columns: {quantity: A}}",
         {},
         none_read.arg(QStringLiteral("auf Blatt „Anders“ in den Zeilen 2 bis 5 ist Mapping › Positionen › "
                                      "Beschreibung keiner Spalte zugeordnet"))},
        {"sheet: Rechnung\nfields: {invoice_number: A2}",
         {},
         QStringLiteral("Keine Positionen zugeordnet – in der eRechnung steht „Rechnung Aus Anders“ als einzige "
                        "Position über den Nettobetrag; für einzelne Positionen unter Mapping › Positionen die Spalten "
                        "zuordnen (BG-25)"),
         true},
    };
    for (const Case& c : cases) {
        // The sheet chosen in the window plays no part in the mode of names.
        const Invoice invoice = ExcelReader(mapping(c.yaml), seller()).read(file, QStringLiteral("Anders"));
        QStringList descriptions;
        for (const LineItem& line : invoice.line_items) {
            descriptions << line.description;
        }
        EXPECT_EQ(descriptions, c.descriptions) << c.yaml;
        // Only notes containing "Keine Positionen" are compared; cases that read lines expect no
        // such note, shown as an empty string.
        EXPECT_EQ(invoice.parse_warnings.filter(QStringLiteral("Keine Positionen")).join(u'\n').toStdString(),
                  c.note.toStdString())
            << c.yaml;
        // has_summary_line() is true only in the last case, where the mapping assigns no line
        // columns.
        EXPECT_EQ(invoice.has_summary_line(), c.summary) << c.yaml;
    }
}

// A table the mapping names must be there: reading on without it would drop its rows unseen.
TEST_F(ExcelReaderTest, ATableTheWorkbookLacksIsAnErrorNamingTheTablesItHas)
{
    XlsxBuilder book(path("tabellen.xlsx"));
    book.sheet("Rechnung").text("A2", "Beratung").text("B2", "Rabatt").number("C2", -5);
    // Two tables on one sheet, so the error message has more than one name to list.
    book.table("A1:A2", "Positionen", {"Text"});
    book.table("B1:C2", "Rabatte", {"Grund", "Betrag"});
    const QString with_tables = book.save();
    XlsxBuilder bare(path("ohne.xlsx"));
    bare.sheet("Rechnung").text("A2", "Beratung");
    const QString without_tables = bare.save();

    struct Case {
        QString workbook;
        const char* yaml;
        const char* error;
    };
    // Table names are matched case-sensitively, so "positionen" fails although "Positionen"
    // exists. The message lists the tables the workbook has, or says it has none, and points at
    // the mapping entry that named the table, including the allowances table.
    const Case cases[] = {
        {with_tables, "mode: named_ranges\nline_items_table: positionen\nline_items: {columns: {description: A}}",
         "Die Arbeitsmappe hat keine Excel-Tabelle „positionen“ (vorhanden: Positionen, Rabatte) – Mapping › Positionen "
         "› Excel-Tabellenname prüfen."},
        {without_tables, "mode: named_ranges\nline_items_table: Positionen\nline_items: {columns: {description: A}}",
         "Die Arbeitsmappe hat keine Excel-Tabelle „Positionen“ (sie hat überhaupt keine) – Mapping › Positionen › "
         "Excel-Tabellenname prüfen."},
        {with_tables,
         "mode: named_ranges\nline_items_table: Positionen\nline_items: {columns: {description: A}}\n"
         "allowances_charges: {table: Zuschläge, columns: {reason: B, amount: C}}",
         "Die Arbeitsmappe hat keine Excel-Tabelle „Zuschläge“ (vorhanden: Positionen, Rabatte) – Mapping › Weitere "
         "Angaben › Rabatte und Zuschläge in Zeilen › Excel-Tabellenname prüfen."},
    };
    for (const Case& c : cases) {
        try {
            // The call must throw; falling through to ADD_FAILURE means a read went ahead without
            // the named table.
            ExcelReader(mapping(c.yaml), seller()).read(c.workbook);
            ADD_FAILURE() << c.yaml << ": read";
        } catch (const ExcelReadError& error) {
            EXPECT_STREQ(error.what(), c.error) << c.yaml;
        }
    }
}

// In the mode of names, Excel's print shows the sheet the names point at, not the sheet that
// happened to be open when the workbook was saved, nor another one chosen in the window.
TEST_F(ExcelReaderTest, NamedRangesPrintTheSheetTheNamesPointAt)
{
    XlsxBuilder book(path("blatt_der_namen.xlsx"));
    // The active sheet holds unrelated content, so any case that ends on Deckblatt shows the
    // active sheet was used as the last resort.
    book.sheet("Deckblatt").activate().text("A1", "Angebot");
    book.sheet("Rechnung").text("B2", "R-9").text("A11", "Beratung");
    book.table("A10:A11", "Positionen", {"Text"});
    book.sheet("Daten").text("C3", "Kunde Nord");
    // Nummer points at Rechnung, Kunde at Daten, and the table lives on Rechnung, so each source
    // leads to a different sheet.
    book.name("Nummer", "=Rechnung!$B$2").name("Kunde", "=Daten!$C$3");
    const QString file = book.save();

    struct Case {
        const char* yaml;
        std::optional<QString> chosen;
        const char* sheet;
    };
    // With both names resolved, Rechnung (the sheet of Nummer) is expected even though buyer_name
    // comes first, and choosing Deckblatt changes nothing. Kunde alone gives Daten, a table gives
    // its own sheet when no name resolves, and with nothing resolved the active sheet remains.
    const Case cases[] = {
        {"named_ranges: {buyer_name: Kunde, invoice_number: Nummer}", std::nullopt, "Rechnung"},
        {"named_ranges: {buyer_name: Kunde, invoice_number: Nummer}", QStringLiteral("Deckblatt"), "Rechnung"},
        {"named_ranges: {buyer_name: Kunde}", std::nullopt, "Daten"},
        {"named_ranges: {invoice_number: Fehlt}\nline_items_table: Positionen\nline_items: {columns: {description: A}}",
         std::nullopt, "Rechnung"},
        {"named_ranges: {invoice_number: Fehlt}", std::nullopt, "Deckblatt"},
    };
    for (const Case& c : cases) {
        const Invoice invoice =
            ExcelReader(mapping(std::string("mode: named_ranges\n") + c.yaml), seller()).read(file, c.chosen);
        // source_sheet is what the print uses, so each case checks only that field.
        EXPECT_EQ(invoice.source_sheet, QString::fromUtf8(c.sheet)) << c.yaml;
    }
}

TEST_F(ExcelReaderTest, KeywordScan)
{
    struct Cell {
        const char* a1;
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Cell> cells;
        const char* invoice_number;
        OptionalDate invoice_date;
        const char* buyer;
        const char* net;
        const char* vat;
        const char* gross;
        const char* rate = "19";
    };
    // Expected results: the value to the right of a label comes first, then the one below.
    // Priority of keywords beats position on the sheet. A repeated label matches regardless of
    // case and spaces, and the later one wins. The rate comes from the VAT label, and a label-like
    // neighbour is still taken as the value.
    const Case cases[] = {
        {"value right of the label",
         {{"A3", "Rechnungsnummer:"}, {"B3", "R-1"}, {"A4", "Kunde:"}, {"B4", "Kunde AG"}},
         "R-1", std::nullopt, "Kunde AG", "0", "0", "0"},
        {"value below when the right cell is empty", {{"A3", "Rechnungsnummer:"}, {"A4", "R-2"}}, "R-2",
         std::nullopt, "", "0", "0", "0"},
        {"RE-Nr.", {{"C1", "RE-Nr."}, {"D1", "R-3"}}, "R-3", std::nullopt, "", "0", "0", "0"},
        // Another date's label contains "datum:" but never counts as the invoice date.
        {"Lieferdatum comes first and contains datum:",
         {{"A5", "Lieferdatum:"}, {"B5", "10.01.2024"}, {"A6", "Fälligkeitsdatum:"}, {"B6", "10.02.2024"},
          {"A8", "Datum:"}, {"B8", "15.01.2024"}},
         "", QDate(2024, 1, 15), "", "0", "0", "0"},
        {"rate and VAT from the VAT label",
         {{"A1", "Summe netto"}, {"B1", "100,00"}, {"A2", "MwSt. 7 %:"}, {"B2", "7,00"}},
         "", std::nullopt, "", "100.00", "7.00", "107.00", "7"},
        {"rate with decimals, VAT computed", {{"A1", "Summe netto"}, {"B1", "100,00"}, {"A2", "USt. 7,8%"}},
         "", std::nullopt, "", "100.00", "7.80", "107.80", "7.8"},
        {"rate after the number", {{"A1", "Summe netto"}, {"B1", "200,00"}, {"A2", "zzgl. 19 % MwSt."}},
         "", std::nullopt, "", "200.00", "38.00", "238.00", "19"},
        {"an earlier keyword wins wherever it stands",
         {{"A2", "Datum:"}, {"B2", "01.01.2024"}, {"A20", "Rechnungsdatum"}, {"B20", "20.01.2024"}},
         "", QDate(2024, 1, 20), "", "0", "0", "0"},
        {"the later of a repeated label",
         {{"A1", "Gesamtbetrag"}, {"B1", "1,00"}, {"A2", "Summe netto"}, {"B2", "100,00"}, {"A9", " GESAMTBETRAG "},
          {"B9", "119,00"}},
         "", std::nullopt, "", "100.00", "19.00", "119.00"},
        {"only a net total", {{"A1", "Summe netto"}, {"B1", "100,00"}}, "", std::nullopt, "", "100.00", "19.00",
         "119.00"},
        {"a neighbour that is a label is taken as the value",
         {{"A1", "Rechnungsempfänger"}, {"B1", "Kunde:"}, {"C1", "Falsch"}}, "", std::nullopt, "Kunde:", "0", "0",
         "0"},
    };
    for (const Case& c : cases) {
        // All cases reuse one file name, so the previous case's file is removed before the new
        // workbook is built.
        const QString file = path("schluessel.xlsx");
        QFile::remove(file);
        XlsxBuilder book(file);
        book.sheet("Rechnung");
        for (const Cell& cell : c.cells) {
            book.text(cell.a1, cell.text);
        }
        book.save();
        // The mapping's vat_rate cell A1 and its line columns are ignored in keyword mode. A1
        // often holds "Summe netto", yet the rate comes from a VAT label or defaults to 19, and no
        // lines are read.
        const Invoice invoice =
            ExcelReader(mapping("mode: keyword_scan\nfields: {vat_rate: A1}\nline_items: {columns: {description: A}}"),
                        seller())
                .read(file);
        EXPECT_EQ(invoice.invoice_number, QLatin1String(c.invoice_number)) << c.name;
        EXPECT_EQ(invoice.invoice_date, c.invoice_date) << c.name;
        EXPECT_EQ(invoice.buyer.name, QString::fromUtf8(c.buyer)) << c.name;
        EXPECT_EQ(invoice.net_total.to_string(), QLatin1String(c.net)) << c.name;
        EXPECT_EQ(invoice.vat_amount.to_string(), QLatin1String(c.vat)) << c.name;
        EXPECT_EQ(invoice.gross_total.to_string(), QLatin1String(c.gross)) << c.name;
        EXPECT_EQ(invoice.vat_rate.to_string(), QLatin1String(c.rate)) << c.name;
        // With no lines, the invoice carries a summary line and the fixed note about what the
        // keyword scan leaves out.
        EXPECT_TRUE(invoice.line_items.isEmpty()) << c.name;
        // No lines are read whatever the mapping says, so the files state one summary line.
        EXPECT_TRUE(invoice.has_summary_line()) << c.name;
        EXPECT_TRUE(invoice.parse_warnings.contains(KEYWORD_SCAN_NOTE)) << c.name;
        // The seller still comes from the configuration in keyword mode.
        EXPECT_EQ(invoice.seller.name, QStringLiteral("Müller Werkstätten GmbH")) << c.name;
    }
}

TEST_F(ExcelReaderTest, UnreadableDatesAreNamedWithTheirCellAndContent)
{
    XlsxBuilder book(path("daten.xlsx"));
    book.sheet("Rechnung")
        .text("B1", "R-1").text("B2", "31.02.2025").text("B3", "Kunde").number("B4", 45000)
        .text("B5", "bald").number("B6", 100);
    const QString file = book.save();
    // B2 is an impossible date, B4 a plain number and B5 a word; B7 is mapped as rate but left
    // empty.
    const Invoice fixed = ExcelReader(mapping("fields: {invoice_number: B1, invoice_date: B2, buyer_name: B3, "
                                              "delivery_date: B4, due_date: B5, gross_total: B6, vat_rate: B7}"),
                                      seller())
                              .read(file);
    // The missing invoice date comes first, then one note per unreadable cell in field order. Each
    // note says what the invoice will state instead: today's date, the invoice date, or no date.
    EXPECT_EQ(reading_notes(fixed),
              (QStringList{
                  QStringLiteral("Rechnungsdatum fehlt – Zell-Mapping prüfen"),
                  QStringLiteral("Datum in Zelle B2 ('31.02.2025') ist nicht lesbar – in der eRechnung stünde das "
                                 "heutige Datum; bitte ein Datum wie 15.01.2025 eintragen."),
                  QStringLiteral("Datum in Zelle B4 (45000) ist nicht lesbar – als Lieferdatum gilt das "
                                 "Rechnungsdatum; bitte ein Datum wie 15.01.2025 eintragen."),
                  QStringLiteral("Datum in Zelle B5 ('bald') ist nicht lesbar – die eRechnung nennt dann keines; "
                                 "bitte ein Datum wie 15.01.2025 eintragen."),
              }));

    // In keyword mode the note names the label beside which the unreadable date stood, since there
    // is no mapped cell to name.
    XlsxBuilder words(path("stichwort.xlsx"));
    words.sheet("Rechnung").text("A1", "Rechnungsdatum:").text("B1", "Mitte März");
    const Invoice keywords = ExcelReader(mapping("mode: keyword_scan"), seller()).read(words.save());
    EXPECT_TRUE(keywords.parse_warnings.contains(
        QStringLiteral("Datum in der Zelle neben „Rechnungsdatum“ ('Mitte März') ist nicht lesbar – in der eRechnung "
                       "stünde das heutige Datum; bitte ein Datum wie 15.01.2025 eintragen.")));
}

TEST_F(ExcelReaderTest, EmptyTextNextToALabelEndsTheSearch)
{
    XlsxBuilder book(path("leer.xlsx"));
    // The empty formula text right of the first label ends the search for the invoice number.
    // Neither the cell below nor the later label "Invoice number" with R-5 is used.
    book.sheet("Rechnung")
        .text("A1", "Rechnungsnummer")
        .formula_text("B1", "=\"\"", "")
        .text("A5", "Invoice number")
        .text("B5", "R-5");
    const Invoice invoice = ExcelReader(mapping("mode: keyword_scan"), seller()).read(book.save());
    EXPECT_EQ(invoice.invoice_number, QString());
    // Notes come in a fixed order: missing header fields, the zero gross total, and the
    // keyword-scan note last.
    EXPECT_EQ(reading_notes(invoice), (QStringList{
                                          QStringLiteral("Rechnungsnummer fehlt – Zell-Mapping prüfen"),
                                          QStringLiteral("Rechnungsdatum fehlt – Zell-Mapping prüfen"),
                                          QStringLiteral("Kundenname fehlt – Zell-Mapping prüfen"),
                                          QStringLiteral("Gesamtbetrag ist 0 – Zell-Mapping prüfen"),
                                          KEYWORD_SCAN_NOTE,
                                      }));
}

TEST_F(ExcelReaderTest, ReverseChargeWithoutBuyerVatIdWarnsAfterTheChecks)
{
    XlsxBuilder book(path("ae.xlsx"));
    // The line total is German text "100,00"; the tax category in the mapping has spaces and lower
    // case.
    book.sheet("Rechnung").text("A1", "Beratung").text("B1", "100,00");
    const Invoice invoice =
        ExcelReader(mapping("line_items: {columns: {description: A, line_total: B}}\ntax: {category: ' ae '}"),
                    seller())
            .read(book.save());
    // ' ae ' is trimmed and upper-cased to AE, which forces rate and VAT to 0 and sets the
    // matching exemption code.
    EXPECT_EQ(invoice.vat_category, QStringLiteral("AE"));
    EXPECT_EQ(invoice.vat_rate.to_string(), QStringLiteral("0"));
    EXPECT_EQ(invoice.vat_amount.to_string(), QStringLiteral("0"));
    EXPECT_EQ(invoice.net_total.to_string(), QStringLiteral("100.00"));
    EXPECT_EQ(invoice.gross_total.to_string(), QStringLiteral("100.00"));
    ASSERT_EQ(invoice.line_items.size(), 1);
    EXPECT_EQ(invoice.line_items[0].vat_rate.to_string(), QStringLiteral("0"));
    EXPECT_EQ(invoice.vat_exemption_code, QStringLiteral("VATEX-EU-AE"));
    // The gross-total check saw 119.00, before the category set it to the net total.
    EXPECT_EQ(reading_notes(invoice),
              (QStringList{
                  QStringLiteral("Rechnungsnummer fehlt – Zell-Mapping prüfen"),
                  QStringLiteral("Rechnungsdatum fehlt – Zell-Mapping prüfen"),
                  QStringLiteral("Kundenname fehlt – Zell-Mapping prüfen"),
                  QStringLiteral("Steuerkategorie AE: USt-Satz/-Betrag in Excel ist nicht 0 – für die eRechnung wird "
                                 "0 % verwendet."),
                  QStringLiteral("Reverse Charge: USt-IdNr. des Kunden fehlt – in der eRechnung Pflicht (BR-AE-02)."),
              }));
}

// Discounts and surcharges in rows (fixed cells) or in a workbook table (named ranges): the sign
// tells a discount from a surcharge, a percentage without amount applies to its base or to the
// lines' net, rows end at the first empty one.
TEST_F(ExcelReaderTest, DocumentAllowancesAndChargesFromRowsAndTables)
{
    // One expected allowance or charge as text; percentage and base are compared as empty strings
    // when the entry has none.
    struct Expected {
        bool is_charge;
        const char* amount;
        const char* percentage;  // "" when none
        const char* base;        // "" when none
        const char* reason;
        const char* code;
        const char* rate;
        const char* category;
    };
    // Compares the allowances and charges in order; ASSERT_EQ on the count leaves the lambda
    // before indexing a shorter list.
    const auto check = [](const Invoice& invoice, const std::vector<Expected>& expected) {
        ASSERT_EQ(invoice.allowances_charges.size(), static_cast<qsizetype>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const AllowanceCharge& got = invoice.allowances_charges.at(static_cast<qsizetype>(i));
            const Expected& want = expected[i];
            SCOPED_TRACE(want.reason);
            EXPECT_EQ(got.is_charge, want.is_charge);
            EXPECT_EQ(got.amount.to_string(), QLatin1String(want.amount));
            EXPECT_EQ(got.percentage ? got.percentage->to_string() : QString(), QLatin1String(want.percentage));
            EXPECT_EQ(got.base_amount ? got.base_amount->to_string() : QString(), QLatin1String(want.base));
            EXPECT_EQ(got.reason, QString::fromUtf8(want.reason));
            EXPECT_EQ(got.reason_code, QLatin1String(want.code));
            EXPECT_EQ(got.vat_rate.to_string(), QLatin1String(want.rate));
            EXPECT_EQ(got.vat_category, QLatin1String(want.category));
        }
    };
    // Skonto's -0.05 is a fraction: 5 % of the lines' net 200 is a 10.00 discount. Versand is a
    // positive charge at 7 %. The row without reason but with code 95 and -25 is a discount, and "
    // e " becomes category E with rate 0. Treue is -10 % of base 100.
    const std::vector<Expected> expected = {
        {false, "10.00", "5.00", "200.0", "Skonto", "", "19", ""},
        {true, "4.9", "", "", "Versand", "FC", "7.0", ""},
        {false, "25.0", "", "", "Rabatt", "95", "0", "E"},
        {false, "10.00", "10.0", "100.0", "Treue", "", "19", ""},
    };
    // Writes the same six rows at any first row, so rows and table share one layout. Offset 4 has
    // a reason but no figures, offset 5 is empty and ends the rows, and offset 6 must not be read.
    const auto rows = [](XlsxBuilder& book, int first) {
        // Builds an A1 address from a column letter and an offset from the first row.
        const auto at = [first](char column, int offset) {
            return QStringLiteral("%1%2").arg(column).arg(first + offset).toStdString();
        };
        book.text(at('A', 0).c_str(), "Skonto").number(at('C', 0).c_str(), -0.05);
        book.text(at('A', 1).c_str(), "Versand").text(at('B', 1).c_str(), "FC").number(at('E', 1).c_str(), 4.9)
            .number(at('F', 1).c_str(), 7);
        book.text(at('B', 2).c_str(), "95").number(at('E', 2).c_str(), -25).text(at('G', 2).c_str(), " e ");
        book.text(at('A', 3).c_str(), "Treue").number(at('C', 3).c_str(), -10).number(at('D', 3).c_str(), 100);
        book.text(at('A', 4).c_str(), "Ohne Betrag");
        book.text(at('A', 6).c_str(), "Nach dem Ende").number(at('E', 6).c_str(), 1);
    };
    const char* const columns =
        "  columns: {reason: A, reason_code: B, percent: C, base: D, amount: E, vat_rate: F, vat_category: G}\n";

    // Allowance rows start at row 10 on the fixed-cell sheet; the single line in H1 and I1 gives
    // the net of 200 that the percentages apply to.
    XlsxBuilder fixed(path("zeilen.xlsx"));
    fixed.sheet("Rechnung").text("H1", "Leistung").number("I1", 200);
    rows(fixed, 10);
    const ExcelReader by_rows(mapping(std::string(R"(
line_items:
  start_row: 1
  columns: {description: H, line_total: I}
allowances_charges:
  start_row: 10
)") + columns),
                              seller());
    check(by_rows.read(fixed.save()), expected);

    XlsxBuilder named(path("tabelle.xlsx"));
    named.sheet("Rechnung").text("H1", "Leistung").number("I1", 200);
    // The table spans A20:G26 with its header in row 20 and the rows written from 21; offset 6
    // falls on row 27, outside the table.
    named.table("A20:G26", "Zuschlaege", {"Grund", "Code", "Prozent", "Basis", "Betrag", "Satz", "Kategorie"});
    rows(named, 21);
    const ExcelReader by_table(mapping(std::string(R"(
mode: named_ranges
sheet: Rechnung
line_items:
  start_row: 1
  columns: {description: H, line_total: I}
allowances_charges:
  table: Zuschlaege
)") + columns),
                               seller());
    const Invoice invoice = by_table.read(named.save());
    check(invoice, expected);
    // 200 - 10 + 4.90 - 25 - 10 = 159.90; VAT 19 % of 180.00 plus 7 % of 4.90; the exempt
    // discount carries no VAT although its row names 19 %.
    EXPECT_EQ(invoice.vat_amount.to_string(), QStringLiteral("34.54"));
    EXPECT_EQ(invoice.gross_total.to_string(), QStringLiteral("194.44"));
    // Category E without a reason in the workbook is expected to get the reason "Steuerbefreit".
    EXPECT_EQ(invoice.vat_exemptions.value(QStringLiteral("E")).reason, QStringLiteral("Steuerbefreit"));
}

// One discount from header cells on lines of two rates is split over the rates: by percentage
// per rate, by amount in proportion to the rates' nets with the last rate taking the rest.
TEST_F(ExcelReaderTest, HeaderDiscountIsSplitOverTheRates)
{
    // Brot's rate is written as 7 and Kaffee's as the fraction 0.19, which come back as "7.0" and
    // "19.00". A zero argument leaves its cell empty, so each call maps either a percentage or an
    // amount.
    const auto read = [this](double percent, double amount) {
        XlsxBuilder book(path("rabatt.xlsx"));
        book.sheet("Rechnung").text("A1", "Brot").number("B1", 70).number("C1", 7);
        book.text("A2", "Kaffee").number("B2", 30).number("C2", 0.19);
        if (percent != 0) {
            book.number("E1", percent);
        }
        if (amount != 0) {
            book.number("E2", amount);
        }
        return ExcelReader(mapping(R"(
fields: {allowance_percent: E1, allowance_amount: E2, allowance_reason: E3}
line_items:
  start_row: 1
  columns: {description: A, line_total: B, vat_rate: C}
)"),
                           seller())
            .read(book.save());
    };
    // 3 % of 70 gives 2.10 at 7 %, and of 30 gives 0.90 at 19 %, with base 30.0; E3 is empty, so
    // the reason defaults to "Rabatt".
    const Invoice by_percent = read(3, 0);
    ASSERT_EQ(by_percent.allowances_charges.size(), 2);
    EXPECT_EQ(by_percent.allowances_charges[0].amount.to_string(), "2.10");
    EXPECT_EQ(by_percent.allowances_charges[0].vat_rate.to_string(), "7.0");
    EXPECT_EQ(by_percent.allowances_charges[1].amount.to_string(), "0.90");
    EXPECT_EQ(by_percent.allowances_charges[1].vat_rate.to_string(), "19.00");
    EXPECT_EQ(by_percent.allowances_charges[1].base_amount->to_string(), "30.0");
    EXPECT_EQ(by_percent.allowances_charges[1].reason, "Rabatt");

    // The negative amount is a discount of 10.01: 10.01 × 70 / 100 = 7.007 rounds to 7.01, and the
    // last rate takes the remaining 10.01 - 7.01 = 3.00, with no percentage.
    const Invoice by_amount = read(0, -10.01);
    ASSERT_EQ(by_amount.allowances_charges.size(), 2);
    EXPECT_EQ(by_amount.allowances_charges[0].amount.to_string(), "7.01");
    EXPECT_EQ(by_amount.allowances_charges[1].amount.to_string(), "3.00");
    EXPECT_FALSE(by_amount.allowances_charges[0].percentage.has_value());
    // 62.99 at 7 % gives 4.41, 27.00 at 19 % gives 5.13.
    EXPECT_EQ(by_amount.vat_amount.to_string(), "9.54");
}

// VAT per rate and the gross total that do not add up are named with the cells they stand in.
TEST_F(ExcelReaderTest, VatAndGrossThatDoNotAddUpNameTheirCells)
{
    XlsxBuilder book(path("summen.xlsx"));
    book.sheet("Rechnung").text("A1", "Brot").number("B1", 10).number("C1", 7);
    book.text("A2", "Kaffee").number("B2", 10).number("C2", 19);
    // F1 matches the lines' net; F2 and F3 are each off, by 5 cents each way.
    book.number("F1", 20).number("F2", 2.65).number("F3", 22.70);
    const Invoice invoice = ExcelReader(mapping(R"(
fields: {net_total: F1, vat_amount: F2, gross_total: F3}
line_items:
  start_row: 1
  end_row: 2
  columns: {description: A, line_total: B, vat_rate: C}
)"),
                                        seller())
                                .read(book.save());
    // The gross note uses the stated VAT 2.65 and says the invoice will state 22.65. The VAT note
    // lists each rate's share, 0.70 and 1.90, against the 2.65 in F2.
    const QStringList expected{
        QStringLiteral("Bruttobetrag in Zelle F3 (22,70 €) ist nicht Netto + USt (20,00 € + 2,65 € = 22,65 €) – in der "
                       "eRechnung steht 22,65 €; Beträge in Excel prüfen."),
        QStringLiteral("MwSt.-Betrag 2,65 € in Zelle F2 (Mapping › MwSt.-Betrag) ist nicht die Summe der MwSt. je Satz "
                       "(7 %: 0,70 €, 19 %: 1,90 € = 2,60 €) – Zelle oder Spalte „MwSt.-Satz % je Position“ prüfen"),
    };
    for (const QString& note : expected) {
        EXPECT_TRUE(invoice.parse_warnings.contains(note)) << invoice.parse_warnings.join('\n').toStdString();
    }
}

// The two-rate workbook a bookkeeper sets up: a "USt %" column and totals as formulas. Read with
// the rate column it agrees with itself; a line VAT typed by hand makes the VAT total disagree
// with the VAT of the rates, and the note names both figures, the cell and the column.
TEST_F(ExcelReaderTest, TwoRateWorkbookWhoseVatTotalIsNotTheSumOfItsRatesSaysWhereToLook)
{
    const QString vat_note =
        QStringLiteral("MwSt.-Betrag 45,60 € in Zelle F30 (Mapping › MwSt.-Betrag) ist nicht die Summe der MwSt. je Satz "
                       "(7 %: 3,50 €, 19 %: 41,80 € = 45,30 €) – Zelle oder Spalte „MwSt.-Satz % je Position“ prüfen");
    // The same workbook is written twice, with formulas throughout and with one line's VAT typed
    // too high; only the VAT total and the note differ.
    for (const bool typo : {false, true}) {
        SCOPED_TRACE(typo ? "line VAT typed too high" : "formulas throughout");
        const Invoice invoice = ExcelReader(mapping(test::two_rate_mapping().toStdString()), seller())
                                    .read(test::write_two_rate_workbook(path("zwei_saetze.xlsx"), typo));
        ASSERT_EQ(invoice.line_items.size(), 6);
        EXPECT_EQ(invoice.line_items[0].vat_rate.normalized().to_string(), "7");
        EXPECT_EQ(invoice.line_items[5].vat_rate.normalized().to_string(), "19");
        EXPECT_EQ(invoice.net_total.normalized().to_string(), "270");
        EXPECT_EQ(invoice.vat_amount.normalized().to_string(), typo ? "45.6" : "45.3");
        // Nothing else about the figures: the gross total is net plus the stated VAT either way.
        EXPECT_EQ(reading_notes(invoice), typo ? QStringList{vat_note} : QStringList{})
            << invoice.parse_warnings.join('\n').toStdString();
    }
}

// The files name a payee only with its name; identifiers without one are left out, and the note
// says so, naming their cells.
TEST_F(ExcelReaderTest, APayeeIdentifierWithoutAPayeeNameIsNamed)
{
    // Template for the payee note; %1 is filled with the identifiers left out, each naming where
    // it came from.
    const QString note = QStringLiteral("Kein Name des Zahlungsempfängers – die eRechnung nennt keinen abweichenden "
                                        "Zahlungsempfänger und lässt %1 weg; Mapping › Weitere Angaben › "
                                        "Zahlungsempfänger füllen, wenn an einen anderen als den Verkäufer gezahlt wird "
                                        "(BT-59)");
    // %1 is the source of the identifier: a cell in fixed-cell mode, a name in named-range mode.
    const QString id = QStringLiteral("„NF-2291“ (Mapping › Weitere Angaben › Kennung des Zahlungsempfängers, %1)");
    const QString register_entry =
        QStringLiteral("„HRB 55123“ (Mapping › Weitere Angaben › Registernr. des Zahlungsempfängers, Zelle C3)");
    struct Case {
        const char* name;
        const char* payee;
        const char* payee_id;
        const char* company_id;
        const char* yaml;
        QStringList notes;
    };
    const char* fixed = "fields: {payee_name: A3, payee_id: B3, payee_company_id: C3}";
    // A payee of only a space counts as no name, so "both" is noted with both identifiers joined
    // by "und". A real name or no identifiers at all gives no note.
    const Case cases[] = {
        {"identifier only", "", "NF-2291", "", fixed, {note.arg(id.arg(QStringLiteral("Zelle B3")))}},
        {"register entry only", "", "", "HRB 55123", fixed, {note.arg(register_entry)}},
        {"both", " ", "NF-2291", "HRB 55123", fixed,
         {note.arg(id.arg(QStringLiteral("Zelle B3")) + QStringLiteral(" und ") + register_entry)}},
        {"by name", "", "NF-2291", "", "mode: named_ranges\nnamed_ranges: {payee_id: Kennung}",
         {note.arg(id.arg(QStringLiteral("Name „Kennung“")))}},
        {"with a name", "Nord Factoring AG", "NF-2291", "HRB 55123", fixed, {}},
        {"nothing", "", "", "", fixed, {}},
    };
    for (const Case& c : cases) {
        const QString file = path("zahlungsempfaenger.xlsx");
        // One file name serves all cases, so the previous file is removed first.
        QFile::remove(file);
        XlsxBuilder book(file);
        book.sheet("Rechnung");
        // Empty strings are skipped, so an empty field is a cell that does not exist, not an empty
        // text.
        for (const auto& [a1, text] : {std::pair{"A3", c.payee}, {"B3", c.payee_id}, {"C3", c.company_id}}) {
            if (*text != '\0') {
                book.text(a1, text);
            }
        }
        // The name is defined in every workbook but is only used by the named-range case.
        book.name("Kennung", "=Rechnung!$B$3");
        const Invoice invoice = ExcelReader(mapping(c.yaml), seller()).read(book.save());
        EXPECT_EQ(invoice.parse_warnings.filter(QStringLiteral("Zahlungsempfänger")).join(u'\n').toStdString(),
                  c.notes.join(u'\n').toStdString())
            << c.name;
    }
}

// A discount given both as percentage and as amount must agree with itself; where it does not, the
// note names both cells (header fields) or the row and its two columns, with the figures.
TEST_F(ExcelReaderTest, DiscountWhosePercentageAndAmountDisagreeIsNamed)
{
    // Keeps only the notes that carry the rule code of the disagreement note.
    const auto notes_about_discounts = [](const Invoice& invoice) {
        QStringList found;
        for (const QString& note : invoice.parse_warnings) {
            if (note.contains(QStringLiteral("PEPPOL-EN16931-R040"))) {
                found << note;
            }
        }
        return found;
    };
    // Writes the same two-rate lines as the split test, with both the percentage and the amount
    // filled.
    const auto header = [this](double percent, double amount) {
        XlsxBuilder book(path("rabatt.xlsx"));
        book.sheet("Rechnung").text("A1", "Brot").number("B1", 70).number("C1", 7);
        book.text("A2", "Kaffee").number("B2", 30).number("C2", 0.19);
        book.number("E1", percent).number("E2", amount);
        return ExcelReader(mapping(R"(
fields: {allowance_percent: E1, allowance_amount: E2}
line_items:
  start_row: 1
  columns: {description: A, line_total: B, vat_rate: C}
)"),
                           seller())
            .read(book.save());
    };
    // 3 % of 100 is 3.00 against an amount of -3: the sign only marks a discount, so they agree.
    EXPECT_TRUE(notes_about_discounts(header(3, -3)).isEmpty());
    // Half a cent of rounding is no disagreement.
    EXPECT_TRUE(notes_about_discounts(header(0.0333, 3.33)).isEmpty());
    // 3 % of 100 is 3.00 but the amount says 5.00; the note names both cells, and the amount is
    // the one the e-invoice states.
    EXPECT_EQ(notes_about_discounts(header(3, -5)),
              QStringList{QStringLiteral("Rabatt: 3 % von 100,00 € sind 3,00 €, in Excel stehen 5,00 € – Zelle E1 "
                                         "(Mapping › Weitere Angaben › Rabatt %) und Zelle E2 (Mapping › Weitere "
                                         "Angaben › Rabatt-Betrag) prüfen; in der eRechnung stehen 5,00 € "
                                         "(PEPPOL-EN16931-R040).")});

    XlsxBuilder rows(path("zeilen.xlsx"));
    rows.sheet("Rechnung").text("H1", "Leistung").number("I1", 200);
    // Treue: -3 % of base 200 is 6.00, matching -6. Fracht: 2 % with no base applies to the lines'
    // net 200, giving 4.00 against 5, which is noted as a surcharge of row 11.
    rows.text("A10", "Treue").number("C10", -3).number("D10", 200).number("E10", -6);
    rows.text("A11", "Fracht").number("C11", 2).number("E11", 5);
    const Invoice from_rows = ExcelReader(mapping(R"(
line_items:
  start_row: 1
  end_row: 1
  columns: {description: H, line_total: I}
allowances_charges:
  start_row: 10
  columns: {reason: A, percent: C, base: D, amount: E}
)"),
                                          seller())
                                  .read(rows.save());
    EXPECT_EQ(notes_about_discounts(from_rows),
              QStringList{QStringLiteral("Zuschlag in Zeile 11: 2 % von 200,00 € sind 4,00 €, in Excel stehen 5,00 € – "
                                         "Betrag (Spalte E) oder Prozentsatz (Spalte C) prüfen (PEPPOL-EN16931-R040).")});
}

// Lines that all carry their own rate leave nothing assumed: no note that 19 % was taken, and the
// computed VAT is named at the lines' rate. One line without a rate brings the note back.
TEST_F(ExcelReaderTest, RateNoteOnlyWhereTheInvoiceRateWasAssumed)
{
    struct RateCase {
        const char* name;
        std::optional<double> second_rate;
        QStringList notes;
    };
    // With both lines at 7 %, VAT is named at the lines' rate, 7 % of 30.00 = 2.10. When the
    // second line has no rate it takes 19 %, so the note lists each rate: 0.70 + 3.80 = 4.50.
    const RateCase cases[] = {
        {"every line has its rate", 7,
         {QStringLiteral("USt-Betrag nicht in Excel gefunden – berechnet als 7 % von 30,00 € = 2,10 €.")}},
        {"one line takes the invoice's rate", std::nullopt,
         {QStringLiteral("USt-Betrag nicht in Excel gefunden – berechnet je Steuersatz: 7 % von 10,00 € = 0,70 €; "
                         "19 % von 20,00 € = 3,80 €; zusammen 4,50 €.")}},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        XlsxBuilder book(path("saetze.xlsx"));
        // The header cells are filled so that no missing-field notes mix in with the rate notes.
        book.sheet("Rechnung").text("B1", "R-1").date("B2", QDate(2025, 1, 1)).text("B3", "Kunde");
        book.text("A5", "Brot").number("B5", 10).number("C5", 7);
        book.text("A6", "Kuchen").number("B6", 20);
        if (c.second_rate) {
            book.number("C6", *c.second_rate);
        }
        const ExcelReader reader(mapping(R"(
fields: {invoice_number: B1, invoice_date: B2, buyer_name: B3}
line_items: {start_row: 5, columns: {description: A, line_total: B, vat_rate: C}}
)"),
                                 seller());
        EXPECT_EQ(reading_notes(reader.read(book.save())), c.notes);
    }
    // The same with the rate of a single line missing: then 19 % was assumed for it.
    XlsxBuilder book(path("ohne.xlsx"));
    book.sheet("Rechnung").text("B1", "R-1").date("B2", QDate(2025, 1, 1)).text("B3", "Kunde");
    book.text("A5", "Brot").number("B5", 10);
    const ExcelReader reader(mapping(R"(
fields: {invoice_number: B1, invoice_date: B2, buyer_name: B3}
line_items: {start_row: 5, columns: {description: A, line_total: B, vat_rate: C}}
)"),
                             seller());
    // A single line with an empty rate cell brings back the note that 19 % was assumed.
    EXPECT_THAT(reader.read(book.save()).parse_warnings.join(u'\n').toStdString(),
                HasSubstr("USt-Satz nicht in Excel gefunden – 19 % angenommen"));
}

// Payment fields of the workbook over the configured way of paying; a card number is cut to its
// last digits, never written whole.
TEST_F(ExcelReaderTest, PaymentFieldsFromTheWorkbook)
{
    struct PaymentCase {
        const char* name;
        const char* code;
        const char* card;
        const char* want_code;
        const char* want_card;
        QStringList notes;
    };
    // Words and numbers in B4 become payment means codes: Lastschrift gives 59 and Kreditkarte 54.
    // A full card number is cut to its last four digits with a note, a short one is kept with a
    // note, and an unknown word or empty cell keeps the configured 30.
    const PaymentCase cases[] = {
        {"word for a direct debit", "Lastschrift", "", "59", "", {}},
        {"number for a card", "54", "4242", "54", "4242", {}},
        {"full card number", "Kreditkarte", "4111 1111 1111 1234", "54", "1234",
         {QStringLiteral("Kartennummer in Zelle B5 ist vollständig – in die eRechnung kommen nur die letzten 4 "
                         "Ziffern (…1234); bitte in Excel nur diese eintragen.")}},
        {"too short", "55", "12", "55", "12",
         {QStringLiteral("Kartennummer in Zelle B5 hat weniger als 4 Ziffern – bitte die letzten 4 bis 6 Ziffern "
                         "der Karte eintragen.")}},
        {"unknown word keeps the configured code", "Tauschhandel", "", "30",  "",
         {QStringLiteral("Zahlungsart „Tauschhandel“ in Zelle B4 ist unbekannt – die eRechnung nennt die "
                         "Zahlungsart 30 aus der Konfiguration.")}},
        {"nothing in the cell", "", "", "30", "", {}},
    };
    // Code 30 is the configured fallback; the extra account and the holder are expected on the
    // invoice unchanged in every case.
    SellerConfig config = seller();
    config.payment_means_code = QStringLiteral("30");
    config.account_holder = QStringLiteral("Sommer Holding KG");
    config.accounts = {{QStringLiteral("DE02100100100006820101"), QString(), QStringLiteral("Postbank"),
                        QStringLiteral("Martina Sommer")}};
    for (const PaymentCase& c : cases) {
        SCOPED_TRACE(c.name);
        XlsxBuilder book(path("zahlung.xlsx"));
        // B6 gives the net so the invoice has figures; the rate cell B7 stays empty, and its "not
        // found" notes are filtered out below.
        book.sheet("Rechnung").text("B1", "R-1").date("B2", QDate(2025, 1, 1)).text("B3", "Kunde").number("B6", 100);
        if (*c.code != '\0') {
            book.text("B4", c.code);
        }
        if (*c.card != '\0') {
            book.text("B5", c.card);
        }
        const ExcelReader reader(mapping(R"(
fields: {invoice_number: B1, invoice_date: B2, buyer_name: B3, payment_means_code: B4, card_number: B5,
         net_total: B6, vat_rate: B7, mandate_reference: C4, debited_account: C5}
)"),
                                 config);
        const Invoice invoice = reader.read(book.save());
        EXPECT_EQ(invoice.payment_means.code, QString::fromUtf8(c.want_code));
        EXPECT_EQ(invoice.payment_means.card_number, QString::fromUtf8(c.want_card));
        QStringList notes = reading_notes(invoice);
        notes.removeIf([](const QString& note) { return note.contains(QStringLiteral("nicht in Excel gefunden")); });
        EXPECT_EQ(notes, c.notes);
        // The main bank account comes from seller(), not from the config's extra accounts,
        // whatever the workbook says about paying.
        EXPECT_EQ(invoice.iban, QStringLiteral("DE02120300000000202051"));
        ASSERT_EQ(invoice.further_accounts.size(), 1);
        EXPECT_EQ(invoice.further_accounts[0].bank, QStringLiteral("Postbank"));
        EXPECT_EQ(invoice.account_holder, QStringLiteral("Sommer Holding KG"));
        EXPECT_EQ(invoice.further_accounts[0].holder, QStringLiteral("Martina Sommer"));
    }
}

// A service period typed whole into one cell fills the period; what cannot be read is named with
// its cell, and the invoice then states no period.
TEST_F(ExcelReaderTest, PeriodWrittenInOneCell)
{
    struct Case {
        const char* text;
        std::optional<QDate> start;
        std::optional<QDate> end;
    };
    // Ranges may be written with a dash, "bis", or the year only once. A month name, abbreviation
    // or month/year covers the whole month, including the 29th of a leap February. A reversed
    // range or free text gives no period.
    const Case cases[] = {
        {"03.11.2025 – 07.11.2025", QDate(2025, 11, 3), QDate(2025, 11, 7)},
        {"03.11.–07.11.2025", QDate(2025, 11, 3), QDate(2025, 11, 7)},
        {"03.11.2025 bis 07.11.2025", QDate(2025, 11, 3), QDate(2025, 11, 7)},
        {"2025-11-03 - 2025-11-07", QDate(2025, 11, 3), QDate(2025, 11, 7)},
        {"November 2025", QDate(2025, 11, 1), QDate(2025, 11, 30)},
        {"Leistungszeitraum: Feb. 2024", QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {"11/2025", QDate(2025, 11, 1), QDate(2025, 11, 30)},
        {"07.11.2025 – 03.11.2025", std::nullopt, std::nullopt},
        {"irgendwann im Herbst", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XlsxBuilder book(path("zeitraum.xlsx"));
        // A4's contact text starts with "z. Hd.", which the reader strips.
        book.sheet("Rechnung").text("A1", "R-1").date("A2", QDate(2025, 11, 10)).text("A3", c.text).text("A4", "z. Hd. Frau Berg");
        const Invoice invoice =
            ExcelReader(mapping("mode: fixed_cells\nfields:\n  invoice_number: A1\n  invoice_date: A2\n"
                                "  period: A3\n  buyer_contact: A4\n"),
                        seller())
                .read(book.save());
        EXPECT_EQ(invoice.period_start, c.start);
        EXPECT_EQ(invoice.period_end, c.end);
        // The page writes its own "z. Hd." in front of the contact's name.
        EXPECT_EQ(invoice.buyer.contact, QStringLiteral("Frau Berg"));
        // An unreadable period gives exactly one note naming cell A3; a readable one gives none.
        const QStringList unreadable = invoice.parse_warnings.filter(QStringLiteral("Leistungszeitraum in Zelle A3"));
        EXPECT_EQ(unreadable.size(), c.start ? 0 : 1);
        // With a period the service time is stated: no delivery date is made up.
        EXPECT_EQ(invoice.delivery_date, c.start ? std::nullopt : std::optional<QDate>(QDate(2025, 11, 10)));
    }
}

// Where the files must state a value that nobody gave, they carry a placeholder, and the reader
// says so, naming the field that supplies the real value.
TEST_F(ExcelReaderTest, EveryPlaceholderIsNamedWithItsField)
{
    XlsxBuilder book(path("platzhalter.xlsx"));
    book.sheet("Rechnung").text("A1", "R-1").date("A2", QDate(2025, 11, 10));
    // The seller's e-mail is cleared so that the seller placeholder note appears alongside the
    // buyer's.
    SellerConfig without_mail = seller();
    without_mail.contact_email.clear();
    const Invoice invoice =
        ExcelReader(mapping("mode: fixed_cells\nfields:\n  invoice_number: A1\n  invoice_date: A2\n"), without_mail)
            .read(book.save());
    // No delivery date was mapped, so the invoice date fills it, and one of the four notes says
    // so.
    EXPECT_EQ(invoice.delivery_date, QDate(2025, 11, 10));
    const QStringList expected{
        QStringLiteral("Kein Lieferdatum angegeben – in der eRechnung steht das Rechnungsdatum (10.11.2025) als Liefer- "
                       "und Leistungsdatum; Mapping › Lieferdatum oder den Leistungszeitraum zuordnen, wenn die "
                       "Leistung zu einer anderen Zeit erbracht wurde (BT-72)"),
        QStringLiteral("Keine E-Mail-Adresse des Kunden – in der eRechnung steht „keine-angabe@example.com“ als seine "
                       "elektronische Adresse; Mapping › Kunden-E-Mail zuordnen (BT-49)"),
        QStringLiteral("Weder Leitweg-ID noch Bestellreferenz – in der eRechnung steht „keine“ als Käuferreferenz; für "
                       "öffentliche Auftraggeber Mapping › Leitweg-ID zuordnen, sonst Mapping › Bestellreferenz (BT-10)"),
        QStringLiteral("Keine E-Mail-Adresse des Verkäufers – in der eRechnung steht „buchhaltung@example.com“ als seine "
                       "elektronische Adresse; unter Einstellungen › Verkäufer › E-Mail eintragen (BT-34)"),
    };
    for (const QString& note : expected) {
        EXPECT_TRUE(invoice.parse_warnings.contains(note)) << note.toStdString() << "\n in: "
                                                           << invoice.parse_warnings.join(u'\n').toStdString();
    }
}

// Figures as the cell means them, each in the cell of the field it belongs to: a percentage text
// says what it is and a number below 1 is a fraction; number texts are German where they allow it,
// and a price or quantity that English would read otherwise is named; a number keeps Excel's 15
// digits; a negative surcharge is a discount.
TEST_F(ExcelReaderTest, FiguresAreReadAsTheirCellMeansThem)
{
    struct Value {
        const char* a1;
        const char* text;  // nullptr: the number below
        double number = 0;
    };
    using Figure = std::function<QString(const Invoice&)>;
    struct Case {
        const char* name;
        std::vector<Value> cells;
        Figure figure;
        const char* expected;
        const char* note = "";  // the note about a point before three digits, if any
    };
    // normalized() drops trailing zeros, so an amount computed as 0.10 compares as "0.1".
    const auto number = [](const Decimal& value) { return value.normalized().to_string(); };
    // Summarises a list of exactly one entry as kind, amount and optional percentage; any other
    // count prints just the count, so an extra or missing entry fails the comparison.
    const auto entry = [&number](const QList<AllowanceCharge>& entries) {
        if (entries.size() != 1) {
            return QStringLiteral("%1 Einträge").arg(entries.size());
        }
        const AllowanceCharge& only = entries.first();
        return QStringLiteral("%1 %2%3")
            .arg(only.is_charge ? QStringLiteral("Zuschlag") : QStringLiteral("Rabatt"), number(only.amount),
                 only.percentage ? QStringLiteral(" (%1 %)").arg(number(*only.percentage)) : QString());
    };
    const Figure discount = [&entry](const Invoice& i) { return entry(i.allowances_charges); };
    // Looks at the allowances and charges of the first line, not those of the invoice.
    const Figure line_entries = [&entry](const Invoice& i) { return entry(i.line_items.first().allowances_charges); };
    const Figure skonto = [&number](const Invoice& i) {
        return i.cash_discount ? number(i.cash_discount->percentage) : QStringLiteral("kein Skonto");
    };
    const Figure price = [&number](const Invoice& i) { return number(i.line_items.first().unit_price); };
    const Figure quantity = [&number](const Invoice& i) { return number(i.line_items.first().quantity); };
    const Figure net = [&number](const Invoice& i) { return number(i.net_total); };
    // The line is 2 × 10 = 20, so 0.5 % is 0.1 and the fraction 0.1 is 10 %, giving 2. As a
    // percentage "1.250" is 1.25 % (0.25), but as a price or quantity it is 1250 with a note. A
    // net total of "1.250" gives no note.
    const Case cases[] = {
        {"discount % as German text", {{"B5", "0,5 %"}}, discount, "Rabatt 0.1 (0.5 %)"},
        {"discount % as English text", {{"B5", "0.5%"}}, discount, "Rabatt 0.1 (0.5 %)"},
        {"discount % in a percent-formatted cell", {{"B5", nullptr, 0.005}}, discount, "Rabatt 0.1 (0.5 %)"},
        {"discount as a fraction", {{"B5", nullptr, 0.1}}, discount, "Rabatt 2 (10 %)"},
        {"discount % with a point before three digits", {{"B5", "1.250"}}, discount, "Rabatt 0.25 (1.25 %)"},
        {"line discount % as text", {{"E20", "0,5 %"}}, line_entries, "Rabatt 0.1 (0.5 %)"},
        {"Skonto % as text", {{"B7", "0,5 %"}}, skonto, "0.5"},
        {"Skonto as a fraction", {{"B7", nullptr, 0.02}}, skonto, "2"},
        {"row percentage as text", {{"A30", "Treue"}, {"B30", "-0,5 %"}}, discount, "Rabatt 0.1 (0.5 %)"},
        {"price with German thousands", {{"C20", "1.250"}}, price, "1250",
         "Einzelpreis „1.250“ in Zelle C20 ist als 1250 gelesen, mit dem Punkt als Tausendertrennzeichen – ist 1,25 "
         "gemeint, bitte „1,25“ eintragen (Mapping › Positionen › Einzelpreis)."},
        {"price of a million", {{"C20", "1.000.000"}}, price, "1000000"},
        {"price in English notation", {{"C20", "12.50"}}, price, "12.5"},
        {"quantity with German thousands", {{"B20", "1.250"}}, quantity, "1250",
         "Menge „1.250“ in Zelle B20 ist als 1250 gelesen, mit dem Punkt als Tausendertrennzeichen – ist 1,25 gemeint, "
         "bitte „1,25“ eintragen (Mapping › Positionen › Menge)."},
        {"net total with German thousands", {{"B9", "1.250"}}, net, "1250"},
        {"row amount with German thousands", {{"A30", "Fracht"}, {"C30", "1.250,50 €"}}, discount, "Zuschlag 1250.5"},
        {"price to Excel's fifteen digits", {{"C20", nullptr, 0.061232374}}, price, "0.061232374"},
        {"price without the noise of binary fractions", {{"C20", nullptr, 0.1 + 0.2}}, price, "0.3"},
        {"negative line surcharge", {{"F20", nullptr, -5}}, line_entries, "Rabatt 5"},
        {"positive line surcharge", {{"F20", nullptr, 5}}, line_entries, "Zuschlag 5"},
        {"negative surcharge on the invoice", {{"B8", "-5,00"}}, discount, "Rabatt 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XlsxBuilder book(path("zahlen.xlsx"));
        book.sheet("Rechnung").text("B1", "R-1").date("B2", QDate(2025, 3, 1)).text("B3", "Kunde AG");
        // B6 sets 14 Skonto days; the one line of quantity 2 at price 10 gives the net of 20 the
        // percentages apply to.
        book.number("B6", 14).text("A20", "Leistung").number("B20", 2).number("C20", 10);
        for (const Value& cell : c.cells) {
            if (cell.text) {
                book.text(cell.a1, cell.text);
            } else {
                book.number(cell.a1, cell.number);
            }
        }
        const Invoice invoice = ExcelReader(mapping(R"(
fields: {invoice_number: B1, invoice_date: B2, buyer_name: B3, allowance_percent: B5, skonto_days: B6,
         skonto_percent: B7, charge_amount: B8, net_total: B9}
line_items:
  start_row: 20
  end_row: 20
  columns: {description: A, quantity: B, unit_price: C, allowance_percent: E, charge_amount: F}
allowances_charges:
  start_row: 30
  columns: {reason: A, percent: B, amount: C}
)"),
                                            seller())
                                    .read(book.save());
        ASSERT_EQ(invoice.line_items.size(), 1);
        EXPECT_EQ(c.figure(invoice).toStdString(), c.expected);
        // Only notes about a thousands separator are compared; only the price and quantity cases
        // expect one.
        const QStringList notes = invoice.parse_warnings.filter(QStringLiteral("Tausendertrennzeichen"));
        EXPECT_EQ(notes, *c.note ? QStringList{QString::fromUtf8(c.note)} : QStringList{});
    }
}

// A row of discounts and surcharges with amount 0 stays, so that it can state an exempt category;
// a row with a reason but no figure is named, never dropped without a word.
TEST_F(ExcelReaderTest, AZeroRowStaysAndARowWithoutFiguresIsNamed)
{
    XlsxBuilder book(path("nullzeile.xlsx"));
    book.sheet("Rechnung").text("A1", "Leistung").number("B1", 100);
    // An amount of 0 with category E keeps the row, so the invoice can carry the exempt category.
    book.text("A10", "Steuerfreie Nebenleistung").number("C10", 0).text("D10", "E");
    // A reason with neither amount nor percentage: the row is left out of the invoice and a note
    // names row 11 and both columns.
    book.text("A11", "Nachlass laut Absprache");
    book.text("A12", "Fracht").number("C12", 4.9);
    const Invoice invoice = ExcelReader(mapping(R"(
line_items:
  start_row: 1
  end_row: 1
  columns: {description: A, line_total: B}
allowances_charges:
  start_row: 10
  columns: {reason: A, percent: B, amount: C, vat_category: D}
)"),
                                        seller())
                                .read(book.save());
    // Two entries remain, the zero row and Fracht; the row without figures is gone.
    ASSERT_EQ(invoice.allowances_charges.size(), 2);
    const AllowanceCharge& zero = invoice.allowances_charges.first();
    EXPECT_FALSE(zero.is_charge);
    EXPECT_TRUE(zero.amount.is_zero());
    EXPECT_EQ(zero.vat_category, QStringLiteral("E"));
    EXPECT_EQ(invoice.vat_exemptions.value(QStringLiteral("E")).reason, QStringLiteral("Steuerbefreit"));
    // vat_breakdown shows an E group, which here can only come from the zero-amount row, since the
    // line is taxed at the default rate.
    const QList<VatGroup> groups = vat_breakdown(invoice);
    EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [](const VatGroup& group) { return group.category == u"E"; }));
    EXPECT_EQ(invoice.allowances_charges.last().reason, QStringLiteral("Fracht"));
    EXPECT_TRUE(invoice.parse_warnings.contains(
        QStringLiteral("Rabatte und Zuschläge, Zeile 11: „Nachlass laut Absprache“ hat weder Betrag noch Prozentsatz "
                       "und fehlt in der eRechnung – Betrag (Spalte C, auch 0) oder Prozentsatz (Spalte B) eintragen.")))
        << invoice.parse_warnings.join(u'\n').toStdString();
}

// Two rates whose VAT the workbook rounds line by line, as ROUND does (half away from zero): a VAT
// total within a cent per rate of the rates' VAT is the invoice's, shared out over the rates; one
// further off is named.
TEST_F(ExcelReaderTest, AVatTotalWithinACentPerRateIsSharedOverTheRates)
{
    struct Case {
        const char* name;
        std::optional<double> vat;
        const char* stated;
        const char* at_7;
        const char* at_19;
        bool noted;
    };
    const Case cases[] = {
        // 31.50 at 7 % is 2.205 and 7.50 at 19 % is 1.425: half-even would make 2.20 and 1.42.
        {"VAT computed", std::nullopt, "3.64", "2.21", "1.43", false},
        {"VAT as the rates round it", 3.64, "3.64", "2.21", "1.43", false},
        {"VAT rounded line by line", 3.66, "3.66", "2.22", "1.44", false},
        {"a cent less, from the first of two rates rounded up alike", 3.63, "3.63", "2.20", "1.43", false},
        {"three cents over two rates", 3.67, "3.67", "2.21", "1.43", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XlsxBuilder book(path("cent.xlsx"));
        book.sheet("Rechnung").text("B1", "R-1").date("B2", QDate(2025, 3, 1)).text("B3", "Kunde AG");
        if (c.vat) {
            book.number("B4", *c.vat);
        }
        // Rows 10 to 12 hold Brot at 10.5 and 7 %, rows 13 to 15 Kaffee at 2.5 and 19 %: nets of
        // 31.50 and 7.50.
        for (int row = 10; row < 13; ++row) {
            const std::string bread = "A" + std::to_string(row);
            book.text(bread.c_str(), "Brot").number(("B" + std::to_string(row)).c_str(), 10.5)
                .number(("C" + std::to_string(row)).c_str(), 7);
            const std::string coffee = "A" + std::to_string(row + 3);
            book.text(coffee.c_str(), "Kaffee").number(("B" + std::to_string(row + 3)).c_str(), 2.5)
                .number(("C" + std::to_string(row + 3)).c_str(), 19);
        }
        const Invoice invoice = ExcelReader(mapping(R"(
fields: {invoice_number: B1, invoice_date: B2, buyer_name: B3, vat_amount: B4}
line_items: {start_row: 10, columns: {description: A, line_total: B, vat_rate: C}}
)"),
                                            seller())
                                    .read(book.save());
        EXPECT_EQ(invoice.vat_amount.to_string().toStdString(), c.stated);
        const QList<VatGroup> groups = vat_breakdown(invoice);
        ASSERT_EQ(groups.size(), 2);
        // Line by line, 0.735 rounds to 0.74 (× 3 = 2.22) and 0.475 to 0.48 (× 3 = 1.44), so 3.66
        // is shared as 2.22 and 1.44. The total 3.63 takes the cent from the 7 % rate. The total
        // 3.67 is three cents over 3.64 with two rates, so it is noted and the groups stay at 2.21
        // and 1.43.
        EXPECT_EQ(groups[0].tax.to_string().toStdString(), c.at_7);
        EXPECT_EQ(groups[1].tax.to_string().toStdString(), c.at_19);
        EXPECT_EQ(invoice.parse_warnings.filter(QStringLiteral("ist nicht die Summe der MwSt. je Satz")).size(),
                  c.noted ? 1 : 0)
            << invoice.parse_warnings.join(u'\n').toStdString();
    }
}

// A line of intra-community supply whose row still names 19 %: the notes about the VAT speak of
// the 0 % the invoice states for it, and a VAT total the workbook gives for the taxed lines stays.
TEST_F(ExcelReaderTest, VatNotesFollowTheRatesTheCategorySets)
{
    const auto read = [this](std::optional<double> vat) {
        XlsxBuilder book(path("eu.xlsx"));
        book.sheet("Rechnung").text("B1", "R-1").date("B2", QDate(2025, 3, 1)).text("B3", "Kunde AG")
            .text("B5", "ATU12345678");
        if (vat) {
            book.number("B4", *vat);
        }
        for (int row = 10; row < 13; ++row) {
            book.text(("A" + std::to_string(row)).c_str(), "Montage").number(("B" + std::to_string(row)).c_str(), 2.5)
                .number(("C" + std::to_string(row)).c_str(), 19);
        }
        // The delivery line names 19 % but category K, so it is stated at 0 % and noted as
        // position 4.
        book.text("A13", "Lieferung nach Österreich").number("B13", 5).number("C13", 19).text("D13", "K");
        return ExcelReader(mapping(R"(
fields: {invoice_number: B1, invoice_date: B2, buyer_name: B3, vat_amount: B4, buyer_tax_id: B5}
line_items: {start_row: 10, columns: {description: A, line_total: B, vat_rate: C, vat_category: D}}
)"),
                           seller())
            .read(book.save());
    };
    // The note names the line by its position and says the 19 % from the workbook is not used.
    const QString k_rate = QStringLiteral("Position 4: Steuerkategorie K verlangt 0 % – der USt-Satz 19 % aus Excel wird "
                                          "nicht verwendet.");
    // 7.50 at 19 % is 1.425, rounded to 1.43, and the K line gives 0 % of 5.00, so the computed
    // VAT is 1.43.
    const Invoice computed = read(std::nullopt);
    EXPECT_EQ(reading_notes(computed),
              (QStringList{k_rate, QStringLiteral("USt-Betrag nicht in Excel gefunden – berechnet je Steuersatz: 19 % "
                                                  "von 7,50 € = 1,43 €; 0 % von 5,00 € = 0,00 €; zusammen 1,43 €.")}));
    // The workbook rounds each line's VAT (0.475 gives 0.48) and gives none for the delivery.
    const Invoice stated = read(1.44);
    // The stated 1.44 is within a cent of 1.43, so it is kept without a note, and the whole of it
    // goes to the 19 % group.
    EXPECT_EQ(reading_notes(stated), QStringList{k_rate});
    EXPECT_EQ(stated.vat_amount.to_string(), QStringLiteral("1.44"));
    EXPECT_EQ(vat_breakdown(stated).first().tax.to_string(), QStringLiteral("1.44"));
}
