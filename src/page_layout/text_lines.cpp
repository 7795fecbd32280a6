/*
 * Breaks a plain text into lines. The constructor cuts the text at hard breaks, shapes each
 * paragraph into one glyph run, and builds per-character advance and first-glyph tables. It then
 * breaks every paragraph greedily through line_end, and breaks everything again with cuts inside
 * words when a line is wider than width plus slack. Each line keeps only a glyph range, its text
 * end and its width in points, and draw sets those ranges one pitch apart.
 */
#include "page_layout/text_lines.h"

#include "page_layout/layout_error.h"
#include "page_layout/page_writer.h"
#include "page_layout/shape_cache.h"

#include <algorithm>

namespace tabulon {
namespace {

// Hard breaks end a paragraph and are left out of the shaped ranges, so they get no glyph of their
// own.
bool is_hard_break(QChar ch)
{
    return ch == u'\n' || ch == u'\r' || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator;
}

// Blanks a line may break after; the no-break spaces keep numbers and units together.
bool is_blank(QChar ch)
{
    return ch == u' ' || ch == u'\t'
           || (ch.category() == QChar::Separator_Space && ch != QChar::Nbsp && ch != QChar(0x202f)
               && ch != QChar(0x2007));
}

// A hyphen, dash or slash lets the line break after it, unless a number follows ("10-20", "-5").
bool breaks_after(QChar ch, QChar next)
{
    const bool mark = ch == u'-' || ch == u'/' || ch == QChar(0x2013) || ch == QChar(0x2014);
    return mark && !next.isDigit() && !is_blank(next);
}

}  // namespace

TextLines::TextLines(const QString& text, const LayoutFont& font, ShapeCache& shapes, qreal width, qreal slack)
    : text_(text)
    , font_(font)
{
    if (!font_.face) {
        throw LayoutError("Für einen Text der Rechnungsseite ist keine Schrift gewählt.");
    }
    const FontFace& face = *font_.face;
    // Read through `text`: the writable operator[] of the member would copy the text it shares.
    const auto length = text.size();
    Breaking breaking;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= length; ++i) {
        if (i < length && !is_hard_break(text[i])) {
            continue;
        }
        // Each paragraph's glyphs are appended to shaped_, so one glyph array covers the whole
        // text in order.
        breaking.paragraphs.emplace_back(start, i);
        shapes.shape(face, QStringView(text).mid(start, i - start), static_cast<uint32_t>(start), shaped_);
        // "\r\n" is one break.
        if (i + 1 < length && text[i] == u'\r' && text[i + 1] == u'\n') {
            ++i;
        }
        start = i + 1;
    }

    std::vector<int32_t>& char_advances = breaking.char_advances;
    std::vector<uint32_t>& first_glyph = breaking.first_glyph;
    char_advances.assign(static_cast<size_t>(length), 0);
    first_glyph.assign(static_cast<size_t>(length) + 1, static_cast<uint32_t>(shaped_.glyphs.size()));
    // Walking the glyphs backwards leaves each character its lowest glyph, and the pass below
    // gives glyphless characters the next glyph. For "ab\ncd" with glyphs on clusters 0, 1, 3 and
    // 4, this yields 0, 1, 2, 2, 3, 4 (the last entry is the sentinel), so characters [start, end)
    // map to glyphs [first_glyph[start], first_glyph[end]).
    for (size_t g = shaped_.glyphs.size(); g-- > 0;) {
        char_advances[shaped_.glyphs[g].cluster] += shaped_.glyphs[g].advance;
        first_glyph[shaped_.glyphs[g].cluster] = static_cast<uint32_t>(g);
    }
    for (qsizetype c = length; c-- > 0;) {
        first_glyph[static_cast<size_t>(c)] =
            std::min(first_glyph[static_cast<size_t>(c)], first_glyph[static_cast<size_t>(c) + 1]);
    }

    // Limits are compared in font design units, the unit of the glyph advances. Only when the
    // normal pass leaves a line wider than width plus slack is everything broken again with cuts
    // inside words.
    const qreal units_per_point = face.units_per_em() / font_.size;
    break_lines(breaking, width * units_per_point, false);
    const bool too_wide = std::any_of(lines_.begin(), lines_.end(), [&](const Line& line) { return line.width > width + slack; });
    if (too_wide) {
        break_lines(breaking, width * units_per_point, true);
    }
}

bool TextLines::starts_cluster(const Breaking& breaking, qsizetype index) const
{
    const uint32_t glyph = breaking.first_glyph[static_cast<size_t>(index)];
    // True only when some glyph's cluster begins exactly at `index`, so a cut never falls inside a
    // multi-character cluster.
    return glyph < shaped_.glyphs.size() && shaped_.glyphs[glyph].cluster == static_cast<uint32_t>(index);
}

void TextLines::break_lines(const Breaking& breaking, qreal limit, bool anywhere)
{
    lines_.clear();
    for (const auto& [start, end] : breaking.paragraphs) {
        // An empty paragraph, as between two hard breaks in a row, still yields one empty line, so
        // it takes a line's room.
        if (start == end) {
            add_line(breaking, start, start);
            continue;
        }
        qsizetype from = start;
        while (from < end) {
            const qsizetype to = line_end(breaking, from, end, limit, anywhere);
            qsizetype kept = to;
            // Blanks at the line's end are left out of its glyphs and width, and blanks at the
            // next line's start are skipped.
            while (kept > from && is_blank(text_.at(kept - 1))) {
                --kept;
            }
            add_line(breaking, from, kept);
            from = to;
            while (from < end && is_blank(text_.at(from))) {
                ++from;
            }
        }
    }
}

// Where the line that starts at `start` ends: after the last blank or break mark that keeps it
// within `limit` (design units); blanks at its end hang past the limit. A word wider than the
// line runs on to its end, or with `anywhere` is cut where the limit falls.
qsizetype TextLines::line_end(const Breaking& breaking, qsizetype start, qsizetype end, qreal limit,
                              bool anywhere) const
{
    // Example: with a limit of 100 units and 30 units per character, in "ab cd" the blank brings x
    // to 90 and sets the opportunity to 3. Then "c" would reach 120, so the line ends at 3 and
    // keeps "ab".
    qreal x = 0;
    qsizetype opportunity = -1;
    bool overflowing = false;
    for (qsizetype i = start; i < end; ++i) {
        const QChar ch = text_[i];
        const qreal advance = breaking.char_advances[static_cast<size_t>(i)];
        if (is_blank(ch)) {
            if (overflowing) {
                return i;
            }
            x += advance;
            opportunity = i + 1;
            continue;
        }
        // Requiring i > start lets every line take at least one character, so breaking always
        // advances. Once overflowing, the word runs on to the next blank or break mark.
        if (!overflowing && i > start && x + advance > limit && starts_cluster(breaking, i)) {
            if (opportunity > start) {
                return opportunity;
            }
            if (anywhere) {
                return i;
            }
            overflowing = true;
        }
        x += advance;
        if (i + 1 < end && breaks_after(ch, text_[i + 1])) {
            if (overflowing) {
                return i + 1;
            }
            opportunity = i + 1;
        }
    }
    return end;
}

void TextLines::add_line(const Breaking& breaking, qsizetype start, qsizetype end)
{
    Line line;
    // The line owns the glyphs from start's first glyph up to end's first glyph. Its width is
    // their advances converted from design units to points.
    line.first_glyph = breaking.first_glyph[static_cast<size_t>(start)];
    line.end_glyph = breaking.first_glyph[static_cast<size_t>(end)];
    line.text_end = static_cast<uint32_t>(end);
    int64_t units = 0;
    for (uint32_t g = line.first_glyph; g < line.end_glyph; ++g) {
        units += shaped_.glyphs[g].advance;
    }
    line.width = static_cast<qreal>(units) * font_.size / font_.face->units_per_em();
    lines_.push_back(line);
}

void TextLines::draw(PageWriter& page, RgbColor color, qreal left, qreal right, qreal top, qreal pitch,
                     Qt::Alignment alignment) const
{
    const FontFace& face = *font_.face;
    const qreal ascent = face.ascent() * font_.size / face.units_per_em();
    const qreal descent = face.descent() * font_.size / face.units_per_em();
    // Centre the font's height in the pitch so that tall and short pitches look balanced.
    const qreal first_baseline = top + (pitch - (ascent + descent)) / 2 + ascent;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        // Empty lines draw nothing but keep their index, so later lines still move down one pitch
        // each.
        if (line.first_glyph == line.end_glyph) {
            continue;
        }
        const qreal x = alignment.testFlag(Qt::AlignRight) ? right - line.width : left;
        page.show_glyphs(font_, color, QPointF(x, first_baseline + static_cast<qreal>(i) * pitch),
                         GlyphRun{&shaped_, line.first_glyph, line.end_glyph, text_, line.text_end});
    }
}

}  // namespace tabulon
