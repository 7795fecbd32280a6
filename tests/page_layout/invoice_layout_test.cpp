/*
 * Tests the invoice PDF renderer end to end: the tests build an Invoice, render it, and inspect
 * the bytes with qpdf (pages, media box, trailer, font dictionaries, content streams), HarfBuzz
 * (advances in the embedded font program) and PdfProbe, which gives text, words and word boxes per
 * page. The helpers above the tests turn a PDF into page texts or word lines and search them in
 * order, so assertions check reading order and positions rather than whole strings. The fixture's
 * SetUp skips every test when PdfProbe reports its tools missing. Some tests also capture the log,
 * or lay the blocks out through FlowDocument directly, to check warnings and page-break rules.
 */
#include "invoice_parser/vat_breakdown.h"
#include "page_layout/flow_document.h"
#include "page_layout/invoice_layout.h"
#include "page_layout/layout_error.h"
#include "page_layout/layout_fonts.h"

#include "log_capture.h"
#include "pdf_probe.h"

#include <QRegularExpression>

// qpdf reads this macro while its headers are processed, so it must be defined before the first
// qpdf include.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <hb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tabulon {
namespace {

using test::PdfProbe;

// Net total and VAT are fixed and not derived from the rows, so the totals print 1.234,50, 234,56
// and 1.469,06 EUR whatever `lines` is; with lines = 0 the invoice has no rows at all.
Invoice sample_invoice(int lines)
{
    Invoice invoice;
    invoice.invoice_number = QStringLiteral("RE-2024-0815");
    invoice.invoice_date = QDate(2024, 3, 5);
    invoice.delivery_date = QDate(2024, 3, 1);
    invoice.due_date = QDate(2024, 3, 19);
    invoice.order_reference = QStringLiteral("PO-4711");
    invoice.payment_terms = QStringLiteral("14 Tage netto");
    invoice.buyer.name = QStringLiteral("Kunde GmbH");
    invoice.buyer.street = QStringLiteral("Hauptstraße 5");
    invoice.buyer.postcode = QStringLiteral("10115");
    invoice.buyer.city = QStringLiteral("Berlin");
    invoice.iban = QStringLiteral("DE89370400440532013000");
    invoice.bic = QStringLiteral("COBADEFFXXX");
    for (int i = 1; i <= lines; ++i) {
        // Each row has quantity 2, unit price 10.5 and line total 21; only the number and the
        // texts differ between rows.
        invoice.line_items.append(LineItem(i, Decimal(2), QStringLiteral("Stk"), QStringLiteral("A-%1").arg(i),
                                           QStringLiteral("Artikel%1").arg(i), Decimal::from_string(u"10.5"),
                                           Decimal(21)));
    }
    invoice.net_total = Decimal::from_string(u"1234.5");
    invoice.vat_amount = Decimal::from_string(u"234.56");
    invoice.vat_rate = Decimal(19);
    return invoice;
}

QByteArray build(const Invoice& invoice)
{
    // Tests that want the normal output go through here, so they all compare one rendering
    // configuration.
    return _render_invoice(invoice, _register_fonts(), false);
}

// Index of each needle in `text`, searched one after the other; -1 where the order breaks.
bool appear_in_order(const QString& text, const QStringList& needles, QString* missing)
{
    // The search resumes after the end of the previous match, so needles must occur in the given
    // order without overlapping: "ab" then "b" fails on "ab", because the second search starts at
    // index 2. The first needle not found is written to *missing, so that pointer must not be
    // null; an empty needle list yields true.
    qsizetype from = 0;
    for (const QString& needle : needles) {
        const qsizetype at = text.indexOf(needle, from);
        if (at < 0) {
            *missing = needle;
            return false;
        }
        from = at + needle.size();
    }
    return true;
}

// Returns the first match; an absent word gives a default QRectF, which callers test with isNull.
QRectF box_of(const QList<QPair<QString, QRectF>>& words, const QString& word)
{
    for (const auto& entry : words) {
        if (entry.first == word) {
            return entry.second;
        }
    }
    return {};
}

// The word drawn right of `label` on the same line, or an empty text.
QString value_right_of(const QList<QPair<QString, QRectF>>& words, const QString& label)
{
    // A missing label leaves label_box as the null rectangle at the origin, so the nearest word
    // right of x 0 on a line with top near 0 would be returned.
    const QRectF label_box = box_of(words, label);
    QString best;
    // Starts far right of any page so the first qualifying word always wins; a smaller left edge
    // then replaces it.
    qreal best_x = 1e9;
    for (const auto& entry : words) {
        // Same line means tops within 1 pt of the label's; the word must start past the label's
        // right edge.
        if (qAbs(entry.second.top() - label_box.top()) < 1 && entry.second.left() > label_box.right()
            && entry.second.left() < best_x) {
            best = entry.first;
            best_x = entry.second.left();
        }
    }
    return best;
}

int page_count(const QByteArray& pdf)
{
    QPDF document;
    // The name passed to qpdf is only a description for its messages; the bytes come from memory.
    document.processMemoryFile("invoice", pdf.constData(), static_cast<size_t>(pdf.size()));
    return static_cast<int>(QPDFPageDocumentHelper(document).getAllPages().size());
}

// The words of every page line by line, top to bottom, each line's words left to right and
// joined by one blank: a table row reads as one line however its columns are spaced.
QString word_lines(const QByteArray& pdf)
{
    const PdfProbe probe(pdf);
    const int pages = page_count(pdf);
    QString text;
    for (int page = 1; page <= pages; ++page) {
        auto words = probe.words(page);
        // Sorting by top, then left, puts the words in reading order before they are grouped into
        // lines.
        std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) {
            return std::pair(a.second.top(), a.second.left()) < std::pair(b.second.top(), b.second.left());
        });
        // A negative value means no word has been placed on this page yet, so the first word gets
        // no separator.
        qreal line_top = -1;
        for (const auto& [word, box] : words) {
            if (line_top >= 0) {
                // A top within 1 pt of the previous word's top continues the line; any larger step
                // starts a new line. The comparison is against the last word, so a line can drift
                // in small steps.
                text += qAbs(box.top() - line_top) < 1 ? u' ' : u'\n';
            }
            line_top = box.top();
            text += word;
        }
        // The closing newline keeps the last line of one page apart from the first line of the
        // next.
        text += u'\n';
    }
    return text;
}

// The text of each page.
QStringList page_texts(const QByteArray& pdf)
{
    const PdfProbe probe(pdf);
    const int pages = page_count(pdf);
    QStringList texts;
    for (int page = 1; page <= pages; ++page) {
        // Entry 0 holds page 1, which is why page_of adds one to the index.
        texts << probe.text(page);
    }
    return texts;
}

// The first page (1-based) that shows `needle`, or 0.
int page_of(const QStringList& pages, const QString& needle)
{
    // Pages are searched front to back, so a needle on several pages reports the earliest.
    for (int page = 0; page < pages.size(); ++page) {
        if (pages[page].contains(needle)) {
            return page + 1;
        }
    }
    return 0;
}

// One line of its own amount, VAT category and rate.
struct RatedLine {
    const char* description;
    int amount;
    const char* category;
    int rate;
};

// The sample invoice with the given lines, its net total and VAT as their breakdown gives them.
Invoice rated_invoice(const QList<RatedLine>& lines)
{
    // Zero sample rows, so only the rated lines below appear; the buyer, dates and bank data stay
    // those of the sample.
    Invoice invoice = sample_invoice(0);
    // Texts for exemption codes E and AE; only the AE entry carries a second value.
    invoice.vat_exemptions.insert(QStringLiteral("E"), {QStringLiteral("Steuerfrei nach § 4 Nr. 21 UStG"), {}});
    invoice.vat_exemptions.insert(QStringLiteral("AE"), {QStringLiteral("Steuerschuldnerschaft des Leistungsempfängers"),
                                                         QStringLiteral("VATEX-EU-AE")});
    // The sample's fixed net total is dropped and rebuilt as the sum of the line totals.
    invoice.net_total = Decimal();
    for (const RatedLine& line : lines) {
        LineItem item(static_cast<int>(invoice.line_items.size()) + 1, Decimal(1), QStringLiteral("Stk"),
                      QStringLiteral("A-%1").arg(invoice.line_items.size() + 1), QString::fromUtf8(line.description),
                      Decimal(line.amount), Decimal(line.amount), Decimal(line.rate));
        item.vat_category = QString::fromLatin1(line.category);
        invoice.line_items.append(item);
        invoice.net_total += item.line_total;
    }
    // VAT is summed from vat_groups, so it agrees with what the page shows per rate: Brot 35 at 7
    // % and Kaffee 10 at 19 % give 2,45 + 1,90 = 4,35, and a total of 49,35.
    invoice.vat_amount = Decimal();
    for (const VatGroup& group : vat_groups(invoice)) {
        invoice.vat_amount += group.tax;
    }
    return invoice;
}

class InvoiceLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PdfProbe::available()) {
            // Skipping in SetUp keeps the test body from running at all.
            GTEST_SKIP() << "poppler-utils (pdftotext, pdffonts) not installed";
        }
    }
};

TEST_F(InvoiceLayout, OnePageInvoiceHasBlocksInOrderExactA4AndNoDocumentInfo)
{
    const QByteArray pdf = build(sample_invoice(3));

    QPDF document;
    document.processMemoryFile("invoice", pdf.constData(), static_cast<size_t>(pdf.size()));
    auto pages = QPDFPageDocumentHelper(document).getAllPages();
    ASSERT_EQ(pages.size(), 1u);
    const QPDFObjectHandle::Rectangle box = pages.front().getMediaBox().getArrayAsRectangle();
    // A4 in points: 210 mm and 297 mm at 72 points per 25.4 mm give 595.28 by 841.89.
    EXPECT_NEAR(box.urx - box.llx, 595.28, 0.01);
    EXPECT_NEAR(box.ury - box.lly, 841.89, 0.01);
    // No document information dictionary, yet a file identifier array, and no XMP metadata stream
    // on the catalog.
    EXPECT_FALSE(document.getTrailer().hasKey("/Info"));
    EXPECT_TRUE(document.getTrailer().getKey("/ID").isArray());
    EXPECT_FALSE(document.getRoot().hasKey("/Metadata"));

    // The order covers the address block, the metadata, the heading, the table header, the rows,
    // the totals and the payment and footer lines.
    const QString text = PdfProbe(pdf).text();
    QString missing;
    EXPECT_TRUE(appear_in_order(text,
                                {"Kunde GmbH", "Hauptstraße 5", "10115 Berlin", "Rechnungsnummer:", "RE-2024-0815",
                                 "Lieferdatum:", "01.03.2024", "Rechnungsdatum:", "05.03.2024", "Bestellreferenz:",
                                 "PO-4711", "Fälligkeitsdatum:", "19.03.2024", "RECHNUNG",
                                 "Pos", "Art.-Nr.", "Beschreibung", "Menge", "Einheit", "EP EUR", "GP EUR", "Artikel1",
                                 "Artikel2", "Artikel3", "Nettobetrag:", "1.234,50 EUR", "MwSt. 19 %:", "234,56 EUR",
                                 "Gesamtbetrag:", "1.469,06 EUR", "Zahlungsbedingungen: 14 Tage netto",
                                 "IBAN: DE89370400440532013000", "BIC: COBADEFFXXX",
                                 "Bitte geben Sie bei der Überweisung die Rechnungsnummer an.",
                                 "Diese Rechnung wurde maschinell erstellt (ZUGFeRD 2.x / EN 16931)."},
                                &missing))
        << "missing or out of order: " << missing.toStdString() << "\n"
        << text.toStdString();
    // The sample buyer has no country, so no country line may be printed.
    EXPECT_FALSE(text.contains(QStringLiteral("Deutschland")));
}

TEST_F(InvoiceLayout, EveryFontIsAnEmbeddedSubset)
{
    const QStringList fonts = PdfProbe(build(sample_invoice(3))).fonts();
    // DejaVuSans regular and bold must be the only fonts on the page.
    ASSERT_EQ(fonts.size(), 2) << fonts.join(u'\n').toStdString();  // regular and bold
    for (const QString& line : fonts) {
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        // name, type words..., encoding, emb, sub, uni, object id, generation
        ASSERT_GE(columns.size(), 7);
        // Counting from the end keeps the indexes valid however many words the font type column
        // takes.
        EXPECT_EQ(columns[columns.size() - 5], "yes") << "embedded: " << line.toStdString();
        EXPECT_EQ(columns[columns.size() - 4], "yes") << "subset: " << line.toStdString();
        // A subset font's name carries a tag joined to the base name with '+'.
        EXPECT_TRUE(columns[0].contains(u'+')) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("DejaVuSans"))) << line.toStdString();
    }
}

// Each font is a Type 0 font over a subset whose glyph ids are those of the page contents; the
// widths the PDF states are those of the embedded font program (a reader that trusts either one
// places the same glyphs), and every character can be searched for.
TEST_F(InvoiceLayout, FontWidthsAreThoseOfTheEmbeddedSubsetsAndTheTextIsSearchable)
{
    Invoice invoice = sample_invoice(1);
    // Umlauts, an ampersand, an en dash and the euro sign test glyph selection and text extraction
    // beyond ASCII.
    invoice.buyer.name = QStringLiteral("Müller & Söhne");
    invoice.line_items[0].description = QStringLiteral("Holzpflegeöl – 1 l, 24,90 € je Dose");
    const QByteArray pdf = build(invoice);

    QPDF document;
    document.processMemoryFile("invoice", pdf.constData(), static_cast<size_t>(pdf.size()));
    QPDFObjectHandle fonts = QPDFPageDocumentHelper(document).getAllPages().front().getObjectHandle()
                                 .getKey("/Resources").getKey("/Font");
    ASSERT_EQ(fonts.getKeys().size(), 2u);
    for (const std::string& key : fonts.getKeys()) {
        SCOPED_TRACE(key);
        QPDFObjectHandle font = fonts.getKey(key);
        // With Identity-H the two-byte codes are the CIDs, and with an Identity CIDToGIDMap the
        // CIDs are the glyph ids, so the keys of /W are glyph ids of the embedded program.
        EXPECT_EQ(font.getKey("/Encoding").getName(), "/Identity-H");
        EXPECT_TRUE(QString::fromStdString(font.getKey("/BaseFont").getName())
                        .contains(QRegularExpression(QStringLiteral("^/[A-Z]{6}\\+DejaVuSans"))));
        QPDFObjectHandle cid_font = font.getKey("/DescendantFonts").getArrayItem(0);
        EXPECT_EQ(cid_font.getKey("/CIDToGIDMap").getName(), "/Identity");

        const std::shared_ptr<Buffer> program =
            cid_font.getKey("/FontDescriptor").getKey("/FontFile2").getStreamData(qpdf_dl_generalized);
        hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(program->getBuffer()),
                                         static_cast<unsigned int>(program->getSize()), HB_MEMORY_MODE_READONLY,
                                         nullptr, nullptr);
        hb_face_t* face = hb_face_create(blob, 0);
        hb_font_t* hb_font = hb_font_create(face);
        // /W states widths in thousandths of an em: with 2048 units per em, an advance of 1229
        // units becomes 1229 × 0.48828125 = 600.1.
        const double per_unit = 1000.0 / hb_face_get_upem(face);

        QPDFObjectHandle widths = cid_font.getKey("/W");
        int checked = 0;
        // Reads /W as pairs of a first glyph id and an array of widths for the glyphs that follow
        // it.
        for (int i = 0; i + 1 < widths.getArrayNItems(); i += 2) {
            const auto first = static_cast<hb_codepoint_t>(widths.getArrayItem(i).getIntValue());
            QPDFObjectHandle run = widths.getArrayItem(i + 1);
            for (int k = 0; k < run.getArrayNItems(); ++k) {
                const hb_codepoint_t glyph = first + static_cast<hb_codepoint_t>(k);
                // A width for a glyph the subset lacks would mean the ids do not refer to this
                // program.
                ASSERT_LT(glyph, hb_face_get_glyph_count(face));
                EXPECT_NEAR(run.getArrayItem(k).getNumericValue(), hb_font_get_glyph_h_advance(hb_font, glyph) * per_unit,
                            0.01)
                    << "glyph " << glyph;
                ++checked;
            }
        }
        // Guards against passing with an empty or unread /W array.
        EXPECT_GT(checked, 10);
        hb_font_destroy(hb_font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }

    const QString text = PdfProbe(pdf).text();
    // Finding these in the extracted text shows the glyphs map back to their characters.
    for (const char* word : {"Müller", "Holzpflegeöl", "–", "€"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();
    }
}

// A character the layout fonts lack must not vanish unnoticed, and PDF/A forbids showing the
// empty .notdef glyph in its place: the page leaves its gap, the log names it once per run.
TEST_F(InvoiceLayout, CharactersTheFontLacksAreNamedOnceAndNeverShownAsNotdef)
{
    Invoice invoice = sample_invoice(2);
    // The CJK character appears in both rows and the emoji once; the font has neither.
    invoice.line_items[0].description = QStringLiteral("Schraube \u6f22 M8 \U0001F9FE");
    invoice.line_items[1].description = QStringLiteral("Mutter \u6f22");
    test::LogCapture log;
    const QByteArray pdf = build(invoice);

    // Exactly one warning line for the whole render, though the CJK character occurs twice.
    const QStringList warnings = log.starting_with(QStringLiteral("WARNING: Zeichen "));
    ASSERT_EQ(warnings.size(), 1) << log.lines().join(u'\n').toStdString();
    // Each missing character is named in German quotes with its code point, together with the font
    // name and the consequence.
    for (const QString& part : {QStringLiteral("\u201e\u6f22\u201c (U+6F22)"),
                                QStringLiteral("\u201e\U0001F9FE\u201c (U+1F9FE)"),
                                QStringLiteral("fehlen in der Schrift DejaVuSans"),
                                QStringLiteral("nicht darstellbar")}) {
        EXPECT_TRUE(warnings[0].contains(part)) << warnings[0].toStdString();
    }

    QPDF document;
    document.processMemoryFile("invoice", pdf.constData(), static_cast<size_t>(pdf.size()));
    const std::shared_ptr<Buffer> content = QPDFPageDocumentHelper(document).getAllPages().front().getObjectHandle()
                                                .getKey("/Contents").getStreamData(qpdf_dl_generalized);
    // Latin-1 maps each byte to one character, so the hex strings can be matched with a regular
    // expression.
    const QString operators = QString::fromLatin1(reinterpret_cast<const char*>(content->getBuffer()),
                                                  static_cast<qsizetype>(content->getSize()));
    // Shown text appears as hex strings; under Identity-H each glyph takes four hex digits, and
    // glyph id 0 is .notdef.
    for (const QRegularExpressionMatch& shown : QRegularExpression(QStringLiteral("<([0-9A-F]*)>")).globalMatch(operators)) {
        const QString glyphs = shown.captured(1);
        for (qsizetype i = 0; i < glyphs.size(); i += 4) {
            ASSERT_NE(glyphs.mid(i, 4), QStringLiteral("0000")) << operators.toStdString();
        }
    }
    // The words around the missing characters must still be drawn and extractable.
    const QString text = PdfProbe(pdf).text();
    for (const char* word : {"Schraube", "M8", "Mutter"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n" << text.toStdString();
    }

    // A fresh capture over a normal invoice shows the warning comes from the missing characters
    // and not from every render.
    test::LogCapture plain;
    build(sample_invoice(2));
    EXPECT_TRUE(plain.starting_with(QStringLiteral("WARNING: Zeichen ")).isEmpty());
}

TEST_F(InvoiceLayout, SameInvoiceGivesSameBytes)
{
    // Rendering twice must give identical bytes, so nothing in the output may vary between runs.
    EXPECT_EQ(build(sample_invoice(5)), build(sample_invoice(5)));
}

TEST_F(InvoiceLayout, FortyLinesSpillOntoSecondPageInsideTheSameFrameWithoutRepeatedHeader)
{
    const PdfProbe probe(build(sample_invoice(40)));
    const QString first = probe.text(1);
    const QString second = probe.text(2);
    EXPECT_TRUE(first.contains(QStringLiteral("Beschreibung")));
    EXPECT_FALSE(second.contains(QStringLiteral("Beschreibung")));
    EXPECT_FALSE(second.contains(QStringLiteral("GP EUR")));
    EXPECT_TRUE(second.contains(QStringLiteral("Gesamtbetrag:")));
    // PdfProbe throws for a page that does not exist, which pins the page count at two.
    EXPECT_THROW(probe.text(3), std::runtime_error);  // exactly two pages

    // Every item once, in order, the break between two rows.
    QString all = first + second;
    // The blanks around each name keep "Artikel1" from matching inside "Artikel10" through
    // "Artikel19".
    QStringList items;
    for (int i = 1; i <= 40; ++i) {
        items << QStringLiteral(" Artikel%1 ").arg(i);
        EXPECT_EQ(all.count(QStringLiteral(" Artikel%1 ").arg(i)), 1) << i;
    }
    QString missing;
    EXPECT_TRUE(appear_in_order(all, items, &missing)) << missing.toStdString();

    for (int page = 1; page <= 2; ++page) {
        const QList<QRectF> boxes = probe.word_boxes(page);
        ASSERT_FALSE(boxes.isEmpty());
        for (const QRectF& box : boxes) {
            // Every word must stay inside the page margins, within half a point.
            EXPECT_GE(box.left(), MARGIN_LEFT - 0.5) << "page " << page;
            EXPECT_LE(box.right(), PAGE_WIDTH - MARGIN_RIGHT + 0.5) << "page " << page;
            EXPECT_GE(box.top(), MARGIN_TOP - 0.5) << "page " << page;
            EXPECT_LE(box.bottom(), PAGE_HEIGHT - MARGIN_BOTTOM + 0.5) << "page " << page;
        }
    }
    // The continuation starts at the top of the frame, not further down.
    qreal top = PAGE_HEIGHT;
    for (const QRectF& box : probe.word_boxes(2)) {
        top = qMin(top, box.top());
    }
    // 12 pt of slack lets the first line sit at the frame's top edge but no lower.
    EXPECT_LT(top, MARGIN_TOP + 12);
}

// change is applied to sample_invoice(2); present and absent are substrings checked against the
// extracted page text.
struct LayoutCase {
    const char* name;
    std::function<void(Invoice&)> change;
    QStringList present;
    QStringList absent;
};

TEST_F(InvoiceLayout, ContentVariants)
{
    const QList<LayoutCase> cases{
        {"no line items",
         [](Invoice& i) { i.line_items.clear(); },
         {"(Keine Einzelpositionen)", "Nettobetrag:", "Gesamtbetrag:", "1.469,06 EUR"},
         {"Beschreibung", "Art.-Nr."}},
        {"text from the invoice printed literally",
         [](Invoice& i) {
             // Ampersands and angle brackets must be printed as given rather than read as markup.
             i.buyer.name = QStringLiteral("Müller & <Söhne> GmbH");
             i.payment_terms = QStringLiteral("<b>sofort</b> & ohne Abzug");
             i.bic = QStringLiteral("A&B<C");
         },
         {"Müller & <Söhne> GmbH", "Zahlungsbedingungen: <b>sofort</b> & ohne Abzug", "BIC: A&B<C"},
         {}},
        {"numbers of item rows",
         [](Invoice& i) {
             // The row is replaced by one with negative values to check German number formatting:
             // two decimals, comma separator and the minus sign kept.
             i.line_items = {LineItem(1, Decimal(2), QStringLiteral("h"), QString(), QStringLiteral("Gutschrift"),
                                      Decimal::from_string(u"-7.5"), Decimal(-15))};
         },
         {"2,00", "-7,50", "-15,00", "\u2014"},
         {}},
        {"no payment terms, no BIC",
         [](Invoice& i) {
             // Empty fields drop their labelled lines entirely instead of printing a label with
             // nothing after it.
             i.payment_terms.clear();
             i.bic.clear();
         },
         {"IBAN: DE89370400440532013000", "Bitte geben Sie"},
         {"Zahlungsbedingungen", "BIC"}},
        {"no IBAN means no bank line even with a BIC",
         [](Invoice& i) { i.iban.clear(); },
         {"Bitte geben Sie"},
         {"IBAN", "BIC"}},
        {"rate 7.8 is printed as it is",
         [](Invoice& i) {
             // The line rates are set too, so lines and totals agree on 7.8; the rate must not be
             // rounded to 8.
             i.vat_rate = Decimal::from_string(u"7.80");
             for (LineItem& line : i.line_items) {
                 line.vat_rate = i.vat_rate;
             }
         },
         {"MwSt. 7,8 %:"},
         {"MwSt. 8 %:"}},
        {"price and quantity keep their own places",
         [](Invoice& i) {
             // Three decimals must survive: neither value may be rounded to 2,13 or 0,05.
             i.line_items[0].quantity = Decimal::from_string(u"2.125");
             i.line_items[0].unit_price = Decimal::from_string(u"0.045");
         },
         {"0,045", "2,125"},
         {}},
        {"postcode without city",
         [](Invoice& i) { i.buyer.city.clear(); },
         {"Hauptstraße 5\n     10115\n"},
         {"Berlin"}},
    };
    for (const LayoutCase& c : cases) {
        // Each case starts from a fresh invoice, so changes never carry over to the next case.
        Invoice invoice = sample_invoice(2);
        c.change(invoice);
        const QString text = PdfProbe(build(invoice)).text();
        for (const QString& expected : c.present) {
            EXPECT_TRUE(text.contains(expected)) << c.name << ": missing " << expected.toStdString() << "\n"
                                                 << text.toStdString();
        }
        for (const QString& unexpected : c.absent) {
            EXPECT_FALSE(text.contains(unexpected)) << c.name << ": unexpected " << unexpected.toStdString();
        }
    }
}

TEST_F(InvoiceLayout, MissingDatesAndValuesShowADash)
{
    Invoice invoice = sample_invoice(1);
    // The optional dates are emptied; the invoice date stays set as a control.
    invoice.due_date.reset();
    invoice.delivery_date.reset();
    invoice.invoice_number.clear();
    invoice.order_reference.clear();
    const auto words = PdfProbe(build(invoice)).words(1);
    for (const char* label : {"Fälligkeitsdatum:", "Lieferdatum:", "Rechnungsnummer:", "Bestellreferenz:"}) {
        // The value beside each label must be the em dash and not blank space.
        EXPECT_EQ(value_right_of(words, QString::fromUtf8(label)), QStringLiteral("\u2014")) << label;
    }
    EXPECT_EQ(value_right_of(words, QStringLiteral("Rechnungsdatum:")), QStringLiteral("05.03.2024"));
}

TEST_F(InvoiceLayout, BuyerWithNameOnlyGetsOneAddressLine)
{
    Invoice invoice = sample_invoice(1);
    // Resetting the whole Party clears street, postcode and city, not only the name.
    invoice.buyer = Party{};
    invoice.buyer.name = QStringLiteral("Nur Name AG");
    const auto words = PdfProbe(build(invoice)).words(1);
    const qreal meta_top = box_of(words, QStringLiteral("Rechnungsnummer:")).top();
    QList<qreal> line_tops;
    for (const auto& entry : words) {
        // Words above the metadata block belong to the address; exact tops are compared because
        // words of one line share a top.
        if (entry.second.top() < meta_top && !line_tops.contains(entry.second.top())) {
            line_tops << entry.second.top();
        }
    }
    EXPECT_EQ(line_tops.size(), 1);
    // The address block is indented 0.5 cm from the left margin.
    EXPECT_NEAR(box_of(words, QStringLiteral("Nur")).left(), MARGIN_LEFT + 0.5 * CM, 1.0);  // address indent
}

// The buyer's contact stands as "z. Hd." line right below the buyer's name, before the street.
TEST_F(InvoiceLayout, BuyerContactIsTheAttentionLineOfTheAddress)
{
    Invoice invoice = sample_invoice(1);
    invoice.buyer.contact = QStringLiteral("Frau Berg");
    const QStringList lines = page_texts(build(invoice)).at(0).split(u'\n');
    // QStringList::indexOf with a regular expression needs the whole line to match, hence the
    // optional blanks at both ends.
    const qsizetype attention = lines.indexOf(QRegularExpression(QStringLiteral("\\s*z\\. Hd\\. Frau Berg\\s*")));
    // Greater than zero also ensures there is a line above to check for the name.
    ASSERT_GT(attention, 0) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[attention - 1].contains(invoice.buyer.name));
    EXPECT_TRUE(lines[attention + 1].contains(invoice.buyer.street));
}

TEST_F(InvoiceLayout, LongCellTextWrapsInsideItsColumn)
{
    Invoice invoice = sample_invoice(0);
    // Three copies without blanks make one word wider than the column, so it must be broken inside
    // the word.
    const QString long_word = QStringLiteral("Überlangebezeichnungohneleerzeichen").repeated(3);
    invoice.line_items = {LineItem(1, Decimal(1), QStringLiteral("Stk"), QStringLiteral("X"),
                                   QStringLiteral("Wartung der Heizungsanlage im Erdgeschoss einschließlich "
                                                  "Austausch aller Dichtungen und Filter ")
                                       + long_word,
                                   Decimal(100), Decimal(100))};
    const auto words = PdfProbe(build(invoice)).words(1);
    // The description column spans 3.2 cm to 9.7 cm right of the left margin.
    const qreal column_left = MARGIN_LEFT + 3.2 * CM;
    const qreal column_right = column_left + 6.5 * CM;
    QList<qreal> line_tops;
    for (const char* word : {"Wartung", "Filter"}) {
        const QRectF box = box_of(words, QString::fromUtf8(word));
        ASSERT_FALSE(box.isNull()) << word;
        line_tops << box.top();
    }
    qreal lowest = 0;
    for (const auto& entry : words) {
        // Pieces of the broken long word are recognised by its beginning and end.
        if (entry.first.startsWith(QStringLiteral("Überlange")) || entry.first.contains(QStringLiteral("leerzeichen"))) {
            EXPECT_GE(entry.second.left(), column_left - 0.5) << entry.first.toStdString();
            EXPECT_LE(entry.second.right(), column_right + 0.5) << entry.first.toStdString();
            lowest = qMax(lowest, entry.second.top());
        }
    }
    // The phrase wraps between "Wartung" and "Filter", and the long word's pieces lie lower still.
    EXPECT_GT(line_tops[1], line_tops[0]);
    EXPECT_GT(lowest, line_tops[1]);
    // The amount stays right-aligned on the row's first line.
    EXPECT_NEAR(box_of(words, QStringLiteral("100,00")).top(), line_tops[0], 1.0);
}

TEST_F(InvoiceLayout, RowTallerThanAPageIsStillPrintedAndTheRunEnds)
{
    Invoice invoice = sample_invoice(0);
    // Two thousand repetitions make a single row taller than a page's frame.
    invoice.line_items = {LineItem(1, Decimal(1), QString(), QString(), QStringLiteral("Zeile ").repeated(2000),
                                   Decimal(1), Decimal(1)),
                          LineItem(2, Decimal(1), QString(), QString(), QStringLiteral("Danach1"), Decimal(1),
                                   Decimal(1)),
                          LineItem(3, Decimal(1), QString(), QString(), QStringLiteral("Danach2"), Decimal(1),
                                   Decimal(1))};
    const PdfProbe probe(build(invoice));
    // The closing footer sentence shows the render finished despite the oversized row.
    EXPECT_TRUE(probe.text().contains(QStringLiteral("Diese Rechnung wurde maschinell erstellt")));
    // Only the oversized row itself may run past the foot of its page; the rows after it go on
    // on the next page, inside the frame.
    bool found = false;
    // Pages 2 and 3 are searched, since the rows after the oversized one follow it onto a later
    // page.
    for (int page = 2; page <= 3 && !found; ++page) {
        for (const auto& [word, box] : probe.words(page)) {
            if (word == QStringLiteral("Danach1") || word == QStringLiteral("Danach2")) {
                found = true;
                EXPECT_LE(box.bottom(), PAGE_HEIGHT - MARGIN_BOTTOM + 0.5) << word.toStdString();
            }
        }
    }
    EXPECT_TRUE(found);
}

// Without a font file there is nothing to embed, and a PDF/A page may not lean on the reader's
// fonts: the names of the fallback pair are refused with a message naming the font.
TEST_F(InvoiceLayout, FontsWithoutAFileAreRefusedInsteadOfLeftUnembedded)
{
    try {
        // The two names have no font files behind them, so the render must throw a LayoutError.
        _render_invoice(sample_invoice(2), {QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold")});
        // Reaching this line means no exception was thrown.
        FAIL() << "the invoice was drawn without an embeddable font";
    } catch (const LayoutError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("Helvetica"))) << error.what();
    }
}

struct RateCase {
    const char* name;
    std::function<Invoice()> invoice;
    // Matched in order against word_lines, where a table row reads as one blank-separated line.
    QStringList in_order;  // texts of the page's word lines
    QStringList absent;
};

TEST_F(InvoiceLayout, SeveralVatRatesShowEachLinesRateAndTheNetAmountPerRate)
{
    const QList<RateCase> cases{
        {"7 and 19 %",
         [] { return rated_invoice({{"Brot", 35, "S", 7}, {"Kaffee", 10, "S", 19}}); },
         {"Pos Art.-Nr. Beschreibung Menge Einheit EP EUR USt % GP EUR", "1 A-1 Brot 1,00 Stk 35,00 7 % 35,00",
          "2 A-2 Kaffee 1,00 Stk 10,00 19 % 10,00", "Nettobetrag: 45,00 EUR", "Netto 7 %: 35,00 EUR",
          "MwSt. 7 %: 2,45 EUR", "Netto 19 %: 10,00 EUR", "MwSt. 19 %: 1,90 EUR", "Gesamtbetrag: 49,35 EUR"},
         {}},
        {"one rate keeps the page as it was",
         [] { return rated_invoice({{"Brot", 35, "S", 19}, {"Kaffee", 10, "S", 19}}); },
         {"Pos Art.-Nr. Beschreibung Menge Einheit EP EUR GP EUR", "1 A-1 Brot 1,00 Stk 35,00 35,00",
          "Nettobetrag: 45,00 EUR", "MwSt. 19 %: 8,55 EUR", "Gesamtbetrag: 53,55 EUR"},
         {"USt %", "Netto 19 %", "19 % 35,00"}},
        {"an exempt line shows its net amount at 0 %",
         [] { return rated_invoice({{"Beratung", 100, "S", 19}, {"Schulung", 50, "E", 0}}); },
         {"1 A-1 Beratung 1,00 Stk 100,00 19 % 100,00", "2 A-2 Schulung 1,00 Stk 50,00 0 % 50,00",
          "Nettobetrag: 150,00 EUR", "Netto 19 %: 100,00 EUR", "MwSt. 19 %: 19,00 EUR", "Netto 0 %: 50,00 EUR",
          "MwSt. 0 %: 0,00 EUR", "Gesamtbetrag: 169,00 EUR", "\nSteuerfrei nach § 4 Nr. 21 UStG"},
         {"0 % E"}},
        {"two categories at 0 % are told apart by their codes",
         [] {
             return rated_invoice({{"Beratung", 100, "S", 19}, {"Schulung", 50, "E", 0}, {"Montage", 30, "AE", 0}});
         },
         {"2 A-2 Schulung 1,00 Stk 50,00 0 % E 50,00", "3 A-3 Montage 1,00 Stk 30,00 0 % AE 30,00",
          "Netto 19 %: 100,00 EUR", "MwSt. 19 %: 19,00 EUR", "Netto 0 % E: 50,00 EUR", "MwSt. 0 % E: 0,00 EUR",
          "Netto 0 % AE: 30,00 EUR", "MwSt. 0 % AE: 0,00 EUR", "Gesamtbetrag: 199,00 EUR",
          "0 % E: Steuerfrei nach § 4 Nr. 21 UStG", "0 % AE: Steuerschuldnerschaft des Leistungsempfängers"},
         {}},
        {"lines of one rate with shipping at another",
         [] {
             Invoice invoice = rated_invoice({{"Fachbuch", 100, "S", 7}});
             AllowanceCharge shipping;
             shipping.is_charge = true;
             shipping.amount = Decimal::from_string(u"5.90");
             shipping.reason = QStringLiteral("Versandkosten");
             shipping.vat_rate = Decimal(19);
             invoice.allowances_charges = {shipping};
             // The VAT is set by hand because rated_invoice summed it before the charge existed:
             // 7,00 + 5,90 × 19 % (1,12) = 8,12, so the total is 105,90 + 8,12 = 114,02.
             invoice.vat_amount = Decimal::from_string(u"8.12");
             return invoice;
         },
         {"USt %", "1 A-1 Fachbuch 1,00 Stk 100,00 7 % 100,00", "Summe Positionen: 100,00 EUR",
          "Versandkosten: 5,90 EUR", "Nettobetrag: 105,90 EUR", "Netto 7 %: 100,00 EUR", "MwSt. 7 %: 7,00 EUR",
          "Netto 19 %: 5,90 EUR", "MwSt. 19 %: 1,12 EUR", "Gesamtbetrag: 114,02 EUR"},
         {}},
    };
    for (const RateCase& c : cases) {
        const QString text = word_lines(build(c.invoice()));
        QString missing;
        EXPECT_TRUE(appear_in_order(text, c.in_order, &missing))
            << c.name << ": missing or out of order: " << missing.toStdString() << "\n"
            << text.toStdString();
        for (const QString& unexpected : c.absent) {
            EXPECT_FALSE(text.contains(unexpected)) << c.name << ": unexpected " << unexpected.toStdString();
        }
    }
}

TEST_F(InvoiceLayout, RateColumnLeavesEveryColumnItsRoomAndLongDescriptionsWrap)
{
    // The empty description is replaced below with a text long enough to wrap.
    Invoice invoice = rated_invoice({{"", 100, "S", 7}, {"Kaffee", 10, "S", 19}});
    invoice.line_items[0].description = QStringLiteral("Wartung der Heizungsanlage im Erdgeschoss einschließlich "
                                                       "Austausch aller Dichtungen und Filter ")
                                        + QStringLiteral("Überlangebezeichnungohneleerzeichen").repeated(2);
    const auto words = PdfProbe(build(invoice)).words(1);
    // Header texts start one cell padding (6 pt) right of their column's left edge.
    const qreal header_top = box_of(words, QStringLiteral("Beschreibung")).top();
    // Column edges come from header positions: each header starts 6 pt right of its column's left
    // edge, and a column's right edge is the next column's left edge.
    const qreal description_left = box_of(words, QStringLiteral("Beschreibung")).left() - 6;
    const qreal description_right = box_of(words, QStringLiteral("Menge")).left() - 6;
    const qreal rate_left = box_of(words, QStringLiteral("USt")).left() - 6;
    const qreal rate_right = box_of(words, QStringLiteral("GP")).left() - 6;
    const qreal totals_top = box_of(words, QStringLiteral("Nettobetrag:")).top();
    ASSERT_GT(rate_left, description_right);

    QList<qreal> description_tops;
    QStringList rates;
    for (const auto& [word, box] : words) {
        // Only words between the header line and the totals belong to table rows.
        if (box.top() <= header_top + 1 || box.top() >= totals_top) {
            continue;
        }
        if (box.left() >= description_left && box.right() <= description_right) {
            if (!description_tops.contains(box.top())) {
                description_tops << box.top();
            }
        } else if (word.contains(QStringLiteral("Überlange")) || word == QStringLiteral("Dichtungen")) {
            ADD_FAILURE() << word.toStdString() << " leaves the description column";
        }
        if (box.left() >= rate_left && box.right() <= rate_right) {
            rates << word;
            if (word == QStringLiteral("%")) {
                // The "%" of each rate ends one cell padding left of the rate column's right edge.
                EXPECT_NEAR(box.right(), rate_right - 6, 1.0) << "rates are right-aligned";
            }
        }
    }
    EXPECT_GE(description_tops.size(), 4) << "the long description wraps over several lines";
    // Exactly the two rates, each followed by its percent sign, may fall inside the rate column.
    EXPECT_EQ(rates, (QStringList{"7", "%", "19", "%"}));

    // Pairwise check: every word stays within the margins, and two words may overlap by less than
    // half a point in at least one direction.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QRectF& box = words[i].second;
        EXPECT_GE(box.left(), MARGIN_LEFT - 0.5) << words[i].first.toStdString();
        EXPECT_LE(box.right(), PAGE_WIDTH - MARGIN_RIGHT + 0.5) << words[i].first.toStdString();
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            const QRectF overlap = box.intersected(words[j].second);
            EXPECT_TRUE(overlap.width() < 0.5 || overlap.height() < 0.5)
                << words[i].first.toStdString() << " overlaps " << words[j].first.toStdString();
        }
    }
}

// The invoice laid out as if no block kept with the next: every block may end a page.
QByteArray render_without_keeping(const Invoice& invoice)
{
    // Same page size and margins as the real layout, so only the keep rule differs.
    FlowDocument document(QSizeF(PAGE_WIDTH, PAGE_HEIGHT),
                          QMarginsF(MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM));
    for (auto& block : _invoice_blocks(invoice, _register_fonts(), false)) {
        // Clearing the flag lets every block end a page, unlike the normal render.
        block->set_keep_with_next(false);
        document.append(std::move(block));
    }
    return document.render();
}

// Totals that end right at the foot of a page would leave the payment lines and the seller's
// footer to open the next page without them; the last totals row goes over with the footer.
TEST_F(InvoiceLayout, SellerFooterStaysOnThePageOfTheLastTotalsRow)
{
    const QString footer = QStringLiteral("USt-IdNr.: DE123456789");
    Invoice invoice;
    QStringList loose;
    // Looks for the row count at which, without keeping, the totals end one page and the payment
    // terms open the next.
    for (int lines = 1; lines <= 40; ++lines) {
        invoice = sample_invoice(lines);
        invoice.seller.name = QStringLiteral("Verkäufer GmbH");
        invoice.seller.tax_id = QStringLiteral("DE123456789");
        loose = page_texts(render_without_keeping(invoice));
        const int totals_end = page_of(loose, QStringLiteral("Gesamtbetrag:"));
        if (totals_end > 0 && page_of(loose, QStringLiteral("Zahlungsbedingungen")) == totals_end + 1) {
            break;
        }
        // Cleared on a miss, so an empty list after the loop means no row count produced that
        // break.
        loose.clear();
    }
    ASSERT_FALSE(loose.isEmpty()) << "no number of lines ends the totals at the foot of a page";
    // In the loose layout the seller's footer also lands on the page after the totals.
    ASSERT_EQ(page_of(loose, footer), page_of(loose, QStringLiteral("Gesamtbetrag:")) + 1);

    // The normal render of the same invoice, keep rules in force.
    const QStringList kept = page_texts(_render_invoice(invoice, _register_fonts(), false));
    EXPECT_EQ(page_of(kept, footer), page_of(kept, QStringLiteral("Gesamtbetrag:")));
    // The last totals row moves to the next page, taking the footer's page with it.
    EXPECT_EQ(page_of(kept, QStringLiteral("Gesamtbetrag:")), page_of(loose, QStringLiteral("Gesamtbetrag:")) + 1);
    // Only the last row goes over; the rows above it stay where they were.
    EXPECT_EQ(page_of(kept, QStringLiteral("Nettobetrag:")), page_of(loose, QStringLiteral("Nettobetrag:")));
    // Keeping moves content but adds no page.
    EXPECT_EQ(kept.size(), loose.size());
}

}  // namespace
}  // namespace tabulon
