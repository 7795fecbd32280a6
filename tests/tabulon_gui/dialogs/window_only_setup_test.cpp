// A company set up through the dialogs alone, as a bookkeeper does it on a fresh machine: the
// seller in the settings, a two-rate workbook mapped in the basic form, one conversion.

#include "dialog_harness.h"
#include "two_rate_workbook.h"

#include "tabulon_gui/mapping_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gmock/gmock.h>

using namespace tabulon;
using namespace tabulon::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Adds nothing to DialogHarness, so these tests use its helpers for companies, dialogs, typing,
// clicking and message boxes under their own suite name.
class WindowOnlySetup : public DialogHarness
{
};

}  // namespace

TEST_F(WindowOnlySetup, SellerAndTwoRateMappingEnteredInTheDialogsGiveAValidInvoice)
{
    // The config holds only an empty seller name, so everything else must come from the dialogs.
    add_company(QStringLiteral("garten"), "seller:\n  name: ''\n");
    open_app();
    // A company without seller data: the window first asks for the set-up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 10000));
    EXPECT_EQ(boxes.shown.front().title, QStringLiteral("Ersteinrichtung erforderlich"));

    SettingsDialog* settings = open_settings();
    ASSERT_NE(settings, nullptr);
    // Each pair names a widget by its object name and gives the text that type enters there.
    const std::pair<const char*, const char*> seller[] = {
        {"seller.name", "Grünwerk Gartenbau GmbH"}, {"seller.street", "Feldweg 4"},
        {"seller.postcode", "04229"},               {"seller.city", "Leipzig"},
        {"seller.tax_id", "DE123456789"},           {"seller.contact_name", "Jana Grün"},
        {"seller.contact_phone", "0341 555 0101"},  {"seller.contact_email", "rechnung@gruenwerk.example"},
        {"seller.iban", "DE89 3704 0044 0532 0130 00"},
    };
    for (const auto& [name, value] : seller) {
        type(settings, name, QString::fromUtf8(value));
    }
    // The output folder lies under the temporary directory, so the files counted below come only
    // from this conversion.
    type(settings, "output.directory", temp(QStringLiteral("aus")));
    // The page with the rate columns and the totals per rate is the own layout's.
    auto* page_source = settings->findChild<QComboBox*>(QStringLiteral("pdf.page_source"));
    ASSERT_NE(page_source, nullptr);
    // The entry is picked by its visible label. If findText finds no match it returns -1, and
    // setCurrentIndex(-1) leaves the combo box with no choice at all.
    page_source->setCurrentIndex(page_source->findText(QStringLiteral("eigenes Layout")));

    click(settings, QStringLiteral("Mapping konfigurieren …"));
    auto* mapping = settings->findChild<MappingDialog*>();
    ASSERT_NE(mapping, nullptr);
    // Maps the header fields to column B rows 2 to 8 and the totals to F29 to F31. The item lines
    // start at row 20 in columns A to G, with the rate in G.
    const std::pair<const char*, const char*> cells[] = {
        {"sheet", "Rechnung"},          {"fields.invoice_number", "B2"}, {"fields.invoice_date", "B3"},
        {"fields.due_date", "B4"},      {"fields.buyer_name", "B6"},     {"fields.buyer_street", "B7"},
        {"fields.buyer_postcode_city", "B8"}, {"fields.net_total", "F29"}, {"fields.vat_amount", "F30"},
        {"fields.gross_total", "F31"},  {"start_row", "20"},             {"columns.position", "A"},
        {"columns.description", "B"},   {"columns.quantity", "C"},       {"columns.unit", "D"},
        {"columns.unit_price", "E"},    {"columns.line_total", "F"},     {"columns.vat_rate", "G"},
    };
    for (const auto& [name, value] : cells) {
        type(mapping, name, QString::fromUtf8(value));
    }
    click(mapping, QStringLiteral("Speichern"));
    // Waiting until the mapping dialog is gone before saving the settings keeps the two saves in
    // this order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings->findChild<MappingDialog*>() == nullptr; }));
    click(settings, QStringLiteral("Speichern"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings_dialog() == nullptr; }));

    // write_garden_workbook writes the workbook and returns its path, which goes straight into the
    // window's workbook field.
    window().findChild<QLineEdit*>(QStringLiteral("excel_field"))
        ->setText(write_garden_workbook(temp(QStringLiteral("Rechnung GL-2025-031.xlsx"))));
    // With this box checked, the conversion also writes the XML file counted below.
    window().findChild<QCheckBox*>(QStringLiteral("xrechnung_box"))->setChecked(true);
    // Counting the boxes first lets the wait below react only to the box the conversion shows,
    // allowing up to a minute.
    const std::size_t before = boxes.shown.size();
    QTest::mouseClick(window().findChild<QPushButton*>(QStringLiteral("create_button")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() > before; }, 60000));

    const auto& result = boxes.shown.back();
    EXPECT_EQ(result.title, QStringLiteral("Erfolg")) << result.text.toStdString();
    // A success title alone is not enough, because its text must carry no error either.
    EXPECT_THAT(result.text.toStdString(), Not(HasSubstr("Fehler")));
    const QDir out(temp(QStringLiteral("aus")));
    const QStringList pdfs = out.entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(out.entryList({QStringLiteral("*.xml")}).size(), 1);
    EXPECT_EQ(QDir(out.filePath(QStringLiteral("Archiv"))).entryList(QDir::Files).size(), 2);

    // The page shows each line's rate and the net amount and VAT of each rate.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The skip comes after the file checks, so a machine without pdftotext still tests the output
    // files.
    if (pdftotext.isEmpty()) {
        GTEST_SKIP() << "poppler-utils (pdftotext) not installed";
    }
    QProcess text;
    text.start(pdftotext, {QStringLiteral("-layout"), out.filePath(pdfs[0]), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    // simplified collapses the runs of spaces that -layout puts between columns, so the checks do
    // not depend on column widths.
    const std::string page = QString::fromUtf8(text.readAllStandardOutput()).simplified().toStdString();
    EXPECT_THAT(page, HasSubstr("USt %"));
    // The amounts agree: 7 % of 80,00 is 5,60 and 19 % of 235,00 is 44,65.
    EXPECT_THAT(page, HasSubstr("Netto 7 %: 80,00 EUR"));
    EXPECT_THAT(page, HasSubstr("MwSt. 7 %: 5,60 EUR"));
    EXPECT_THAT(page, HasSubstr("Netto 19 %: 235,00 EUR"));
    EXPECT_THAT(page, HasSubstr("MwSt. 19 %: 44,65 EUR"));
}

// A new company whose workbook is chosen in the window: opening the mapping offers a proposal at
// once, and the proposal, saved unchanged, converts the workbook to a valid invoice.
TEST_F(WindowOnlySetup, AMappingProposedForANewCompanyConvertsItsWorkbook)
{
    // The config already holds full seller data and an output folder, so no set-up message
    // appears. The postcode is quoted so it stays text with its leading zero.
    const QByteArray config = "seller:\n  name: Grünwerk Gartenbau GmbH\n  street: Feldweg 4\n  postcode: '04229'\n"
                              "  city: Leipzig\n  tax_id: DE123456789\n  contact_name: Jana Grün\n"
                              "  contact_phone: 0341 555 0101\n  contact_email: rechnung@gruenwerk.example\n"
                              "  iban: DE89370400440532013000\noutput:\n  directory: " +
                              temp(QStringLiteral("aus")).toUtf8() + "\n";
    add_company(QStringLiteral("garten"), config);
    open_app();
    // The workbook is chosen before the settings open, so the mapping dialog has a workbook to
    // build a proposal from.
    window().findChild<QLineEdit*>(QStringLiteral("excel_field"))
        ->setText(write_garden_workbook(temp(QStringLiteral("Rechnung GL-2025-031.xlsx"))));

    SettingsDialog* settings = open_settings();
    ASSERT_NE(settings, nullptr);
    const std::size_t before = boxes.shown.size();
    // Queues a yes for the next question box, which is the offer to propose a mapping.
    boxes.answers.push_back(true);
    click(settings, QStringLiteral("Mapping konfigurieren …"));
    auto* mapping = settings->findChild<MappingDialog*>();
    ASSERT_NE(mapping, nullptr);
    // The first box after the count must be that question, shown as the mapping dialog opens.
    ASSERT_GT(boxes.shown.size(), before);
    EXPECT_EQ(boxes.shown[before].title, QStringLiteral("Mapping vorschlagen?"));
    // The proposal matches the cells typed by hand in the test above.
    EXPECT_EQ(field(mapping, "fields.invoice_number")->text(), QStringLiteral("B2"));
    EXPECT_EQ(field(mapping, "columns.vat_rate")->text(), QStringLiteral("G"));

    click(mapping, QStringLiteral("Speichern"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings->findChild<MappingDialog*>() == nullptr; }));
    click(settings, QStringLiteral("Speichern"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings_dialog() == nullptr; }));

    const std::size_t converted = boxes.shown.size();
    // No XRechnung box is checked here, so only the success title is required.
    QTest::mouseClick(window().findChild<QPushButton*>(QStringLiteral("create_button")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() > converted; }, 60000));
    EXPECT_EQ(boxes.shown.back().title, QStringLiteral("Erfolg")) << boxes.shown.back().text.toStdString();
}
