/*
 * Writes PDF page content as text, one string per page, and remembers the fill colour, stroke
 * colour, line width and current font so that each operator is written only when its value
 * changes. Callers give coordinates with y growing downward from the top, and append_point flips
 * them into PDF's bottom-up space. Glyph runs become hex glyph IDs inside TJ arrays with kerning
 * adjustments between them. Every face in use gets a resource name and a record of its glyphs and
 * the text they stand for. The order is start_page, then the drawing calls, then finish, which
 * closes the open page, warns about missing characters, embeds each face's used glyphs and adds
 * every page to the document with one shared resource dictionary.
 */
#include "page_layout/page_writer.h"

#include "page_layout/pdf_font.h"
#include "page_layout/pdf_number.h"
#include "page_layout/qpdf_bytes.h"
#include "platform/logging.h"

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QStringList>

namespace tabulon {
namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// Four hex digits, high nibble first, so glyph 0x01A3 becomes "01A3"; bits above the low 16 are
// dropped.
void append_glyph(std::string& out, uint32_t glyph)
{
    out += HEX[(glyph >> 12) & 0xf];
    out += HEX[(glyph >> 8) & 0xf];
    out += HEX[(glyph >> 4) & 0xf];
    out += HEX[glyph & 0xf];
}

// The 0–255 components are scaled to 0–1 with three decimals, so 128 becomes 0.502; `op` carries
// the operator and its newline.
void append_color(std::string& out, RgbColor color, const char* op)
{
    _append_pdf_number(out, color.red / 255.0, 3);
    out += ' ';
    _append_pdf_number(out, color.green / 255.0, 3);
    out += ' ';
    _append_pdf_number(out, color.blue / 255.0, 3);
    out += op;
}

}  // namespace

PageWriter::PageWriter(QSizeF page_size) : page_size_(page_size) {}

void PageWriter::start_page()
{
    // Opening a page while another is open finishes the earlier one first.
    if (page_open_) {
        end_page();
    }
    page_open_ = true;
    content_.clear();
    // Each page's content starts from the default graphics state.
    fill_.reset();
    stroke_.reset();
    line_width_.reset();
    text_face_ = nullptr;
}

void PageWriter::end_page()
{
    // Each page is compressed as soon as it ends; finish declares these streams FlateDecode.
    pages_.push_back(deflater_.deflate(content_, "Der Inhalt einer Rechnungsseite"));
    content_.clear();
    page_open_ = false;
}

void PageWriter::append_point(QPointF point)
{
    _append_pdf_number(content_, point.x());
    content_ += ' ';
    // The y flip: on an A4 page of height 841.89, y = 100 from the top becomes 741.89.
    _append_pdf_number(content_, page_size_.height() - point.y());
}

void PageWriter::set_fill(RgbColor color)
{
    if (fill_ != color) {
        append_color(content_, color, " rg\n");
        fill_ = color;
    }
}

void PageWriter::fill_rect(const QRectF& rect, RgbColor color)
{
    set_fill(color);
    // With y downward, bottomLeft has the larger y, and after the flip it becomes the lower-left
    // corner that `re` expects.
    append_point(rect.bottomLeft());
    content_ += ' ';
    _append_pdf_number(content_, rect.width());
    content_ += ' ';
    _append_pdf_number(content_, rect.height());
    content_ += " re f\n";
}

void PageWriter::stroke_line(QPointF from, QPointF to, const LinePen& pen)
{
    // Stroke colour and width are tracked apart from the fill, because PDF keeps separate state
    // for each.
    if (stroke_ != pen.color) {
        append_color(content_, pen.color, " RG\n");
        stroke_ = pen.color;
    }
    if (line_width_ != pen.width) {
        _append_pdf_number(content_, pen.width);
        content_ += " w\n";
        line_width_ = pen.width;
    }
    append_point(from);
    content_ += " m ";
    append_point(to);
    content_ += " l S\n";
}

PageWriter::FontUse& PageWriter::font_use(const std::shared_ptr<const FontFace>& face)
{
    // Faces are matched by pointer identity; resources are numbered F1, F2, … in the order of
    // first use.
    for (FontUse& use : fonts_) {
        if (use.face == face) {
            return use;
        }
    }
    FontUse use;
    use.face = face;
    use.resource = "F" + std::to_string(fonts_.size() + 1);
    fonts_.push_back(std::move(use));
    return fonts_.back();
}

void PageWriter::show_glyphs(const LayoutFont& font, RgbColor color, QPointF origin, const GlyphRun& run)
{
    FontUse& use = font_use(font.face);
    const FontFace& face = *font.face;
    const ShapedText& shaped = *run.shaped;
    set_fill(color);
    // The font belongs to the graphics state, which outlasts the text object: set it on change.
    if (text_face_ != &face || text_size_ != font.size) {
        content_ += '/';
        content_ += use.resource;
        content_ += ' ';
        _append_pdf_number(content_, font.size);
        content_ += " Tf\n";
        text_face_ = &face;
        text_size_ = font.size;
    }
    // Each BT resets the text matrix, so Td places the run at the absolute origin.
    content_ += "BT ";
    append_point(origin);
    content_ += " Td [<";
    // Converts font units to thousandths of an em; with 2048 units per em, one unit is 0.488.
    const double per_unit = 1000.0 / face.units_per_em();
    // How far the pen must still move before the next glyph, in thousandths of an em (TJ counts
    // them against the writing direction).
    double pending = 0;
    for (uint32_t g = run.first; g < run.end; ++g) {
        const uint32_t glyph = shaped.glyphs[g].id;
        const int32_t advance = shaped.glyphs[g].advance;
        const uint32_t cluster = shaped.glyphs[g].cluster;
        // The characters of the glyph's cluster.
        const auto cluster_text = [&] {
            // The cluster's text runs from its own index to the next differing cluster in the run,
            // or else to run.text_end.
            uint32_t text_end = run.text_end;
            for (uint32_t next = g + 1; next < run.end; ++next) {
                if (shaped.glyphs[next].cluster != cluster) {
                    text_end = shaped.glyphs[next].cluster;
                    break;
                }
            }
            return run.text.mid(cluster, text_end > cluster ? text_end - cluster : 0);
        };
        if (glyph == 0) {
            // PDF/A forbids showing .notdef: the characters the face lacks leave their gap only.
            note_missing(use, cluster_text());
            // A skipped glyph adds its shaped advance to the pending move, so the following glyph
            // still lands at its shaped position.
            pending -= advance * per_unit;
            continue;
        }
        // An adjustment that would print as zero at two decimals is left out; writing one closes
        // the hex string, inserts the number and reopens it.
        if (pending >= 0.005 || pending <= -0.005) {
            content_ += '>';
            _append_pdf_number(content_, pending);
            content_ += '<';
        }
        // used and texts grow together so that every glyph ID indexes both.
        if (glyph >= use.used.size()) {
            use.used.resize(glyph + 1, false);
            use.texts.resize(glyph + 1);
        }
        if (!use.used[glyph]) {
            use.used[glyph] = true;
            // What a reader copies or searches for the glyph: its cluster's characters, once.
            if (g == run.first || shaped.glyphs[g - 1].cluster != cluster) {
                use.texts[glyph] = cluster_text().toString();
            }
        }
        append_glyph(content_, glyph);
        // The font's width moves the pen; the difference to the shaped advance is the kerning.
        pending = _round_pdf_number(face.advance(glyph) * per_unit) - advance * per_unit;
    }
    content_ += ">] TJ ET\n";
}

void PageWriter::note_missing(FontUse& use, QStringView characters)
{
    // A face counts as missing characters only when the gap stood for actual text; missing_
    // collects them across all pages for a single warning.
    use.missing = use.missing || !characters.isEmpty();
    for (const char32_t character : characters.toUcs4()) {
        missing_.insert(character);
    }
}

void PageWriter::warn_missing() const
{
    if (missing_.empty()) {
        return;
    }
    QStringList characters;
    for (const char32_t character : missing_) {
        // A character that cannot be printed shows as empty quotes, with its code padded to four
        // hex digits, so 0xA0 reads U+00A0.
        const QString shown = QChar::isPrint(character) ? QString::fromUcs4(&character, 1) : QString();
        characters << QStringLiteral("\u201e%1\u201c (U+%2)")
                          .arg(shown, QString::number(character, 16).toUpper().rightJustified(4, u'0'));
    }
    QStringList faces;
    for (const FontUse& use : fonts_) {
        if (use.missing) {
            faces << QString::fromLatin1(use.face->postscript_name());
        }
    }
    qCWarning(lc_zugferd).noquote() << QStringLiteral(
                                           "Zeichen %1 fehlen in der Schrift %2 \u2013 auf der Rechnungsseite nicht "
                                           "darstellbar.")
                                           .arg(characters.join(QStringLiteral(", ")), faces.join(QStringLiteral(", ")));
}

void PageWriter::finish(QPDF& document)
{
    if (page_open_) {
        end_page();
    }
    warn_missing();
    QPDFObjectHandle font_dict = QPDFObjectHandle::newDictionary();
    for (const FontUse& use : fonts_) {
        std::vector<uint32_t> glyphs;
        std::vector<QString> texts;
        // The glyph IDs are collected in ascending order, each paired with its text, and only
        // those are embedded.
        for (uint32_t glyph = 0; glyph < use.used.size(); ++glyph) {
            if (use.used[glyph]) {
                glyphs.push_back(glyph);
                texts.push_back(use.texts[glyph]);
            }
        }
        font_dict.replaceKey("/" + use.resource, _embed_font(document, *use.face, glyphs, texts));
    }
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", font_dict);
    // One indirect resource dictionary is referenced by every page.
    resources = document.makeIndirectObject(resources);

    QPDFObjectHandle media_box = QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
        QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
        QPDFObjectHandle::newReal(page_size_.width(), 4), QPDFObjectHandle::newReal(page_size_.height(), 4)});
    QPDFPageDocumentHelper pages(document);
    for (std::string& content : pages_) {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&document);
        stream.replaceStreamData(std::move(content), QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        // Each page gets its own copy of the MediaBox array.
        page.replaceKey("/MediaBox", media_box.shallowCopy());
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", stream);
        // Passing false appends the page after the pages the document already has.
        pages.addPage(QPDFPageObjectHelper(document.makeIndirectObject(page)), false);
    }
    pages_.clear();
}

}  // namespace tabulon
