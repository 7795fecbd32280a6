/*
 * Tests that the mapping preview, which reads a workbook off the calling thread, shows the same
 * invoice values, warnings and refusals as a full pipeline conversion of the same workbook and
 * mapping. The fixture's preview helper starts a MappingPreview, checks that it has not finished
 * synchronously, and pumps the event loop until its finished signal arrives. run writes the
 * mapping file and runs TabulonPipeline; convert also reads back the produced XML. Each test
 * builds a workbook in the company folder, previews it, converts it, and compares fields through
 * XPath queries on the XML.
 */
#include "tabulon_gui/mapping_preview.h"
#include "tabulon_gui/preview_lines_model.h"
#include "tabulon_gui/preview_rows.h"

#include "company_files.h"
#include "two_rate_workbook.h"
#include "xlsx_builder.h"
#include "xml_query.h"

#include "pipeline/tabulon_pipeline.h"
#include "tabulon_gui/conversion_refusal.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace tabulon;
using namespace tabulon::test;

namespace {

// The preview and a real conversion of the same workbook with the same mapping.
class PreviewAgainstPipeline : public ::testing::Test
{
protected:
    // Each test gets a company config on disk: preview loads the seller from it, and run passes
    // its path to the pipeline.
    void SetUp() override { company.write_config(QStringLiteral("RE_{invoice_number}"), QStringLiteral("[xrechnung_xml]")); }

    PreviewOutcome preview(const QString& mapping, const QString& workbook)
    {
        MappingPreview reader;
        std::optional<PreviewOutcome> outcome;
        // The lambda captures outcome by reference, which is fine because reader is destroyed in
        // the same scope and takes the connection with it.
        QObject::connect(&reader, &MappingPreview::finished, [&](const PreviewOutcome& result) { outcome = result; });
        // One parsed YAML node feeds both the form values and the raw mapping, so the preview sees
        // exactly what run writes to disk.
        const YAML::Node loaded = YAML::Load(mapping.toStdString());
        reader.start(MappingValues::from_mapping(loaded), loaded, CompanyConfig::load(company.config_path()).seller,
                     workbook);
        EXPECT_TRUE(reader.running());
        // If start emitted finished synchronously, outcome would already be set here, so this is
        // what proves the read is asynchronous.
        EXPECT_FALSE(outcome) << "the read must not run on the calling thread";
        // qWaitFor keeps the event loop running so a queued finished signal can be delivered; the
        // timeout is 60 000 ms.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
        EXPECT_FALSE(reader.running());
        // value_or keeps the helper from throwing bad_optional_access when the wait times out.
        return outcome.value_or(PreviewOutcome());
    }

    PipelineResult run(const QString& mapping, const QString& workbook)
    {
        // The pipeline only reads the mapping from its file, so it is written first and replaces
        // whatever an earlier call left there.
        company.write_mapping(mapping);
        return TabulonPipeline(company.config_path(), company.mapping_path()).process(workbook);
    }

    QByteArray convert(const QString& mapping, const QString& workbook)
    {
        const PipelineResult result = run(mapping, workbook);
        EXPECT_TRUE(result.success) << result.error_text().toStdString();
        // Without an xml_path the file name is empty, the open fails as a recorded expectation,
        // and readAll returns an empty array.
        QFile xml(result.xml_path.value_or(QString()));
        EXPECT_TRUE(xml.open(QIODevice::ReadOnly));
        return xml.readAll();
    }

    CompanyFiles company;
};

// Amounts are compared as Decimal values rather than as text, since the invoice holds Decimals and
// the XML holds strings.
Decimal amount(const QString& text)
{
    return Decimal::from_string(text);
}

// Header fields are reachable only through defined names, and the lines only through the table
// "Positionen"; D10 carries the cached result 360 = 3 × 120.
QString named_range_workbook(const QString& path)
{
    XlsxBuilder book(path);
    book.sheet("Rechnung")
        .text("B1", "NR-77")
        .date("B2", QDate(2025, 6, 2))
        .text("B3", "Kunde per Name GmbH")
        .text("A9", "Beschreibung")
        .text("B9", "Menge")
        .text("C9", "Preis")
        .text("D9", "Gesamt")
        .text("A10", "Beratung")
        .number("B10", 3)
        .number("C10", 120)
        .formula_number("D10", "=B10*C10", 360)
        .table("A9:D10", "Positionen", {"Beschreibung", "Menge", "Preis", "Gesamt"})
        .name("RechnungsNr", "=Rechnung!$B$1")
        .name("RechnungsDatum", "=Rechnung!$B$2")
        .name("KundeName", "=Rechnung!$B$3");
    return book.save();
}

// Labels sit in column A and values in column B, with no item rows; the date is German-formatted
// text and 200 + 38 = 238.
QString keyword_workbook(const QString& path)
{
    XlsxBuilder book(path);
    book.sheet("Rechnung")
        .text("A1", "Rechnungsnummer:")
        .text("B1", "KW-5")
        .text("A2", "Rechnungsdatum")
        .text("B2", "03.02.2025")
        .text("A3", "Kunde:")
        .text("B3", "Stichwort KG")
        .text("A5", "Nettobetrag")
        .number("B5", 200)
        .text("A6", "Mehrwertsteuer")
        .number("B6", 38)
        .text("A7", "Gesamtbetrag")
        .number("B7", 238);
    return book.save();
}

}  // namespace

TEST_F(PreviewAgainstPipeline, EachModeShowsWhatTheConversionWrites)
{
    struct Case {
        const char* mode;
        QString mapping;
        QString workbook;
    };
    // One case per reading mode, each pairing a mapping with a workbook written to match it.
    const Case cases[] = {
        {"fixed_cells", fixed_cell_mapping(),
         [&] {
             write_invoice_workbook(company.path("fest.xlsx"));
             return company.path("fest.xlsx");
         }()},
        {"named_ranges",
         QStringLiteral("mode: named_ranges\nnamed_ranges:\n  invoice_number: RechnungsNr\n  invoice_date: RechnungsDatum\n"
                        "  buyer_name: KundeName\nline_items_table: Positionen\nline_items:\n  columns:\n"
                        "    description: A\n    quantity: B\n    unit_price: C\n    line_total: D\n"),
         named_range_workbook(company.path("namen.xlsx"))},
        {"keyword_scan", QStringLiteral("mode: keyword_scan\n"), keyword_workbook(company.path("stichwort.xlsx"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const PreviewOutcome shown = preview(c.mapping, c.workbook);
        // A missing invoice stops this case, and the preview's error text is printed in the
        // failure message.
        ASSERT_TRUE(shown.invoice) << shown.error.toStdString();
        const Invoice& invoice = *shown.invoice;
        // The date must be present because it is dereferenced for the ISO comparison below.
        ASSERT_TRUE(invoice.invoice_date);
        // The conversion runs separately on the same files after the preview, so both read the
        // workbook independently.
        const XmlQuery xml(convert(c.mapping, c.workbook));

        EXPECT_EQ(invoice.invoice_number, xml.text("/inv:Invoice/cbc:ID"));
        EXPECT_EQ(invoice.invoice_date->toString(Qt::ISODate), xml.text("/inv:Invoice/cbc:IssueDate"));
        EXPECT_EQ(invoice.buyer.name,
                  xml.text("//cac:AccountingCustomerParty/cac:Party/cac:PartyLegalEntity/cbc:RegistrationName"));
        const QStringList line_totals = xml.texts("//cac:InvoiceLine/cbc:LineExtensionAmount");
        // With no item rows, for example the keyword workbook, the XML is expected to hold exactly
        // one line carrying the net total.
        if (invoice.line_items.isEmpty()) {
            // Without lines the e-invoice carries one line over the net amount, as the preview says.
            ASSERT_EQ(line_totals.size(), 1);
            EXPECT_EQ(invoice.net_total, amount(line_totals[0]));
        } else {
            // Otherwise lines match one to one and in order.
            ASSERT_EQ(invoice.line_items.size(), line_totals.size());
            for (qsizetype i = 0; i < line_totals.size(); ++i) {
                EXPECT_EQ(invoice.line_items[i].line_total, amount(line_totals[i]));
            }
        }
        EXPECT_EQ(invoice.net_total, amount(xml.text("//cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount")));
        EXPECT_EQ(invoice.vat_amount, amount(xml.text("/inv:Invoice/cac:TaxTotal/cbc:TaxAmount")));
        EXPECT_EQ(invoice.gross_total, amount(xml.text("//cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount")));
        EXPECT_EQ(invoice.vat_category, xml.text("//cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:ID"));
    }
}

// A file with an .xlsx name but plain text content.
TEST_F(PreviewAgainstPipeline, ABrokenWorkbookIsReportedInGermanAndNothingIsWritten)
{
    QFile fake(company.path("kaputt.xlsx"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("Dies ist keine Excel-Datei.");
    fake.close();

    const PreviewOutcome shown = preview(fixed_cell_mapping(), fake.fileName());
    EXPECT_FALSE(shown.invoice);
    EXPECT_TRUE(shown.error.contains(QStringLiteral("kaputt.xlsx"))) << shown.error.toStdString();
    // A failed preview must not create the output or archive directories that a conversion would
    // write into.
    EXPECT_FALSE(QFileInfo::exists(company.output_dir()));
    EXPECT_FALSE(QFileInfo::exists(company.archive_dir()));
}

TEST_F(PreviewAgainstPipeline, TenThousandLinesReachTheLinesModel)
{
    const QString path = company.path("gross.xlsx");
    {
        // libxlsxwriter is used directly here; its rows and columns are zero-based, so row 9 is
        // sheet row 10.
        lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Rechnung");
        // Zero-based row 0, column 1 is cell B1.
        worksheet_write_string(sheet, 0, 1, "G-1", nullptr);
        // Rows 9 through 10008 give 10 000 lines; column A holds row − 8, i.e. positions 1 to 10
        // 000.
        for (lxw_row_t row = 9; row < 10009; ++row) {
            worksheet_write_number(sheet, row, 0, row - 8, nullptr);
            worksheet_write_string(sheet, row, 1, "Schraube", nullptr);
            worksheet_write_number(sheet, row, 2, 2, nullptr);
            worksheet_write_number(sheet, row, 4, 0.5, nullptr);
            worksheet_write_number(sheet, row, 5, 1, nullptr);
        }
        // workbook_close writes the file and frees the workbook, so it must succeed before the
        // preview reads the path.
        ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
    }
    const PreviewOutcome shown = preview(fixed_cell_mapping(), path);
    ASSERT_TRUE(shown.invoice) << shown.error.toStdString();
    ASSERT_EQ(shown.invoice->line_items.size(), 10000);

    PreviewLinesModel model;
    // With Fatal mode the tester aborts on any model-contract violation, including during the
    // resets and inserts set_lines triggers.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_lines(shown.invoice->line_items);
    EXPECT_EQ(model.rowCount(), 10000);
    // The last row, index 9999, came from sheet row 10008, so its position is 10008 − 8 = 10000.
    EXPECT_EQ(model.data(model.index(9999, 0)).toInt(), 10000);
    // The model's column order differs from the sheet's: the description is model column 3.
    EXPECT_EQ(model.data(model.index(9999, 3)).toString(), QStringLiteral("Schraube"));
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Gesamtpreis"));
}

// Worked example: Brot 10 × 5 = 50 at 7 % and Kaffee 2 × 25 = 50 at 19 %; a 10 % discount leaves
// 45 per rate, VAT 3.15 and 8.55, net 90, gross 101.70, and the prepaid 20 leaves 81.70 to pay.
TEST_F(PreviewAgainstPipeline, TwoRatesADiscountAndADownPaymentShowAsTheEInvoiceStatesThem)
{
    XlsxBuilder book(company.path("baeckerei.xlsx"));
    book.sheet("Rechnung")
        .text("B1", "B-12")
        .date("B2", QDate(2025, 7, 1))
        .text("B3", "Café Sommer")
        .number("H1", 10)
        .text("H2", "Treuerabatt")
        .number("H3", 20)
        .number("A10", 1).text("B10", "Brot").number("C10", 10).text("D10", "Stk").number("E10", 5).number("F10", 50)
        .number("G10", 7)
        .number("A11", 2).text("B11", "Kaffee").number("C11", 2).text("D11", "kg").number("E11", 25).number("F11", 50)
        .number("G11", 19);
    const QString workbook = book.save();
    const QString mapping = QStringLiteral(R"(mode: fixed_cells
sheet: Rechnung
fields:
  invoice_number: B1
  invoice_date: B2
  buyer_name: B3
  allowance_percent: H1
  allowance_reason: H2
  prepaid_amount: H3
line_items:
  start_row: 10
  columns: {position: A, description: B, quantity: C, unit: D, unit_price: E, line_total: F, vat_rate: G}
)");
    const PreviewOutcome shown = preview(mapping, workbook);
    ASSERT_TRUE(shown.invoice) << shown.error.toStdString();
    // preview_rows turns the invoice and form values into labelled rows; values_of collects in row
    // order the values whose label starts with a prefix.
    const QList<PreviewRow> rows = preview_rows(*shown.invoice, MappingValues::from_mapping(YAML::Load(mapping.toStdString())));
    const XmlQuery xml(convert(mapping, workbook));

    const auto values_of = [&](const QString& label_start) {
        QStringList values;
        for (const PreviewRow& row : rows)
            if (row.label.startsWith(label_start))
                values << row.value;
        return values;
    };
    // "3.15 auf 45.00": the VAT of each rate on its basis, in the order of the XML's breakdown.
    const QStringList per_rate = values_of(QStringLiteral("MwSt. "));
    const QStringList taxes = xml.texts("//cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount");
    const QStringList bases = xml.texts("//cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount");
    ASSERT_EQ(per_rate.size(), 2);
    ASSERT_EQ(taxes.size(), 2);
    // Splits a value such as "3.15 auf 45.00" into the tax and the basis it was computed on.
    static const QRegularExpression tax_on_basis(QStringLiteral("^(\\S+) auf (\\S+)$"));
    for (qsizetype i = 0; i < per_rate.size(); ++i) {
        const QRegularExpressionMatch match = tax_on_basis.match(per_rate[i]);
        ASSERT_TRUE(match.hasMatch()) << per_rate[i].toStdString();
        // Comparison is by index, so the preview rows must list the rates in the same order as the
        // XML subtotals.
        EXPECT_EQ(amount(match.captured(1)), amount(taxes[i]));
        EXPECT_EQ(amount(match.captured(2)), amount(bases[i]));
    }
    // Exactly one row per rate label, so neither rate is duplicated or merged.
    EXPECT_EQ(values_of(QStringLiteral("MwSt. 7 % (S)")).size(), 1);
    EXPECT_EQ(values_of(QStringLiteral("MwSt. 19 % (S)")).size(), 1);

    // The discount, split over the two rates as the XML carries it.
    const QStringList discounts = values_of(QStringLiteral("Rabatt"));
    // ChargeIndicator 'false' selects allowances only, leaving out any charges.
    const QStringList xml_discounts = xml.texts("/inv:Invoice/cac:AllowanceCharge[cbc:ChargeIndicator='false']/cbc:Amount");
    ASSERT_EQ(discounts.size(), xml_discounts.size());
    ASSERT_EQ(discounts.size(), 2);
    for (qsizetype i = 0; i < discounts.size(); ++i) {
        // The first space-separated word of each discount row is its amount; the rest carries the
        // reason.
        EXPECT_EQ(amount(discounts[i].section(QLatin1Char(' '), 0, 0)), amount(xml_discounts[i]));
        EXPECT_TRUE(discounts[i].contains(QStringLiteral("Treuerabatt"))) << discounts[i].toStdString();
    }
    // value(0) yields an empty string when a label is missing, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(amount(values_of(QStringLiteral("Netto nach Rabatten")).value(0)),
              amount(xml.text("//cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount")));
    EXPECT_EQ(amount(values_of(QStringLiteral("Bereits gezahlt")).value(0)),
              amount(xml.text("//cac:LegalMonetaryTotal/cbc:PrepaidAmount")));
    EXPECT_EQ(amount(values_of(QStringLiteral("Zahlbetrag")).value(0)),
              amount(xml.text("//cac:LegalMonetaryTotal/cbc:PayableAmount")));
    // Pins the payable amount to the hand-computed 81.70 as well, so both sides cannot drift
    // together unnoticed.
    EXPECT_EQ(amount(values_of(QStringLiteral("Zahlbetrag")).value(0)), amount(QStringLiteral("81.70")));
    EXPECT_EQ(values_of(QStringLiteral("Rechnungsart")), QStringList{QStringLiteral("380 – Rechnung")});
    EXPECT_EQ(xml.text("/inv:Invoice/cbc:InvoiceTypeCode"), QStringLiteral("380"));
}

// The preview and the run of a two-rate workbook whose VAT total is not the sum of its rates give
// the same note, which says where to look.
TEST_F(PreviewAgainstPipeline, AVatTotalThatIsNotTheSumOfTheRatesIsNotedAlikeInPreviewAndRun)
{
    // The workbook's VAT total in F30 is 45.60, while its per-rate taxes add up to 3.50 + 41.80 =
    // 45.30.
    const QString workbook = write_two_rate_workbook(company.path("zwei_saetze.xlsx"), true);
    const QString note = QStringLiteral("MwSt.-Betrag 45,60 € in Zelle F30 (Mapping › MwSt.-Betrag) ist nicht die Summe der "
                                        "MwSt. je Satz (7 %: 3,50 €, 19 %: 41,80 € = 45,30 €) – Zelle oder Spalte "
                                        "„MwSt.-Satz % je Position“ prüfen");
    const PreviewOutcome shown = preview(two_rate_mapping(), workbook);
    ASSERT_TRUE(shown.invoice) << shown.error.toStdString();
    // The note must match word for word, in the preview's parse warnings and in the pipeline's
    // warnings alike.
    EXPECT_TRUE(shown.invoice->parse_warnings.contains(note)) << shown.invoice->parse_warnings.join('\n').toStdString();
    const PipelineResult result = run(two_rate_mapping(), workbook);
    EXPECT_TRUE(result.warnings.contains(note)) << result.warnings.join('\n').toStdString();
}

// The preview refuses, with the same words, what a conversion or "Speichern" refuses, and reports
// the refusal at once instead of starting a read.
TEST_F(PreviewAgainstPipeline, RefusesWhatAConversionOrTheSaveRefuses)
{
    // rechnung.xlsx is a valid workbook for the cases that should pass the file checks.
    write_invoice_workbook(company.path("rechnung.xlsx"));
    QFile csv(company.path("export.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("Rechnungsnummer;Datum\n");
    csv.close();
    const YAML::Node loaded = YAML::Load(fixed_cell_mapping().toStdString());
    const MappingValues form = MappingValues::from_mapping(loaded);
    MappingValues bad_row = form;
    // A non-numeric first data row makes the form one that cannot be saved.
    bad_row.start_row = QStringLiteral("zwölf");
    // ConversionRefusal::check receives the mapping path, so the mapping file is written before
    // the expected texts are built.
    company.write_mapping(fixed_cell_mapping());

    const struct {
        const char* name;
        QString workbook;
        MappingValues form;
        QString refusal;
    } cases[] = {
        {"no workbook", QStringLiteral("  "), form,
         ConversionRefusal::check(QString(), company.mapping_path())->text},
        {"missing workbook", company.path("fehlt.xlsx"), form,
         ConversionRefusal::check(company.path("fehlt.xlsx"), company.mapping_path())->text},
        {"no workbook by its name", csv.fileName(), form,
         ConversionRefusal::check(csv.fileName(), company.mapping_path())->text},
        {"a form that cannot be saved", company.path("rechnung.xlsx"), bad_row, bad_row.input_problem()},
        {"fine", company.path("rechnung.xlsx"), form, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The static refusal check must agree with the expected text, and an empty string means no
        // refusal.
        EXPECT_EQ(MappingPreview::refusal(c.form, c.workbook), c.refusal);
        // The fine case is skipped here, since starting it would launch a real read.
        if (c.refusal.isEmpty())
            continue;
        MappingPreview reader;
        std::optional<PreviewOutcome> outcome;
        QObject::connect(&reader, &MappingPreview::finished, [&](const PreviewOutcome& result) { outcome = result; });
        reader.start(c.form, loaded, SellerConfig(), c.workbook);
        // No waiting: a refused start must deliver finished before start returns, without a
        // running read.
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(reader.running());
        EXPECT_EQ(outcome->refusal, c.refusal);
        EXPECT_FALSE(outcome->invoice);
    }
    // A missing workbook's refusal begins with the "file not found" wording.
    EXPECT_TRUE(MappingPreview::refusal(form, company.path("fehlt.xlsx")).startsWith(QStringLiteral("Datei nicht gefunden")));
    EXPECT_TRUE(bad_row.input_problem().contains(QStringLiteral("„Erste Datenzeile“")));
}
