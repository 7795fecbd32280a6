#include "cii_xml/cii_generator.h"
#include "page_layout/layout_error.h"
#include "zugferd/excel_export_error.h"
#include "zugferd/facturx_attachment.h"
#include "zugferd/zugferd_generator.h"

#include "invoice_fixtures.h"
#include "log_capture.h"
#include "pdf_fixtures.h"
#include "temp_home.h"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

using test::LogCapture;
using test::ReadBack;

constexpr char PREFIX[] = "q /Briefpapier Do Q\n";

QByteArray attachment(ReadBack& back)
{
    QPDFObjectHandle names = back.root().getKey("/Names").getKey("/EmbeddedFiles").getKey("/Names");
    return ReadBack::data(names.getArrayItem(1).getKey("/EF").getKey("/F"));
}

bool has_letterhead(ReadBack& back)
{
    for (size_t index = 0; index < back.pages().size(); ++index) {
        if (!back.page_content(index).startsWith(PREFIX)) {
            return false;
        }
    }
    return true;
}

TEST(ZUGFeRDGeneratorTest, OwnLayoutFollowsTheLetterheadSetting)
{
    const QString letterhead = test::write_temp_file(
        QStringLiteral("kopf.pdf"), test::painted_pdf({{QPageSize(QPageSize::A4), QStringLiteral("Kopf")}}));
    const QString text_file = test::write_temp_file(QStringLiteral("text.pdf"), "kein PDF");
    struct Case {
        const char* name;
        QString path;
        bool letterhead;
        QString log_line;
    };
    const Case cases[] = {
        {"letterhead", letterhead, true, u"INFO: Briefpapier-Overlay angewendet: "_qs + letterhead},
        {"none configured (next company)", QString(), false, u"DEBUG: Kein Briefpapier konfiguriert – ohne Overlay."_qs},
        {"missing file", test::temp_home() + QStringLiteral("/fehlt.pdf"), false,
         u"DEBUG: Kein Briefpapier konfiguriert – ohne Overlay."_qs},
        {"text file named .pdf", text_file, false, u"WARNING: Briefpapier-Overlay fehlgeschlagen: "_qs},
    };
    const Invoice invoice = test::complete_invoice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const QByteArray pdf = ZUGFeRDGenerator(c.path).generate(invoice);
        ReadBack back(pdf);
        EXPECT_EQ(has_letterhead(back), c.letterhead);
        EXPECT_EQ(attachment(back), generate_cii(invoice));
        EXPECT_EQ(log.starting_with(c.log_line).size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_EQ(log.starting_with(u"WARNING"_qs).size(), c.log_line.startsWith(u"WARNING") ? 1 : 0);
        EXPECT_TRUE(log.lines().contains(QStringLiteral("INFO: ZUGFeRD-Embedding erfolgreich (%1 Bytes).").arg(pdf.size())));
    }
}

TEST(ZUGFeRDGeneratorTest, ExcelPrintIsPreferredAndNeverGetsTheLetterhead)
{
    const QString letterhead = test::write_temp_file(
        QStringLiteral("kopf2.pdf"), test::painted_pdf({{QPageSize(QPageSize::A4), QStringLiteral("Kopf")}}));
    const QByteArray excel_print = test::image_pdf({{true, false, std::nullopt}});
    struct Call {
        QString workbook;
        std::optional<QString> sheet;
    };
    std::vector<Call> calls;
    const ZUGFeRDGenerator generator(letterhead, [&](const QString& workbook, const std::optional<QString>& sheet) {
        calls.push_back({workbook, sheet});
        return excel_print;
    });

    const Invoice invoice = test::complete_invoice();
    LogCapture log;
    ReadBack back(generator.generate(invoice, QStringLiteral("/daten/rechnung.xlsx"), QStringLiteral("Rechnung")));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].workbook, QStringLiteral("/daten/rechnung.xlsx"));
    EXPECT_EQ(calls[0].sheet, std::optional<QString>(QStringLiteral("Rechnung")));
    EXPECT_FALSE(has_letterhead(back));
    QPDFObjectHandle image = back.pages().at(0).getKey("/Resources").getKey("/XObject").getKey("/Im0");
    ASSERT_TRUE(image.isStream());
    EXPECT_FALSE(image.getDict().getKey("/Interpolate").getBoolValue());
    EXPECT_EQ(attachment(back), generate_cii(invoice));
    EXPECT_TRUE(log.lines().contains(u"INFO: PDF via Excel erzeugt: /daten/rechnung.xlsx"_qs));

    // An empty sheet name means the whole workbook.
    generator.generate(invoice, QStringLiteral("/daten/rechnung.xlsx"), QString());
    EXPECT_EQ(calls.at(1).sheet, std::nullopt);
}

TEST(ZUGFeRDGeneratorTest, FailedExcelPrintFallsBackToTheOwnLayout)
{
    struct Case {
        const char* name;
        ZUGFeRDGenerator::ExcelPdfExport excel;
        QString warning;
    };
    const Case cases[] = {
        {"export raises",
         [](const QString&, const std::optional<QString>&) -> QByteArray {
             throw ExcelExportError("Microsoft Excel ist nicht installiert");
         },
         u"WARNING: Excel-Export fehlgeschlagen: Microsoft Excel ist nicht installiert"_qs},
        {"export gives no PDF", [](const QString&, const std::optional<QString>&) { return QByteArray("kaputt"); },
         u"WARNING: Excel-Export fehlgeschlagen"_qs},
        {"this platform (no Excel)", ZUGFeRDGenerator::ExcelPdfExport(),
         u"WARNING: Excel-Export fehlgeschlagen: Excel-Export per COM ist nur unter Windows verfügbar"_qs},
    };
    const Invoice invoice = test::complete_invoice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZUGFeRDGenerator generator = c.excel ? ZUGFeRDGenerator(QString(), c.excel) : ZUGFeRDGenerator();
        LogCapture log;
        ReadBack back(generator.generate(invoice, QStringLiteral("rechnung.xlsx")));
        EXPECT_EQ(log.starting_with(c.warning).size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(log.starting_with(u"INFO: PDF via Excel"_qs).isEmpty());
        // The own layout: the invoice number is on the page, the attachment is there.
        EXPECT_EQ(back.pages().size(), 1u);
        EXPECT_TRUE(back.pages().at(0).getKey("/Resources").getKey("/Font").isDictionary());
        EXPECT_EQ(attachment(back), generate_cii(invoice));
    }
}

TEST(ZUGFeRDGeneratorTest, FailedEmbeddingReturnsThePageSourceUnchanged)
{
    // A control character cannot be written into XML, but the page shows it as a gap.
    Invoice invoice = test::complete_invoice();
    invoice.payment_terms = QStringLiteral("Zahlbar sofort\x01");
    LogCapture log;
    const QByteArray pdf = ZUGFeRDGenerator().generate(invoice);
    EXPECT_EQ(pdf, ZUGFeRDGenerator()._build_pdf(invoice));
    const QStringList errors = log.starting_with(u"ERROR: ZUGFeRD-Embedding fehlgeschlagen: "_qs);
    ASSERT_EQ(errors.size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].contains(u'\n'));
    ReadBack back(pdf);
    EXPECT_FALSE(back.root().hasKey("/Names"));
    EXPECT_FALSE(back.root().hasKey("/Metadata"));
}

// qpdf reads the letterhead's page only when the document is written, after the XML is attached.
// When that fails, the page without the attachment fails the same way: the generator must end
// in its own German error, not in qpdf's exception.
TEST(ZUGFeRDGeneratorTest, LetterheadThatCannotBeWrittenEndsInALayoutError)
{
    const QString letterhead =
        test::write_temp_file(QStringLiteral("briefpapier_kaputt.pdf"), test::undecodable_content_pdf());
    LogCapture log;
    try {
        ZUGFeRDGenerator(letterhead).generate(test::complete_invoice());
        ADD_FAILURE() << "no error; log:\n" << log.lines().join(u'\n').toStdString();
    } catch (const LayoutError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what())
                        .startsWith(u"Die Rechnungsseite konnte nicht als PDF geschrieben werden: "_qs))
            << error.what();
    }
    EXPECT_EQ(log.starting_with(u"ERROR: ZUGFeRD-Embedding fehlgeschlagen: "_qs).size(), 1)
        << log.lines().join(u'\n').toStdString();
}

// The pipeline tells the user when the PDF it got carries no invoice XML.
TEST(ZUGFeRDGeneratorTest, AttachmentIsFoundOnlyWhereTheXmlWasEmbedded)
{
    Invoice invoice = test::complete_invoice();
    EXPECT_TRUE(has_facturx_attachment(ZUGFeRDGenerator().generate(invoice)));
    invoice.payment_terms = QStringLiteral("Zahlbar sofort\x01");
    EXPECT_FALSE(has_facturx_attachment(ZUGFeRDGenerator().generate(invoice)));
    EXPECT_FALSE(has_facturx_attachment(QByteArrayLiteral("kein PDF")));
}

}  // namespace
}  // namespace tabulon
