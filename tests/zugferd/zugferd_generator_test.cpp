/*
 * Runs ZUGFeRDGenerator::generate end to end and checks where the invoice page comes from and what
 * the finished PDF carries. Under PageSource::Auto, office programs are asked for a print of the
 * workbook one after another, and the own layout is drawn when none gives a fit print, with hints
 * for the user. PageSource::Workbook turns the same failures into a PageSourceError, and
 * PageSource::OwnLayout never asks a program. Office programs are faked as OfficeProgram entries
 * whose callable returns fixed PDF bytes or throws. Each result is read back to check the
 * letterhead prefix on the pages, the attached CII against generate_cii, and the exact log lines.
 */
#include "cii_xml/cii_generator.h"
#include "invoice_parser/vat_breakdown.h"
#include "page_layout/german_format.h"
#include "page_layout/layout_error.h"
#include "page_source/page_source_error.h"
#include "zugferd/facturx_attachment.h"
#include "zugferd/zugferd_generator.h"

#include "invoice_fixtures.h"
#include "log_capture.h"
#include "pdf_fixtures.h"
#include "temp_home.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace tabulon {
namespace {

using test::LogCapture;
using test::ReadBack;

// The content stream of a page that got the letterhead starts with exactly this text: save the
// graphics state, paint the XObject /Briefpapier, restore.
constexpr char PREFIX[] = "q /Briefpapier Do Q\n";

QByteArray attachment(ReadBack& back)
{
    QPDFObjectHandle names = back.root().getKey("/Names").getKey("/EmbeddedFiles").getKey("/Names");
    // Item 0 of the /Names array is the attachment's name and item 1 its file specification; the
    // helper expects at least one attachment.
    return ReadBack::data(names.getArrayItem(1).getKey("/EF").getKey("/F"));
}

bool has_letterhead(ReadBack& back)
{
    // True only if every page starts with PREFIX; a document without pages counts as true.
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
    // A missing file logs the same DEBUG line as no configured path, while a file that is no PDF
    // logs a WARNING whose detail follows the quoted prefix; every case still yields the invoice
    // with its XML.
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
        // starting_with collects the log lines that begin with the given text, so each expected
        // line must occur exactly once.
        EXPECT_EQ(log.starting_with(c.log_line).size(), 1) << log.lines().join(u'\n').toStdString();
        // Only the case whose expected line is a warning may log any WARNING at all.
        EXPECT_EQ(log.starting_with(u"WARNING"_qs).size(), c.log_line.startsWith(u"WARNING") ? 1 : 0);
        // The success line quotes the size of exactly the bytes returned.
        EXPECT_TRUE(log.lines().contains(QStringLiteral("INFO: ZUGFeRD-Embedding erfolgreich (%1 Bytes).").arg(pdf.size())));
    }
}

// A long invoice's CII is compressed while it is written, in many pieces; the file attached is
// still the whole document, with its length and checksum.
TEST(ZUGFeRDGeneratorTest, LongInvoicesCiiIsAttachedWholeWithItsSizeAndChecksum)
{
    Invoice invoice = test::complete_invoice();
    const LineItem line = invoice.line_items.front();
    // Positions 2 to 400 are copies of the first line, 400 lines in all; each description needs
    // XML escaping for its angle brackets, ampersand and quotes, which lengthens the CII further.
    for (int i = 2; i <= 400; ++i) {
        LineItem copy = line;
        copy.position = QString::number(i);
        copy.description = QStringLiteral("Position %1 – Holzpflegeöl <&> \"Eiche\"").arg(i);
        invoice.line_items << copy;
    }
    const QByteArray cii = generate_cii(invoice);
    // 4 * 64 * 1024 is 262144 bytes; the test means something only when the XML is larger than
    // this.
    ASSERT_GT(cii.size(), 4 * 64 * 1024);

    ReadBack back(ZUGFeRDGenerator().generate(invoice));
    QPDFObjectHandle names = back.root().getKey("/Names").getKey("/EmbeddedFiles").getKey("/Names");
    QPDFObjectHandle stream = names.getArrayItem(1).getKey("/EF").getKey("/F");
    // The stream as decoded by ReadBack must equal the whole CII, and /Size and /CheckSum must
    // describe that XML.
    EXPECT_EQ(ReadBack::data(stream), cii);
    QPDFObjectHandle params = stream.getDict().getKey("/Params");
    EXPECT_EQ(params.getKey("/Size").getIntValue(), cii.size());
    const QByteArray md5 = QCryptographicHash::hash(cii, QCryptographicHash::Md5);
    EXPECT_EQ(params.getKey("/CheckSum").getStringValue(), std::string(md5.constData(), 16));
}

OfficeProgram program(const QString& name, QByteArray print)
{
    // The callable ignores workbook and sheet and returns the same print on every call.
    return {name, [print](const QString&, const std::optional<QString>&) { return print; }};
}

OfficeProgram failing_program(const QString& name, const char* message)
{
    return {name, [message](const QString&, const std::optional<QString>&) -> QByteArray {
                // Throws PageSourceError with the given message, the failure the generator handles
                // for a print attempt.
                throw PageSourceError(message);
            }};
}

// What the page and the XML must agree on, as the page writes it.
QString number_hint(const Invoice& invoice)
{
    // Expected hint text, with the invoice number inserted as it stands.
    return QStringLiteral("Das Druckbild zeigt die Rechnungsnummer %1 nicht – Arbeitsmappe und Mapping prüfen")
        .arg(invoice.invoice_number);
}

QString amount_hint(const Invoice& invoice)
{
    // The amount is the due payable total formatted by _fmtn.
    return QStringLiteral("Das Druckbild zeigt den Zahlbetrag %1 € nicht – Arbeitsmappe und Mapping prüfen")
        .arg(_fmtn(monetary_totals(invoice).due_payable));
}

TEST(ZUGFeRDGeneratorTest, OfficePrintIsPreferredAndNeverGetsTheLetterhead)
{
    const QString letterhead = test::write_temp_file(
        QStringLiteral("kopf2.pdf"), test::painted_pdf({{QPageSize(QPageSize::A4), QStringLiteral("Kopf")}}));
    // An image-only print whose image has /Interpolate true, so the result shows whether the print
    // went through image cleaning.
    const QByteArray print = test::image_pdf({{true, false, std::nullopt}});
    struct Call {
        QString workbook;
        std::optional<QString> sheet;
    };
    // The recorded calls show which workbook and sheet the generator passed to the program.
    std::vector<Call> calls;
    const ZUGFeRDGenerator generator(letterhead, PageSource::Auto,
                                     {{QStringLiteral("LibreOffice"),
                                       [&](const QString& workbook, const std::optional<QString>& sheet) {
                                           calls.push_back({workbook, sheet});
                                           return print;
                                       }}});

    const Invoice invoice = test::complete_invoice();
    LogCapture log;
    QStringList hints;
    ReadBack back(
        generator.generate(invoice, QStringLiteral("/daten/rechnung.xlsx"), QStringLiteral("Rechnung"), &hints));
    // One print per generate call, with the workbook path and sheet name passed through.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].workbook, QStringLiteral("/daten/rechnung.xlsx"));
    EXPECT_EQ(calls[0].sheet, std::optional<QString>(QStringLiteral("Rechnung")));
    // The print is used as it is: the configured letterhead is not laid over it.
    EXPECT_FALSE(has_letterhead(back));
    QPDFObjectHandle image = back.pages().at(0).getKey("/Resources").getKey("/XObject").getKey("/Im0");
    ASSERT_TRUE(image.isStream());
    // The image's /Interpolate flag is now false, so the print passed through the PDF/A image
    // cleaning.
    EXPECT_FALSE(image.getDict().getKey("/Interpolate").getBoolValue());
    EXPECT_EQ(attachment(back), generate_cii(invoice));
    EXPECT_TRUE(log.lines().contains(
        u"INFO: Rechnungsseite: Druckbild der Arbeitsmappe von LibreOffice (/daten/rechnung.xlsx)"_qs))
        << log.lines().join(u'\n').toStdString();
    // A page of pictures only shows neither what the XML states.
    EXPECT_EQ(hints, (QStringList{number_hint(invoice), amount_hint(invoice)}));

    // An empty sheet name means the whole workbook.
    generator.generate(invoice, QStringLiteral("/daten/rechnung.xlsx"), QString());
    // The second recorded call belongs to the generate call with the empty sheet name.
    EXPECT_EQ(calls.at(1).sheet, std::nullopt);
}

TEST(ZUGFeRDGeneratorTest, PrintThatShowsTheInvoiceNeedsNoHint)
{
    const Invoice invoice = test::complete_invoice();
    const QString amount = _fmtn(monetary_totals(invoice).due_payable);
    const ZUGFeRDGenerator generator(
        QString(), PageSource::Auto,
        {program(QStringLiteral("LibreOffice"),
                 test::office_pdf(QStringLiteral("Rechnung %1 Zahlbetrag %2 EUR").arg(invoice.invoice_number, amount)))});
    QStringList hints;
    generator.generate(invoice, QStringLiteral("rechnung.xlsx"), std::nullopt, &hints);
    // The print's text holds the invoice number and the formatted amount, so neither hint is
    // added.
    EXPECT_EQ(hints, QStringList());
}

// Under "auto" the own layout stands in for a print that is missing or unfit, and the user
// learns why; a machine without any office program is no news worth a warning.
TEST(ZUGFeRDGeneratorTest, MissingOrUnfitPrintFallsBackToTheOwnLayout)
{
    const Invoice invoice = test::complete_invoice();
    const QByteArray fit_print = test::office_pdf(QStringLiteral("Rechnung"));
    struct Case {
        const char* name;
        QList<OfficeProgram> programs;
        QStringList hints;
        int warnings;
    };
    // Each failed or unfit print gives one hint naming the reason and the fallback plus one
    // warning; an empty program list gives neither, only an INFO line.
    const Case cases[] = {
        {"no office program", {}, {}, 0},
        {"print fails",
         {failing_program(QStringLiteral("LibreOffice"), "LibreOffice hat kein PDF erzeugt")},
         {u"Druckbild der Arbeitsmappe nicht erstellt (LibreOffice: LibreOffice hat kein PDF erzeugt) – eigenes "
          "Layout verwendet"_qs},
         1},
        {"font not embedded",
         {program(QStringLiteral("Microsoft Excel"), test::helvetica_pdf("Rechnung"))},
         {u"Druckbild der Arbeitsmappe nicht PDF/A-tauglich: Schrift „Helvetica“ nicht eingebettet – eigenes Layout "
          "verwendet"_qs},
         1},
        {"encrypted",
         {program(QStringLiteral("LibreOffice"), test::encrypted_pdf(fit_print))},
         {u"Druckbild der Arbeitsmappe nicht PDF/A-tauglich: verschlüsselt – eigenes Layout verwendet"_qs},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        QStringList hints;
        ReadBack back(ZUGFeRDGenerator(QString(), PageSource::Auto, c.programs)
                          .generate(invoice, QStringLiteral("rechnung.xlsx"), std::nullopt, &hints));
        EXPECT_EQ(hints, c.hints);
        EXPECT_EQ(log.starting_with(u"WARNING"_qs).size(), c.warnings) << log.lines().join(u'\n').toStdString();
        // The INFO line about no office program appears exactly when the program list is empty.
        EXPECT_EQ(log.starting_with(u"INFO: Kein Tabellenprogramm für das Druckbild gefunden – eigenes Layout"_qs).size(),
                  c.programs.isEmpty() ? 1 : 0);
        EXPECT_EQ(log.starting_with(u"INFO: Rechnungsseite: eigenes Layout"_qs).size(), 1);
        // The fallback is the own layout's single page, with the CII attached as usual.
        EXPECT_EQ(back.pages().size(), 1u);
        EXPECT_EQ(attachment(back), generate_cii(invoice));
    }
}

TEST(ZUGFeRDGeneratorTest, NextOfficeProgramIsTriedWhenOneFails)
{
    // The print's image already has /Interpolate false, so cleaning leaves it as it is.
    const QByteArray print = test::image_pdf({{false, false, std::nullopt}});
    LogCapture log;
    ReadBack back(ZUGFeRDGenerator(QString(), PageSource::Auto,
                                   {failing_program(QStringLiteral("Microsoft Excel"), "Excel antwortet nicht"),
                                    program(QStringLiteral("LibreOffice"), print)})
                      .generate(test::complete_invoice(), QStringLiteral("rechnung.xlsx")));
    // The image /Im0 on the page shows that the second program's print was used after the first
    // failed.
    EXPECT_TRUE(back.pages().at(0).getKey("/Resources").getKey("/XObject").hasKey("/Im0"));
    // The first program's failure is logged as a warning with its name and message.
    EXPECT_EQ(log.starting_with(u"WARNING: Druckbild mit Microsoft Excel fehlgeschlagen: Excel antwortet nicht"_qs).size(), 1);
}

// "workbook" promises the workbook's print: anything else ends the run with the reason.
TEST(ZUGFeRDGeneratorTest, WorkbookPageSourceFailsInsteadOfDrawingTheOwnLayout)
{
    struct Case {
        const char* name;
        QList<OfficeProgram> programs;
        QString message;
    };
    // These messages differ from the Auto hints: they name no fallback, and a failed print is
    // given as program: message.
    const Case cases[] = {
        {"no office program", {}, u"Kein Tabellenprogramm für das Druckbild gefunden – Microsoft Excel oder LibreOffice installieren oder unter Einstellungen › Ausgabe › Rechnungsseite „eigenes Layout“ wählen."_qs},
        {"print fails",
         {failing_program(QStringLiteral("LibreOffice"), "Zeitüberschreitung")},
         u"Druckbild der Arbeitsmappe nicht erstellt: LibreOffice: Zeitüberschreitung"_qs},
        {"font not embedded",
         {program(QStringLiteral("LibreOffice"), test::helvetica_pdf("Rechnung"))},
         u"Druckbild der Arbeitsmappe nicht PDF/A-tauglich: Schrift „Helvetica“ nicht eingebettet"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZUGFeRDGenerator generator(QString(), PageSource::Workbook, c.programs);
        try {
            generator.generate(test::complete_invoice(), QStringLiteral("rechnung.xlsx"));
            // Reached only if generate returns normally; any exception other than PageSourceError
            // leaves the test through gtest instead.
            ADD_FAILURE() << "no PageSourceError";
        } catch (const PageSourceError& error) {
            // The whole message is compared, read as UTF-8 from what().
            EXPECT_EQ(QString::fromUtf8(error.what()), c.message);
        }
    }
}

TEST(ZUGFeRDGeneratorTest, OwnLayoutPageSourceNeverAsksAnOfficeProgram)
{
    // Counts every call of the fake program; it must stay 0.
    int calls = 0;
    const ZUGFeRDGenerator generator(QString(), PageSource::OwnLayout,
                                     {{QStringLiteral("LibreOffice"), [&](const QString&, const std::optional<QString>&) {
                                           ++calls;
                                           return test::office_pdf(QStringLiteral("Rechnung"));
                                       }}});
    LogCapture log;
    generator.generate(test::complete_invoice(), QStringLiteral("rechnung.xlsx"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log.starting_with(u"INFO: Rechnungsseite: eigenes Layout"_qs).size(), 1);
}

TEST(ZUGFeRDGeneratorTest, FailedEmbeddingReturnsThePageSourceUnchanged)
{
    // A control character cannot be written into XML, but the page shows it as a gap.
    Invoice invoice = test::complete_invoice();
    // The control character makes the CII generation fail while the own layout can still be drawn.
    invoice.payment_terms = QStringLiteral("Zahlbar sofort\x01");
    LogCapture log;
    const QByteArray pdf = ZUGFeRDGenerator().generate(invoice);
    // The result equals the plain page of _build_pdf byte for byte: a failed embedding hands the
    // page back without attachment or metadata.
    EXPECT_EQ(pdf, ZUGFeRDGenerator()._build_pdf(invoice));
    const QStringList errors = log.starting_with(u"ERROR: ZUGFeRD-Embedding fehlgeschlagen: "_qs);
    ASSERT_EQ(errors.size(), 1) << log.lines().join(u'\n').toStdString();
    // The one ERROR line contains a line break, so the failure's detail follows on further lines.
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
        // With the letterhead configured and no workbook given, the own layout with overlay is
        // built and finished.
        ZUGFeRDGenerator(letterhead).generate(test::complete_invoice());
        ADD_FAILURE() << "no error; log:\n" << log.lines().join(u'\n').toStdString();
    } catch (const LayoutError& error) {
        // Only the German prefix is compared; the detail of the failure may follow it.
        EXPECT_TRUE(QString::fromUtf8(error.what())
                        .startsWith(u"Die Rechnungsseite konnte nicht als PDF geschrieben werden: "_qs))
            << error.what();
    }
    // The failed embedding is still logged once at ERROR level.
    EXPECT_EQ(log.starting_with(u"ERROR: ZUGFeRD-Embedding fehlgeschlagen: "_qs).size(), 1)
        << log.lines().join(u'\n').toStdString();
}

// The pipeline tells the user when the PDF it got carries no invoice XML.
TEST(ZUGFeRDGeneratorTest, AttachmentIsFoundOnlyWhereTheXmlWasEmbedded)
{
    Invoice invoice = test::complete_invoice();
    // has_facturx_attachment tells a finished PDF from the unchanged page returned after a failed
    // embedding, and gives false for bytes that are no PDF.
    EXPECT_TRUE(has_facturx_attachment(ZUGFeRDGenerator().generate(invoice)));
    invoice.payment_terms = QStringLiteral("Zahlbar sofort\x01");
    EXPECT_FALSE(has_facturx_attachment(ZUGFeRDGenerator().generate(invoice)));
    EXPECT_FALSE(has_facturx_attachment(QByteArrayLiteral("kein PDF")));
}

}  // namespace
}  // namespace tabulon
