#include "page_layout/page_writer.h"

#include "page_layout/layout_error.h"
#include "page_layout/pdf_font.h"
#include "page_layout/pdf_number.h"
#include "page_layout/qpdf_bytes.h"

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <zlib.h>

namespace tabulon {
namespace {

constexpr char HEX[] = "0123456789ABCDEF";

void append_glyph(std::string& out, uint32_t glyph)
{
    out += HEX[(glyph >> 12) & 0xf];
    out += HEX[(glyph >> 8) & 0xf];
    out += HEX[(glyph >> 4) & 0xf];
    out += HEX[glyph & 0xf];
}

void append_color(std::string& out, RgbColor color, const char* op)
{
    _append_pdf_number(out, color.red / 255.0, 3);
    out += ' ';
    _append_pdf_number(out, color.green / 255.0, 3);
    out += ' ';
    _append_pdf_number(out, color.blue / 255.0, 3);
    out += op;
}

std::string deflated(const std::string& content)
{
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
                  static_cast<uLong>(content.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK) {
        throw LayoutError("Der Inhalt einer Rechnungsseite ließ sich nicht komprimieren.");
    }
    out.resize(size);
    return out;
}

}  // namespace

PageWriter::PageWriter(QSizeF page_size) : page_size_(page_size) {}

void PageWriter::start_page()
{
    if (page_open_) {
        end_page();
    }
    page_open_ = true;
    content_.clear();
    // Each page's content starts from the default graphics state.
    fill_.reset();
    stroke_.reset();
    line_width_.reset();
}

void PageWriter::end_page()
{
    pages_.push_back(deflated(content_));
    content_.clear();
    page_open_ = false;
}

void PageWriter::append_point(QPointF point)
{
    _append_pdf_number(content_, point.x());
    content_ += ' ';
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
    append_point(rect.bottomLeft());
    content_ += ' ';
    _append_pdf_number(content_, rect.width());
    content_ += ' ';
    _append_pdf_number(content_, rect.height());
    content_ += " re f\n";
}

void PageWriter::stroke_line(QPointF from, QPointF to, const LinePen& pen)
{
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
    content_ += "BT /";
    content_ += use.resource;
    content_ += ' ';
    _append_pdf_number(content_, font.size);
    content_ += " Tf ";
    append_point(origin);
    content_ += " Td [<";
    const double per_unit = 1000.0 / face.units_per_em();
    for (uint32_t g = run.first; g < run.end; ++g) {
        const uint32_t glyph = shaped.glyphs[g];
        if (glyph >= use.used.size()) {
            use.used.resize(glyph + 1, false);
            use.texts.resize(glyph + 1);
        }
        if (!use.used[glyph]) {
            use.used[glyph] = true;
            // The characters of the glyph's cluster, for the text a reader copies or searches.
            uint32_t text_end = run.text_end;
            for (uint32_t next = g + 1; next < run.end; ++next) {
                if (shaped.clusters[next] != shaped.clusters[g]) {
                    text_end = shaped.clusters[next];
                    break;
                }
            }
            const bool first_of_cluster = g == run.first || shaped.clusters[g - 1] != shaped.clusters[g];
            if (first_of_cluster && text_end > shaped.clusters[g]) {
                use.texts[glyph] = run.text.mid(shaped.clusters[g], text_end - shaped.clusters[g]).toString();
            }
        }
        append_glyph(content_, glyph);
        // The font's width moves the pen; the difference to the shaped advance is the kerning.
        const double adjustment =
            _round_pdf_number(face.advance(glyph) * per_unit) - shaped.advances[g] * per_unit;
        if (g + 1 < run.end && (adjustment >= 0.005 || adjustment <= -0.005)) {
            content_ += '>';
            _append_pdf_number(content_, adjustment);
            content_ += '<';
        }
    }
    content_ += ">] TJ ET\n";
}

void PageWriter::finish(QPDF& document)
{
    if (page_open_) {
        end_page();
    }
    QPDFObjectHandle font_dict = QPDFObjectHandle::newDictionary();
    for (const FontUse& use : fonts_) {
        std::vector<uint32_t> glyphs;
        std::vector<QString> texts;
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
        page.replaceKey("/MediaBox", media_box.shallowCopy());
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", stream);
        pages.addPage(QPDFPageObjectHelper(document.makeIndirectObject(page)), false);
    }
    pages_.clear();
}

}  // namespace tabulon
