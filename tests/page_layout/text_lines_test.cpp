#include "page_layout/layout_fonts.h"
#include "page_layout/shape_cache.h"
#include "page_layout/text_lines.h"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

LayoutFont body_font()
{
    return layout_font(_register_fonts().first, 9);
}

TextLines lines_of(const QString& text, qreal width, qreal slack = 0)
{
    ShapeCache shapes;
    return TextLines(text, body_font(), shapes, width, slack);
}

// The width a text takes on one line.
qreal one_line_width(const QString& text)
{
    return lines_of(text, 1e9).width(0);
}

// Words that cannot be broken stay on one line when they fit into the slack; beyond it they are
// broken inside.
TEST(TextLines, UnbreakableWordsWiderThanTheColumnUseTheSlackOrBreakInside)
{
    // The column is as wide as the text plus `room` (negative: narrower).
    struct Case {
        const char* name;
        QString text;
        qreal room;
        qreal slack;
        qsizetype lines;
    };
    const Case cases[] = {
        {"fits", QStringLiteral("10000"), 2, 0, 1},
        {"into the slack", QStringLiteral("10000"), -2, 4, 1},
        {"exactly the slack", QStringLiteral("10000"), -2, 2, 1},
        {"beyond the slack", QStringLiteral("10000"), -2, 1, 2},
        {"letters and digits", QStringLiteral("Ab12cD"), -2, 1, 2},
        {"a space may break", QStringLiteral("100 00"), -2, 6, 2},
        {"a hyphen may break", QStringLiteral("Abc-Def"), -2, 6, 2},
        {"not before a number", QStringLiteral("10-20"), -2, 6, 1},
        {"a no-break space holds", QStringLiteral("100\u00a0kg"), -2, 6, 1},
        {"blanks at the end hang", QStringLiteral("Abc   "), 0.5, 0, 1},
        {"hard breaks", QStringLiteral("a\nb\r\nc\rd"), 100, 0, 4},
        {"an empty text", QString(), 10, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qreal width = one_line_width(c.text.trimmed()) + c.room;
        EXPECT_EQ(lines_of(c.text, width, c.slack).count(), c.lines);
    }
}

// Lines are filled word by word and measured as set: the first line takes as many words as fit.
TEST(TextLines, LinesTakeTheWordsThatFitAndAreMeasuredAsSet)
{
    const QString text = QStringLiteral("Wartung der Heizungsanlage im Erdgeschoss");
    const qreal three_words = one_line_width(QStringLiteral("Wartung der Heizungsanlage"));
    const TextLines lines = lines_of(text, three_words + 1);
    ASSERT_EQ(lines.count(), 2);
    EXPECT_NEAR(lines.width(0), three_words, 1e-9);
    EXPECT_NEAR(lines.width(1), one_line_width(QStringLiteral("im Erdgeschoss")), 0.01);
}

// One word of 200,000 characters in a narrow column: breaking it must not measure every line
// from the start of the text again (that took minutes for a megabyte); each line fits.
TEST(TextLines, AHugeWordIsBrokenInOnePass)
{
    const QString word = QStringLiteral("Holzpflegeöl").repeated(200000 / 12);
    const qreal width = 100;
    const TextLines lines = lines_of(word, width);
    ASSERT_GT(lines.count(), 1000);
    for (qsizetype i = 0; i < lines.count(); ++i) {
        ASSERT_LE(lines.width(i), width) << "line " << i;
    }
    EXPECT_GT(lines.width(0), width - one_line_width(QStringLiteral("W")));
}

}  // namespace
}  // namespace tabulon
