#pragma once

#include "page_layout/font_face.h"
#include "page_layout/layout_font.h"
#include "page_layout/rgb_color.h"

#include <QString>
#include <Qt>

#include <vector>

namespace tabulon {

class PageWriter;
class ShapeCache;

// A plain text broken into lines that fit a width. The text is never interpreted as markup;
// line breaks inside it (e.g. Alt+Enter in an Excel cell) start a new line. Lines break after
// blanks and after a hyphen, dash or slash that precedes a letter; a single word wider than
// `width` may use up to `slack` more room (a cell's padding), and only a word wider than that is
// broken inside, rather than running past the edge.
//
// The text is shaped once; breaking walks its characters once or, when a word must be broken
// inside, twice, so the cost grows with the text's length and never with its square.
class TextLines
{
public:
    // Shapes through `shapes`. Throws LayoutError when `font` has no face.
    TextLines(const QString& text, const LayoutFont& font, ShapeCache& shapes, qreal width, qreal slack = 0);

    // At least one, so that an empty text still takes one line's room.
    qsizetype count() const { return lines_.empty() ? 1 : static_cast<qsizetype>(lines_.size()); }

    // Width of one line in points, as drawn.
    qreal width(qsizetype line) const { return lines_[static_cast<size_t>(line)].width; }

    // Draws the lines from `top` down, one per `pitch`, aligned left or right between `left`
    // and `right`.
    void draw(PageWriter& page, RgbColor color, qreal left, qreal right, qreal top, qreal pitch,
              Qt::Alignment alignment) const;

private:
    struct Line {
        uint32_t first_glyph = 0;
        uint32_t end_glyph = 0;
        uint32_t text_end = 0;  // where the characters of the line's last glyph end
        qreal width = 0;
    };

    // What only breaking needs. It lives on the stack of the constructor rather than in the
    // object: a long invoice keeps tens of thousands of measured texts until its pages are drawn.
    struct Breaking {
        std::vector<std::pair<qsizetype, qsizetype>> paragraphs;  // [start, end) between hard breaks
        std::vector<int32_t> char_advances;  // each glyph's advance, at its first character
        std::vector<uint32_t> first_glyph;   // per character: first glyph at or after it
    };

    void break_lines(const Breaking& breaking, qreal limit, bool anywhere);
    qsizetype line_end(const Breaking& breaking, qsizetype start, qsizetype end, qreal limit, bool anywhere) const;
    bool starts_cluster(const Breaking& breaking, qsizetype index) const;
    void add_line(const Breaking& breaking, qsizetype start, qsizetype end);

    QString text_;
    LayoutFont font_;
    ShapedText shaped_;
    std::vector<Line> lines_;
};

}  // namespace tabulon
