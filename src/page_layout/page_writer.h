#pragma once

#include "page_layout/glyph_run.h"
#include "page_layout/layout_font.h"
#include "page_layout/line_pen.h"
#include "page_layout/pdf_deflater.h"
#include "page_layout/rgb_color.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QPDF;

namespace tabulon {

// Writes the invoice pages as PDF content streams, in points from the top left of the page:
// one stream per page, compressed once when the page is done; text as one TJ of glyph ids per
// run, with the kerning as adjustments against the font's own widths. The fonts are embedded at
// the end, each as a subset of the glyphs the pages used. Characters a face lacks are left out
// (their room stays) and named in one warning when the pages are finished.
class PageWriter
{
public:
    explicit PageWriter(QSizeF page_size);

    // Ends the current page, if any, and starts the next one.
    void start_page();
    int page_count() const { return static_cast<int>(pages_.size()) + (page_open_ ? 1 : 0); }

    void fill_rect(const QRectF& rect, RgbColor color);
    void stroke_line(QPointF from, QPointF to, const LinePen& pen);
    // One run of glyphs whose baseline starts at `origin`.
    void show_glyphs(const LayoutFont& font, RgbColor color, QPointF origin, const GlyphRun& run);

    // Adds the pages, their shared resources and the font subsets to `document`, and logs the
    // characters the fonts lacked (one warning). Throws
    // LayoutError when a page cannot be compressed or a font cannot be reduced.
    void finish(QPDF& document);

private:
    // What the pages use of one face: its resource name, and per glyph whether it is used and
    // the characters it stands for.
    struct FontUse {
        std::shared_ptr<const FontFace> face;
        std::string resource;
        std::vector<bool> used;
        std::vector<QString> texts;
        bool missing = false;  // lacks a character the pages show
    };

    FontUse& font_use(const std::shared_ptr<const FontFace>& face);
    void end_page();
    void note_missing(FontUse& use, QStringView characters);
    void warn_missing() const;
    void set_fill(RgbColor color);
    void append_point(QPointF point);

    QSizeF page_size_;
    std::vector<FontUse> fonts_;
    std::set<char32_t> missing_;
    PdfDeflater deflater_;
    std::vector<std::string> pages_;  // compressed content streams
    std::string content_;
    bool page_open_ = false;
    std::optional<RgbColor> fill_;
    std::optional<RgbColor> stroke_;
    std::optional<qreal> line_width_;
    const FontFace* text_face_ = nullptr;
    qreal text_size_ = 0;
};

}  // namespace tabulon
