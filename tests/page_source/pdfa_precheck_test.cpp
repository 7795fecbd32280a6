/*
 * Tests pdfa_obstacle, which reads a PDF and returns nullopt when nothing stands in the way of a
 * PDF/A page, or else a German message naming the obstacle. Each case starts from a fixture PDF
 * and edits it through test::changed_pdf with a qpdf callback. The two helpers here build such
 * callbacks for the first page, one setting a page key and one adding a foreign XObject.
 */
#include "page_source/pdfa_precheck.h"

#include "pdf_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace tabulon {
namespace {

// Puts `entry` into the first page's dictionary under `key`.
std::function<void(QPDF&)> on_page(const char* key, const char* entry)
{
    // The entry is parsed with the document being edited as its context.
    return [key, entry](QPDF& pdf) {
        QPDFObjectHandle page = pdf.getAllPages().at(0);
        page.replaceKey(key, QPDFObjectHandle::parse(&pdf, entry));
    };
}

// Adds a stream built from `dictionary` to the first page's XObjects.
std::function<void(QPDF&)> with_xobject(const char* dictionary)
{
    return [dictionary](QPDF& pdf) {
        // The stream's data is the single byte "x"; entries parsed from `dictionary` are then set
        // on the stream's own dictionary, replacing any of the same key.
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, std::string("x"));
        for (auto& [key, value] : QPDFObjectHandle::parse(dictionary).ditems()) {
            stream.getDict().replaceKey(key, value);
        }
        QPDFObjectHandle page = pdf.getAllPages().at(0);
        QPDFObjectHandle resources = page.getKey("/Resources");
        // Pages without an XObject dictionary get an empty one first, so the stream can be added.
        if (!resources.getKey("/XObject").isDictionary()) {
            resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
        }
        // The fixed name /Fremd is how the LZW case finds this stream again.
        resources.getKey("/XObject").replaceKey("/Fremd", stream);
    };
}

TEST(PdfaPrecheck, NamesWhatKeepsAPrintFromBecomingAPdfaPage)
{
    // An office print that passes the check; every case below either uses it as is or changes one
    // thing in it.
    const QByteArray fit = test::office_pdf(QStringLiteral("Rechnung RE-1"));
    struct Case {
        const char* name;
        QByteArray pdf;
        std::optional<QString> obstacle;
    };
    // Each case expects either nullopt or the single message for the one thing it changes.
    const Case cases[] = {
        {"office print with embedded fonts and a logo", fit, std::nullopt},
        {"standard font not embedded", test::helvetica_pdf("Rechnung"), u"Schrift „Helvetica“ nicht eingebettet"_qs},
        {"subset tag is not part of the name",
         test::changed_pdf(test::helvetica_pdf("x"),
                           [](QPDF& pdf) {
                               // Every font object gets a subset-tagged base name and the TrueType
                               // subtype, still without a font file; the expected message shows
                               // the name without its "ABCDEF+" tag.
                               for (QPDFObjectHandle object : pdf.getAllObjects()) {
                                   if (object.isDictionary() && object.getKey("/Type").isNameAndEquals("/Font")) {
                                       object.replaceKey("/BaseFont", QPDFObjectHandle::newName("/ABCDEF+Calibri"));
                                       object.replaceKey("/Subtype", QPDFObjectHandle::newName("/TrueType"));
                                   }
                               }
                           }),
         u"Schrift „Calibri“ nicht eingebettet"_qs},
        {"composite font without its font file",
         test::changed_pdf(fit, on_page("/Resources",
                                        "<< /Font << /F9 << /Type /Font /Subtype /Type0 /BaseFont /Arial "
                                        "/Encoding /Identity-H /DescendantFonts [ << /Type /Font /Subtype "
                                        "/CIDFontType2 /BaseFont /Arial /FontDescriptor << /Type /FontDescriptor "
                                        "/FontName /Arial >> >> ] >> >> >>")),
         u"Schrift „Arial“ nicht eingebettet"_qs},
        {"encrypted", test::encrypted_pdf(fit), u"verschlüsselt"_qs},
        {"JavaScript on opening",
         test::changed_pdf(fit,
                           [](QPDF& pdf) {
                               // A JavaScript action in the catalog's /OpenAction runs when the
                               // document opens.
                               pdf.getRoot().replaceKey(
                                   "/OpenAction", QPDFObjectHandle::parse("<< /S /JavaScript /JS (app.alert(1)) >>"));
                           }),
         u"enthält JavaScript"_qs},
        {"launch action directly in a link",
         test::changed_pdf(fit, on_page("/Annots",
                                        "[ << /Type /Annot /Subtype /Link /Rect [0 0 10 10] /F 4 "
                                        "/A << /S /Launch /F (calc.exe) >> >> ]")),
         u"enthält eine Aktion, die ein Programm startet"_qs},
        {"page opening action", test::changed_pdf(fit, on_page("/AA", "<< /O << /S /ResetForm >> >>")),
         u"enthält die Aktion ResetForm"_qs},
        {"stream data in another file", test::changed_pdf(fit, with_xobject("<< /Type /XObject /Subtype /Form "
                                                                            "/BBox [0 0 1 1] /F (logo.bin) >>")),
         u"verweist auf Inhalte außerhalb der Datei"_qs},
        {"reference XObject", test::changed_pdf(fit, with_xobject("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] "
                                                                  "/Ref << /F (anderes.pdf) /Page 0 >> >>")),
         u"verweist auf Inhalte außerhalb der Datei"_qs},
        // qpdf writes a stream it made with the filters it applied itself; a stream read from a
        // file keeps the ones its dictionary names.
        {"LZW", test::changed_pdf(test::changed_pdf(fit, with_xobject("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>")),
                                  [](QPDF& pdf) {
                                      // Only the /Filter name is changed; the one-byte data is no
                                      // valid LZW, yet the obstacle is expected all the same.
                                      QPDFObjectHandle page = pdf.getAllPages().at(0);
                                      page.getKey("/Resources").getKey("/XObject").getKey("/Fremd").getDict().replaceKey(
                                          "/Filter", QPDFObjectHandle::parse("[/LZWDecode]"));
                                  }),
         u"enthält LZW-komprimierte Daten"_qs},
        {"a structure role may be any name",
         test::changed_pdf(fit,
                           [](QPDF& pdf) {
                               // In a structure element /S names a role, so /Sound here must not
                               // be taken for a sound action.
                               pdf.getRoot().replaceKey(
                                   "/StructTreeRoot",
                                   QPDFObjectHandle::parse("<< /Type /StructTreeRoot /K << /Type /StructElem "
                                                           "/S /Sound >> >>"));
                           }),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared exactly, including the quoted font names and nullopt.
        EXPECT_EQ(pdfa_obstacle(c.pdf), c.obstacle);
    }
}

TEST(PdfaPrecheck, UnreadablePrintIsAnObstacle)
{
    // Bytes that are no PDF at all; only the prefix is checked, since the rest of the message is
    // not fixed by this test.
    const std::optional<QString> obstacle = pdfa_obstacle("kein PDF");
    ASSERT_TRUE(obstacle);
    EXPECT_TRUE(obstacle->startsWith(u"nicht lesbar")) << obstacle->toStdString();
}

}  // namespace
}  // namespace tabulon
