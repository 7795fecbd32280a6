// The EN 16931 terms a business writes on some invoices, read from real workbooks: a deliver-to
// place, references, the VAT point date and currency, item and price details, several discounts
// per line, and attachments named in the mapping.

#include "excel_reader/excel_read_error.h"
#include "excel_reader/excel_reader.h"
#include "excel_reader/line_details.h"

#include "xlsx_builder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tabulon;
using tabulon::test::XlsxBuilder;
using ::testing::HasSubstr;

namespace {

// Seller details passed to every ExcelReader in this file; no test here asserts on them.
SellerConfig seller()
{
    SellerConfig config;
    config.name = QStringLiteral("Müller Werkstätten GmbH");
    config.city = QStringLiteral("Berlin");
    config.tax_id = QStringLiteral("DE123456789");
    return config;
}

// Builds the mapping from YAML text and reads the workbook in one expression, so each test states
// only the cells it maps; any exception from parsing or reading reaches the test unchanged.
Invoice read(const QString& workbook, const std::string& yaml)
{
    return ExcelReader(ExcelMapping::from_yaml(YAML::Load(yaml)), seller()).read(workbook);
}

}  // namespace

TEST(TermFields, DeliverToReferencesAndVatCurrencyFromTheirCells)
{
    QTemporaryDir dir;
    XlsxBuilder book(dir.filePath(QStringLiteral("lieferung.xlsx")));
    // B13 holds an impossible date as text ("31.02.2025"); nothing asserts on
    // preceding_invoice_date, so the test only shows that such a cell does not stop the read.
    book.sheet("Rechnung")
        .text("B1", "R-7")
        .text("B2", "Baustelle Nord")
        .text("B3", "Am Kai 4")
        .text("B4", "Halle 2")
        .text("B5", "20457")
        .text("B6", "Hamburg")
        .text("B7", "A-2025-118")
        .text("B8", "LS-4711")
        .text("B9", "R-7 / Kd 1234")
        .date("B10", QDate(2025, 3, 31))
        .text("B11", "GBP")
        .number("B12", 16.1)
        .text("B13", "31.02.2025");
    // Saved once and read twice: with the full mapping and with a mapping that names only the
    // invoice number.
    const QString workbook = book.save();
    const Invoice invoice = read(workbook, R"(
fields: {invoice_number: B1, deliver_to_name: B2, deliver_to_street: B3, deliver_to_address_line2: B4,
         deliver_to_postcode: B5, deliver_to_city: B6, sales_order_reference: B7, despatch_advice_reference: B8,
         remittance_information: B9, tax_point_date: B10, tax_currency: B11, vat_amount_tax_currency: B12,
         preceding_invoice_date: B13}
)");
    EXPECT_EQ(invoice.deliver_to.name, QStringLiteral("Baustelle Nord"));
    EXPECT_EQ(invoice.deliver_to.address_line2, QStringLiteral("Halle 2"));
    EXPECT_EQ(invoice.deliver_to.city, QStringLiteral("Hamburg"));
    // A deliver-to address without country is in Germany, like the buyer's.
    EXPECT_EQ(invoice.deliver_to.country, QStringLiteral("DE"));
    EXPECT_EQ(invoice.sales_order_reference, QStringLiteral("A-2025-118"));
    EXPECT_EQ(invoice.despatch_advice_reference, QStringLiteral("LS-4711"));
    EXPECT_EQ(invoice.payment_means.remittance_information, QStringLiteral("R-7 / Kd 1234"));
    EXPECT_EQ(invoice.tax_point_date, QDate(2025, 3, 31));
    EXPECT_EQ(invoice.tax_currency, QStringLiteral("GBP"));
    // The tax-currency total is optional, and the ASSERT stops the test before the dereference
    // below if B12 left it empty; 16.1 comes back as "16.1", not padded to two decimals.
    ASSERT_TRUE(invoice.tax_total_in_tax_currency);
    EXPECT_EQ(invoice.tax_total_in_tax_currency->to_string(), QStringLiteral("16.1"));
    // Without any of its fields there is no deliver-to place at all, not one in "DE".
    const Invoice plain = read(workbook, "fields: {invoice_number: B1}\n");
    EXPECT_TRUE(plain.deliver_to.country.isEmpty());
}

TEST(TermFields, LineDetailsSeveralDiscountsAndThePriceBase)
{
    QTemporaryDir dir;
    XlsxBuilder book(dir.filePath(QStringLiteral("artikel.xlsx")));
    // One item in row 2; F2 separates its attribute pairs with "; " and with a newline, and D2 =
    // 100 is the price base, so the 12.50 in C2 is per 100 pieces.
    book.sheet("Rechnung")
        .text("A2", "Schrauben M6")
        .number("B2", 500)
        .number("C2", 12.5)
        .number("D2", 100)
        .text("E2", "4006381333931")
        .text("F2", "Material: Edelstahl; Kopf: Torx\nLänge: 40 mm")
        .number("G2", 10)
        .number("H2", 62.5)
        .text("I2", "95")
        .number("J2", 5)
        .text("K2", "Mengenrabatt")
        .number("L2", 2)
        .text("M2", "FC")
        .text("N2", "CN")
        .number("O2", 14)
        .number("P2", 1.5);
    // Unsuffixed allowance and charge columns give the first allowance and the charge, "_2" a
    // second allowance; the asserts expect them in the order first allowance, charge, second
    // allowance.
    const Invoice invoice = read(book.save(), R"(
line_items:
  start_row: 2
  columns: {description: A, quantity: B, unit_price: C, base_quantity: D, standard_item_id: E, attributes: F,
            allowance_percent: G, allowance_base: H, allowance_reason_code: I, allowance_amount_2: J,
            allowance_reason_2: K, charge_percent: L, charge_reason_code: M, origin_country: N,
            gross_price: O, price_discount: P}
)");
    // The ASSERT keeps index 0 valid. O2 less P2 is 14 − 1.5 = 12.5, the same net price as C2, so
    // the expected total holds whichever of the two the reader uses.
    ASSERT_EQ(invoice.line_items.size(), 1);
    const LineItem& line = invoice.line_items[0];
    EXPECT_EQ(line.standard_item_id.id, QStringLiteral("4006381333931"));
    // Neither a cell nor the mapping gives this scheme; the reader supplies "0160" for the id in
    // E2.
    EXPECT_EQ(line.standard_item_id.scheme, QStringLiteral("0160"));
    // Both "; " and the newline split pairs, so "Länge: 40 mm" is the third attribute.
    ASSERT_EQ(line.attributes.size(), 3);
    EXPECT_EQ(line.attributes[2].name, QStringLiteral("Länge"));
    EXPECT_EQ(line.attributes[2].value, QStringLiteral("40 mm"));
    EXPECT_EQ(line.origin_country, QStringLiteral("CN"));
    EXPECT_EQ(line.base_quantity->normalized().to_string(), QStringLiteral("100"));
    ASSERT_EQ(line.allowances_charges.size(), 3);
    // 10 % of the base the cell gives, not of the line.
    EXPECT_FALSE(line.allowances_charges[0].is_charge);
    // 10 % of H2's 62.5 is 6.25.
    EXPECT_EQ(line.allowances_charges[0].amount.to_string(), QStringLiteral("6.25"));
    EXPECT_EQ(line.allowances_charges[0].reason_code, QStringLiteral("95"));
    // I2 gives only a reason code, so the text reason stays empty.
    EXPECT_TRUE(line.allowances_charges[0].reason.isEmpty());
    // A surcharge of 2 % of the line: 500 pieces at 12.50 per 100 are 62.50.
    EXPECT_TRUE(line.allowances_charges[1].is_charge);
    // 2 % of 62.50 is 1.25; M2's "FC" is this charge's reason code and is not asserted.
    EXPECT_EQ(line.allowances_charges[1].amount.to_string(), QStringLiteral("1.25"));
    EXPECT_FALSE(line.allowances_charges[2].is_charge);
    // J2's 5 is a fixed amount taken as it stands, with K2 as its text reason; the total below
    // depends on it being exactly 5.00.
    EXPECT_EQ(line.allowances_charges[2].reason, QStringLiteral("Mengenrabatt"));
    // 62.50 less 6.25 and 5.00, plus 1.25.
    EXPECT_EQ(line.line_total.to_string(), QStringLiteral("52.50"));
}

TEST(TermFields, AttributesWrittenInOneCell)
{
    struct Case {
        const char* text;
        QStringList expected;
    };
    // A single pair; pairs split by "; "; lines without a colon, with an empty name or with an
    // empty value, all of which are dropped; and a value that itself holds a colon, split only at
    // the first one.
    const Case cases[] = {
        {"Farbe: Blau", {QStringLiteral("Farbe=Blau")}},
        {"Farbe: Blau; Größe: XL", {QStringLiteral("Farbe=Blau"), QStringLiteral("Größe=XL")}},
        {"Farbe: Blau\nohne Doppelpunkt\n: ohne Name\nLeer:", {QStringLiteral("Farbe=Blau")}},
        {"Uhrzeit: 12:30", {QStringLiteral("Uhrzeit=12:30")}},
    };
    for (const Case& c : cases) {
        QStringList got;
        // Each attribute is flattened to "name=value", so a case compares as one QStringList and a
        // failure prints the input text.
        for (const ItemAttribute& attribute : parse_attributes(QString::fromUtf8(c.text))) {
            got << attribute.name + u'=' + attribute.value;
        }
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

TEST(TermFields, AttachmentsNamedInTheMapping)
{
    QTemporaryDir dir;
    // The workbook and the mapping file both live in dir, so the relative "anlagen/..." paths in
    // the mapping reach these files from either one.
    QDir(dir.path()).mkpath(QStringLiteral("anlagen"));
    // resize fills the file with zero bytes, so no file here has real PDF or program content; the
    // accepted PDF's MIME type can only come from its name.
    const auto write = [&dir](const QString& name, qint64 size) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
    };
    write(QStringLiteral("anlagen/stundenzettel.pdf"), 1200);
    write(QStringLiteral("anlagen/programm.exe"), 10);
    // One byte over MOST_ATTACHMENT_BYTES, so the file must be refused; the expected message names
    // 10 MB.
    write(QStringLiteral("anlagen/riesig.pdf"), MOST_ATTACHMENT_BYTES + 1);
    XlsxBuilder book(dir.filePath(QStringLiteral("rechnung.xlsx")));
    book.sheet("Rechnung").text("B1", "R-9");
    const QString workbook = book.save();
    // Truncate drops the previous call's entries, so each read sees only the attachments passed
    // in; the mapping is loaded from the file with ExcelMapping::load, not from YAML text like
    // read() above.
    const auto read_with = [&](const QString& attachments) {
        const QString mapping_path = dir.filePath(QStringLiteral("excel_mapping.yaml"));
        QFile mapping(mapping_path);
        EXPECT_TRUE(mapping.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mapping.write(("fields: {invoice_number: B1}\nattachments:\n" + attachments).toUtf8());
        mapping.close();
        return ExcelReader(ExcelMapping::load(mapping_path), seller()).read(workbook);
    };

    const Invoice invoice = read_with(QStringLiteral("  - {file: anlagen/stundenzettel.pdf, description: Stundenzettel März}\n"
                                                     "  - {id: LS-4711, uri: 'https://example.com/ls/4711'}\n"));
    // The file entry's id is its name without the directory. The second entry has only an id and a
    // URI and is kept with empty content.
    ASSERT_EQ(invoice.supporting_documents.size(), 2);
    EXPECT_EQ(invoice.supporting_documents[0].id, QStringLiteral("stundenzettel.pdf"));
    EXPECT_EQ(invoice.supporting_documents[0].mime_code, QStringLiteral("application/pdf"));
    EXPECT_EQ(invoice.supporting_documents[0].content.size(), 1200);
    EXPECT_TRUE(invoice.supporting_documents[1].content.isEmpty());

    // Each refused entry must make the read throw ExcelReadError whose message contains the
    // phrase; a read that returns counts as a failure, so a missing file is refused, not skipped.
    const struct {
        const char* entry;
        const char* message;
    } refused[] = {
        {"  - {file: anlagen/programm.exe}\n", "kein erlaubter Dateityp"},
        {"  - {file: anlagen/riesig.pdf}\n", "höchstens 10 MB"},
        {"  - {file: anlagen/fehlt.pdf}\n", "lässt sich nicht lesen"},
    };
    for (const auto& c : refused) {
        try {
            read_with(QString::fromUtf8(c.entry));
            ADD_FAILURE() << c.entry;
        } catch (const ExcelReadError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}
