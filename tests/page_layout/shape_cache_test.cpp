#include "page_layout/layout_fonts.h"
#include "page_layout/shape_cache.h"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// Shaping word by word from the cache sets every text exactly as shaping it whole: the same
// glyphs, the same advances with kerning, the same clusters, in both faces of the layout (DejaVu
// here), also when the words were cached from other texts first.
TEST(ShapeCache, WordByWordGivesTheGlyphsOfTheWholeText)
{
    const QString texts[] = {
        QStringLiteral("AVATAR Tw To Ty Wa Yo P. F, L\u2019A \u201eJa\u201c"),
        QStringLiteral("Artikel 17 \u2013 Schraube verzinkt, Gr\u00f6\u00dfe 8"),
        QStringLiteral("  zwei  Blanks, ein\u00a0gesch\u00fctzter, Tab\tund Ende "),
        QStringLiteral("1.234,56 \u20ac  Stk  19 %"),
        QStringLiteral("T A V . Y , W"),
        QString(),
    };
    const FontPair fonts = _register_fonts();
    for (const QString& name : {fonts.first, fonts.second}) {
        const LayoutFont font = layout_font(name, 9);
        ShapeCache shapes;
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            ShapedText whole;
            font.face->shape(text, 3, whole);
            ShapedText cached;
            shapes.shape(*font.face, text, 3, cached);
            ASSERT_EQ(cached.glyphs.size(), whole.glyphs.size());
            for (size_t g = 0; g < whole.glyphs.size(); ++g) {
                EXPECT_EQ(cached.glyphs[g].id, whole.glyphs[g].id) << "glyph " << g;
                EXPECT_EQ(cached.glyphs[g].advance, whole.glyphs[g].advance) << "glyph " << g;
                EXPECT_EQ(cached.glyphs[g].cluster, whole.glyphs[g].cluster) << "glyph " << g;
            }
        }
    }
}

}  // namespace
}  // namespace tabulon
