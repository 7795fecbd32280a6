#include "zugferd/layout_fonts.h"
#include "zugferd/text_lines.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// Words the line breaker cannot break take the quick way when they fit into the slack; the
// lines must be those the breaker itself gives.
TEST(TextLines, UnbreakableWordsWiderThanTheColumnUseTheSlackOrBreakInside)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    const FontPair fonts = _register_fonts();
    const QFont font(fonts.first, 9);
    const QFontMetricsF metrics(font, &writer);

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qreal width = metrics.horizontalAdvance(c.text) + c.room;
        EXPECT_EQ(TextLines(c.text, font, width, &writer, c.slack).count(), c.lines);
    }
}

}  // namespace
}  // namespace tabulon
