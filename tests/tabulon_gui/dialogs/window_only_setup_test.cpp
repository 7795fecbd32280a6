// A company set up through the dialogs alone, as a bookkeeper does it on a fresh machine: the
// seller in the settings, a two-rate workbook mapped in the basic form, one conversion.

#include "dialog_harness.h"
#include "xlsx_builder.h"

#include "tabulon_gui/mapping_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gmock/gmock.h>

using namespace tabulon;
using namespace tabulon::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Labels beside their values, the buyer's name in merged cells, a "USt %" column, totals as
// formulas: one line at 7 %, two at 19 %.
QString write_bookkeeper_workbook(const QString& path)
{
    XlsxBuilder book(path);
    book.sheet("Rechnung")
        .text("A2", "Rechnung Nr.:").text("B2", "GL-2025-031")
        .text("A3", "Datum:").date("B3", QDate(2025, 11, 10))
        .text("A4", "Zahlbar bis:").date("B4", QDate(2025, 11, 24))
        .text("A6", "Kunde:").merge("B6:D6", "Gasthaus Lindenhof GmbH")
        .text("B7", "Am Markt 3")
        .text("B8", "04109 Leipzig")
        .text("A19", "Pos").text("B19", "Leistung").text("C19", "Menge").text("D19", "Einheit")
        .text("E19", "Einzelpreis").text("F19", "Gesamt").text("G19", "USt %");
    book.number("A20", 1).text("B20", "Pflanzen (Stauden)").number("C20", 10).text("D20", "Stk").number("E20", 8)
        .formula_number("F20", "=C20*E20", 80).number("G20", 7);
    book.number("A21", 2).text("B21", "Rasen mähen").number("C21", 3).text("D21", "Std").number("E21", 45)
        .formula_number("F21", "=C21*E21", 135).number("G21", 19);
    book.number("A22", 3).text("B22", "Heckenschnitt").number("C22", 2).text("D22", "Std").number("E22", 50)
        .formula_number("F22", "=C22*E22", 100).number("G22", 19);
    book.text("E29", "Netto").formula_number("F29", "=SUM(F20:F22)", 315)
        .text("E30", "USt").formula_number("F30", "=ROUND(F20*0.07+(F21+F22)*0.19,2)", 50.25)
        .text("E31", "Gesamt").formula_number("F31", "=F29+F30", 365.25);
    return book.save();
}

class WindowOnlySetup : public DialogHarness
{
};

}  // namespace

TEST_F(WindowOnlySetup, SellerAndTwoRateMappingEnteredInTheDialogsGiveAValidInvoice)
{
    add_company(QStringLiteral("garten"), "seller:\n  name: ''\n");
    open_app();

    SettingsDialog* settings = open_settings();
    ASSERT_NE(settings, nullptr);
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
    type(settings, "output.directory", temp(QStringLiteral("aus")));

    click(settings, QStringLiteral("Mapping konfigurieren …"));
    auto* mapping = settings->findChild<MappingDialog*>();
    ASSERT_NE(mapping, nullptr);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings->findChild<MappingDialog*>() == nullptr; }));
    click(settings, QStringLiteral("Speichern"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings_dialog() == nullptr; }));

    window().findChild<QLineEdit*>(QStringLiteral("excel_field"))
        ->setText(write_bookkeeper_workbook(temp(QStringLiteral("Rechnung GL-2025-031.xlsx"))));
    window().findChild<QCheckBox*>(QStringLiteral("xrechnung_box"))->setChecked(true);
    const std::size_t before = boxes.shown.size();
    QTest::mouseClick(window().findChild<QPushButton*>(QStringLiteral("create_button")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() > before; }, 60000));

    const auto& result = boxes.shown.back();
    EXPECT_EQ(result.title, QStringLiteral("Erfolg")) << result.text.toStdString();
    EXPECT_THAT(result.text.toStdString(), Not(HasSubstr("Fehler")));
    const QDir out(temp(QStringLiteral("aus")));
    const QStringList pdfs = out.entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(out.entryList({QStringLiteral("*.xml")}).size(), 1);
    EXPECT_EQ(QDir(out.filePath(QStringLiteral("Archiv"))).entryList(QDir::Files).size(), 2);

    // The page shows each line's rate and the net amount and VAT of each rate.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) {
        GTEST_SKIP() << "poppler-utils (pdftotext) not installed";
    }
    QProcess text;
    text.start(pdftotext, {QStringLiteral("-layout"), out.filePath(pdfs[0]), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const std::string page = QString::fromUtf8(text.readAllStandardOutput()).simplified().toStdString();
    EXPECT_THAT(page, HasSubstr("USt %"));
    EXPECT_THAT(page, HasSubstr("Netto 7 %: 80,00 EUR"));
    EXPECT_THAT(page, HasSubstr("MwSt. 7 %: 5,60 EUR"));
    EXPECT_THAT(page, HasSubstr("Netto 19 %: 235,00 EUR"));
    EXPECT_THAT(page, HasSubstr("MwSt. 19 %: 44,65 EUR"));
}
