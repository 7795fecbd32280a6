/*
 * Checks ZUGFeRDGenerator::_overlay_briefpapier, which puts the first page of a letterhead PDF
 * behind every page of a generated PDF as a form XObject named /Briefpapier. Each test writes a
 * letterhead to a temporary file, builds a layout with _build_pdf or a hand-made PDF, overlays the
 * two and reads the result back with ReadBack. It then checks the page content, resources, form
 * box and logging. Checks of the extracted text run only when PdfProbe is available.
 */
#include "zugferd/zugferd_generator.h"

#include "invoice_fixtures.h"
#include "log_capture.h"
#include "pdf_fixtures.h"
#include "pdf_probe.h"
#include "temp_home.h"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

using test::LogCapture;
using test::PaintedPage;
using test::ReadBack;

// Prepended to each page's content: q saves the graphics state, Do draws the form and Q restores
// the state. The page therefore draws over the letterhead, and none of the letterhead's state
// changes carry over into it.
constexpr char PREFIX[] = "q /Briefpapier Do Q\n";

// A complete invoice with enough lines for two pages of the own layout.
Invoice two_page_invoice()
{
    // Adds positions 3 to 30, numbered after the fixture's two lines, for 30 lines in all.
    Invoice invoice = test::complete_invoice();
    for (int position = 3; position <= 30; ++position) {
        invoice.line_items.append(LineItem(position, Decimal(1), QStringLiteral("Stk"), QString(),
                                           QStringLiteral("Position %1").arg(position), Decimal(1), Decimal(1),
                                           Decimal(19)));
    }
    return invoice;
}

// Holds the letterhead path shared by the tests. use_letterhead must run before overlay, which
// passes letterhead_ to the static overlay method.
class BriefpapierOverlay : public ::testing::Test
{
protected:
    void use_letterhead(const std::vector<PaintedPage>& pages)
    {
        // write_temp_file returns the path of the written PDF, which is kept for overlay.
        letterhead_ = test::write_temp_file(QStringLiteral("briefpapier.pdf"), test::painted_pdf(pages));
    }

    QByteArray overlay(const QByteArray& pdf) const { return ZUGFeRDGenerator::_overlay_briefpapier(pdf, letterhead_); }

    // Path of the letterhead PDF; empty until a test sets it.
    QString letterhead_;
};

TEST_F(BriefpapierOverlay, LaysOneSharedFormBehindEveryPage)
{
    use_letterhead({{QPageSize(QPageSize::A4), QStringLiteral("Briefkopf Müller")}});
    const QByteArray layout = ZUGFeRDGenerator()._build_pdf(two_page_invoice());
    ReadBack before(layout);
    // The layout must already span two pages, or the shared-form check below would prove nothing.
    ASSERT_EQ(before.pages().size(), 2u);

    const QByteArray overlaid = overlay(layout);
    ReadBack after(overlaid);
    ASSERT_EQ(after.pages().size(), 2u);
    QPDFObjGen form_id;
    for (size_t index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        // The page's own content follows the prefix unchanged.
        EXPECT_EQ(after.page_content(index), QByteArray(PREFIX) + before.page_content(index));
        QPDFObjectHandle form = after.pages()[index].getKey("/Resources").getKey("/XObject").getKey("/Briefpapier");
        ASSERT_TRUE(form.isStream());
        EXPECT_TRUE(form.getDict().getKey("/Subtype").isNameAndEquals("/Form"));
        // The first page's object number is kept, and every later page must point to that same
        // object rather than a copy.
        if (index == 0) {
            form_id = form.getObjGen();
        } else {
            EXPECT_EQ(form.getObjGen(), form_id);
        }
        // The page's own fonts are still there next to the form.
        EXPECT_TRUE(after.pages()[index].getKey("/Resources").getKey("/Font").isDictionary());
    }

    if (test::PdfProbe::available()) {
        const test::PdfProbe probe(overlaid);
        for (int page = 1; page <= 2; ++page) {
            EXPECT_TRUE(probe.text(page).contains(QStringLiteral("Briefkopf Müller"))) << page;
            EXPECT_TRUE(probe.text(page).contains(QStringLiteral("Position"))) << page;
        }
    }
}

TEST_F(BriefpapierOverlay, UsesOnlyTheFirstPageOfTheLetterheadUnscaled)
{
    use_letterhead({{QPageSize(QPageSize::A4), QStringLiteral("Erste Seite")},
                    {QPageSize(QPageSize::A5), QStringLiteral("Zweite Seite")},
                    {QPageSize(QPageSize::A3), QStringLiteral("Dritte Seite")}});
    const QByteArray overlaid =
        overlay(ZUGFeRDGenerator()._build_pdf(test::complete_invoice()));
    ReadBack back(overlaid);
    ASSERT_EQ(back.pages().size(), 1u);
    QPDFObjectHandle form = back.pages().at(0).getKey("/Resources").getKey("/XObject").getKey("/Briefpapier");
    const QPDFObjectHandle::Rectangle box = form.getDict().getKey("/BBox").getArrayAsRectangle();
    // A4 is 210 × 297 mm, and at 72 points per 25.4 mm that is 595.3 × 841.9 points, the size of
    // the first letterhead page.
    EXPECT_NEAR(box.urx - box.llx, 595.3, 0.5);
    EXPECT_NEAR(box.ury - box.lly, 841.9, 0.5);
    // A matrix is optional, but when present it must be the identity, so the letterhead is neither
    // scaled nor moved.
    if (form.getDict().hasKey("/Matrix")) {
        const QPDFObjectHandle::Matrix m = form.getDict().getKey("/Matrix").getArrayAsMatrix();
        EXPECT_EQ(std::vector<double>({m.a, m.b, m.c, m.d, m.e, m.f}), std::vector<double>({1, 0, 0, 1, 0, 0}));
    }
    if (test::PdfProbe::available()) {
        const QString text = test::PdfProbe(overlaid).text(1);
        EXPECT_TRUE(text.contains(QStringLiteral("Erste Seite")));
        EXPECT_FALSE(text.contains(QStringLiteral("Zweite Seite")));
        EXPECT_FALSE(text.contains(QStringLiteral("Dritte Seite")));
    }
}

TEST_F(BriefpapierOverlay, SmallerLetterheadIsDrawnUnscaledFromTheLowerLeftCorner)
{
    use_letterhead({{QPageSize(QPageSize::A5), QStringLiteral("Quer")}});
    ReadBack back(overlay(ZUGFeRDGenerator()._build_pdf(test::complete_invoice())));
    QPDFObjectHandle form = back.pages().at(0).getKey("/Resources").getKey("/XObject").getKey("/Briefpapier");
    const QPDFObjectHandle::Rectangle box = form.getDict().getKey("/BBox").getArrayAsRectangle();
    EXPECT_NEAR(box.llx, 0, 0.01);
    EXPECT_NEAR(box.lly, 0, 0.01);
    // A5 is 148 mm wide, or 419.5 points. The box starts at 0,0 and keeps that width, so the
    // letterhead is not stretched to the A4 page.
    EXPECT_NEAR(box.urx, 419.5, 0.5);
    // sizeof counts the closing NUL of PREFIX, hence the minus one.
    EXPECT_EQ(back.page_content(0).left(qsizetype(sizeof(PREFIX) - 1)), QByteArray(PREFIX));
}

TEST_F(BriefpapierOverlay, JoinsAContentArrayWithoutMergingTokens)
{
    use_letterhead({{QPageSize(QPageSize::A4), QStringLiteral("Kopf")}});
    // The three content streams are joined with a newline where one is missing, so "q" and "Q" do
    // not merge into "qQ". "Q\n" already ends in a newline and gets no second one.
    ReadBack back(overlay(test::content_array_pdf({"q", "Q\n", "0 g"})));
    EXPECT_EQ(back.page_content(0), QByteArray(PREFIX) + "q\nQ\n0 g");
    // The page had no /XObject resources before; it has the form now.
    EXPECT_TRUE(back.pages().at(0).getKey("/Resources").getKey("/XObject").getKey("/Briefpapier").isStream());
}

// A letterhead made in an office program may ask for its logo to be smoothed, which PDF/A forbids.
TEST_F(BriefpapierOverlay, LetterheadImagesLoseTheirInterpolation)
{
    letterhead_ = test::write_temp_file(QStringLiteral("briefpapier-logo.pdf"),
                                        test::office_pdf(QStringLiteral("Briefkopf Müller")));
    LogCapture log;
    ReadBack back(overlay(ZUGFeRDGenerator()._build_pdf(test::complete_invoice())));
    QPDFObjectHandle form = back.pages().at(0).getKey("/Resources").getKey("/XObject").getKey("/Briefpapier");
    int images = 0;
    // Every XObject in the form must be an image with Interpolate off, and each one's soft mask
    // must have it off as well.
    for (auto [name, xobject] : form.getDict().getKey("/Resources").getKey("/XObject").ditems()) {
        ASSERT_TRUE(xobject.getDict().getKey("/Subtype").isNameAndEquals("/Image")) << name;
        ++images;
        EXPECT_FALSE(xobject.getDict().getKey("/Interpolate").getBoolValue()) << name;
        QPDFObjectHandle mask = xobject.getDict().getKey("/SMask");
        ASSERT_TRUE(mask.isStream()) << name;
        EXPECT_FALSE(mask.getDict().getKey("/Interpolate").getBoolValue()) << name;
    }
    EXPECT_EQ(images, 1);
    // The layout may log its fonts first, when this test is the first to draw a page.
    EXPECT_EQ(log.lines().filter(u"PDF/A"_qs), QStringList{u"INFO: PDF/A: Interpolate bei 2 Bild(ern) deaktiviert."_qs});
}

TEST_F(BriefpapierOverlay, RaisesForUnusableLetterheads)
{
    const QByteArray layout = ZUGFeRDGenerator()._build_pdf(test::complete_invoice());
    const QString text_file = test::write_temp_file(QStringLiteral("notiz.pdf"), "Dies ist kein PDF.\n");
    const QString pageless = test::write_temp_file(QStringLiteral("leer.pdf"), test::pageless_pdf());
    // A text file, a PDF without pages and a missing file must each raise some exception.
    for (const QString& path : {text_file, pageless, test::temp_home() + QStringLiteral("/fehlt.pdf")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_ANY_THROW(ZUGFeRDGenerator::_overlay_briefpapier(layout, path));
    }
}

}  // namespace
}  // namespace tabulon
