/*
 * Tests page breaking in FlowDocument. Tables, paragraphs and spacers are appended in order and
 * rendered to PDF, then PdfProbe reads each page's words back for comparison in reading order. The
 * cases check keep-with-next: a kept table moves its last row to the next page together with the
 * following block, a split table's later piece does the same, and a kept spacer at a break is
 * dropped. A kept run longer than a frame breaks as usual. With the frame exactly ten lines high,
 * the row counts decide where each break falls.
 */
#include "page_layout/flow_document.h"
#include "page_layout/layout_fonts.h"
#include "page_layout/paragraph_block.h"
#include "page_layout/spacer_block.h"
#include "page_layout/table_block.h"

#include "pdf_probe.h"

#include <gtest/gtest.h>

#include <functional>

namespace tabulon {
namespace {

using test::PdfProbe;

// Every table row and paragraph here is one line of 18 pt (10 pt text at the cells' pitch of 1.2
// plus 3 pt padding above and below), and the frame holds exactly ten of them.
constexpr qreal LINE = 18;
constexpr qreal MARGIN = 20;
constexpr qreal FRAME_HEIGHT = 10 * LINE;

using Blocks = std::vector<std::unique_ptr<FlowBlock>>;

LayoutFont text_font()
{
    // Takes the first of the registered fonts at 10 pt, the size the 18 pt line height is worked
    // out from.
    return layout_font(_register_fonts().first, 10);
}

QStringList rows(int first, int last)
{
    QStringList texts;
    for (int i = first; i <= last; ++i) {
        texts << QStringLiteral("Zeile%1").arg(i);
    }
    return texts;
}

// Builds a one-column table, 200 pt wide, whose rows read Zeile1 up to Zeile followed by count,
// each one line high.
std::unique_ptr<FlowBlock> table(int count, bool keep_with_next = false)
{
    QList<TableBlock::Row> table_rows;
    for (const QString& text : rows(1, count)) {
        TableCell cell;
        cell.text = text;
        cell.font = text_font();
        table_rows << TableBlock::Row{cell};
    }
    auto block = std::make_unique<TableBlock>(QList<qreal>{200}, std::move(table_rows));
    block->set_keep_with_next(keep_with_next);
    return block;
}

// The pitch is LINE, so a one-line paragraph takes the same 18 pt as a table row.
std::unique_ptr<FlowBlock> paragraph(const QString& text, bool keep_with_next = false)
{
    ParagraphStyle style;
    style.font = text_font();
    style.pitch = LINE;
    auto block = std::make_unique<ParagraphBlock>(text, style);
    block->set_keep_with_next(keep_with_next);
    return block;
}

// A fold expression pushes each unique_ptr in argument order. An initializer list cannot be used
// here because it only hands out copies, and unique_ptr cannot be copied.
template <typename... Parts>
Blocks blocks(Parts&&... parts)
{
    Blocks list;
    (list.push_back(std::forward<Parts>(parts)), ...);
    return list;
}

// blocks is a factory rather than a stored list, so the QList of cases can be copied; a list of
// unique_ptr could not be, and each run moves fresh blocks into its document.
struct FlowCase {
    const char* name;
    std::function<Blocks()> blocks;
    QList<QStringList> pages;  // the words of each page in reading order
};

TEST(FlowDocument, BlocksThatKeepWithTheNextShareItsPage)
{
    if (!PdfProbe::available()) {
        GTEST_SKIP() << "poppler-utils (pdftotext, pdffonts) not installed";
    }
    const QList<FlowCase> cases{
        {"a table filling the page keeps its last row with the next block",
         [] { return blocks(table(10, true), paragraph(QStringLiteral("Fuss"))); },
         {rows(1, 9), rows(10, 10) << QStringLiteral("Fuss")}},
        {"without keeping, the next block opens a page alone",
         [] { return blocks(table(10), paragraph(QStringLiteral("Fuss"))); },
         {rows(1, 10), {QStringLiteral("Fuss")}}},
        {"the piece of a split table that starts a page still keeps its last row back",
         [] { return blocks(paragraph(QStringLiteral("Kopf")), table(19, true), paragraph(QStringLiteral("Fuss"))); },
         {QStringList{QStringLiteral("Kopf")} + rows(1, 9), rows(10, 18), rows(19, 19) << QStringLiteral("Fuss")}},
        {"a run of kept paragraphs moves as a whole",
         [] {
             // Eight rows leave room for two lines, but the three paragraphs kept together need
             // three, so all three move to page two.
             return blocks(table(8), paragraph(QStringLiteral("Erster"), true), paragraph(QStringLiteral("Zweiter"), true),
                           paragraph(QStringLiteral("Dritter")));
         },
         {rows(1, 8), {QStringLiteral("Erster"), QStringLiteral("Zweiter"), QStringLiteral("Dritter")}}},
        {"a kept spacer at the break is dropped, not carried to the next page",
         [] {
             // Nine rows and the half-line spacer leave no room for the paragraph. Because the
             // spacer is kept with it, the break falls before the spacer, and the spacer is
             // dropped so the paragraph starts at the top of page two.
             auto spacer = std::make_unique<SpacerBlock>(LINE / 2);
             spacer->set_keep_with_next(true);
             return blocks(table(9), std::move(spacer), paragraph(QStringLiteral("Fuss")));
         },
         {rows(1, 9), {QStringLiteral("Fuss")}}},
        {"blocks kept together that fill a whole frame flow as usual",
         [] {
             // The kept run of Erster and Folge1 to Folge11 is twelve lines, more than a frame, so
             // it is not moved as a whole. Page one fills up with Erster and Folge1 after the
             // eight rows.
             Blocks list = blocks(table(8), paragraph(QStringLiteral("Erster"), true));
             for (int i = 1; i <= 11; ++i) {
                 list.push_back(paragraph(QStringLiteral("Folge%1").arg(i), i < 11));
             }
             return list;
         },
         {rows(1, 8) << QStringLiteral("Erster") << QStringLiteral("Folge1"),
          {QStringLiteral("Folge2"), QStringLiteral("Folge3"), QStringLiteral("Folge4"), QStringLiteral("Folge5"),
           QStringLiteral("Folge6"), QStringLiteral("Folge7"), QStringLiteral("Folge8"), QStringLiteral("Folge9"),
           QStringLiteral("Folge10"), QStringLiteral("Folge11")}}},
    };
    for (const FlowCase& c : cases) {
        // The page is 300 pt wide and as tall as the frame plus the top and bottom margins, so
        // each frame holds ten 18 pt lines.
        FlowDocument document(QSizeF(300, FRAME_HEIGHT + 2 * MARGIN), QMarginsF(MARGIN, MARGIN, MARGIN, MARGIN));
        for (auto& block : c.blocks()) {
            document.append(std::move(block));
        }
        const PdfProbe probe(document.render());
        // ASSERT ends the test on a page count mismatch, since c.pages[page - 1] would otherwise
        // be read out of range.
        ASSERT_EQ(document.page_count(), c.pages.size()) << c.name;
        for (int page = 1; page <= document.page_count(); ++page) {
            const auto words = probe.words(page);
            QStringList texts;
            for (const auto& [text, box] : words) {
                texts << text;
            }
            EXPECT_EQ(texts, c.pages[page - 1]) << c.name << ", page " << page;
            // Comes after the text comparison so a mismatch is still reported; words.first() below
            // needs a page with words.
            ASSERT_FALSE(words.isEmpty()) << c.name << ", page " << page;
            // Each page starts at the top of its frame; no space is carried over.
            EXPECT_LT(words.first().second.top(), MARGIN + LINE / 2) << c.name << ", page " << page;
        }
    }
}

}  // namespace
}  // namespace tabulon
