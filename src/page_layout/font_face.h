#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace tabulon {

// One glyph of a shaped text: its id, its advance with kerning (in the face's design units) and
// the UTF-16 offset of the character it stands for.
struct ShapedGlyph {
    uint32_t id = 0;
    int32_t advance = 0;
    uint32_t cluster = 0;
};

// A text shaped in one face, left to right. One array, not one per field: a long invoice keeps
// tens of thousands of shaped texts, and each glyph is read whole.
struct ShapedText {
    std::vector<ShapedGlyph> glyphs;
};

// One TrueType file, loaded once and shared read-only by every layout of the process (HarfBuzz
// fonts are safe to shape with from several threads once they are immutable).
class FontFace
{
public:
    // Throws LayoutError when the file cannot be read or holds no usable TrueType face.
    static std::shared_ptr<const FontFace> load(const QString& path);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Shapes `text` with kerning and no other feature, appending to `out`; each cluster is
    // `offset` plus the glyph's position in `text`.
    void shape(QStringView text, uint32_t offset, ShapedText& out) const;

    // The advance of a glyph as the font program states it, without kerning (the PDF widths).
    int32_t advance(uint32_t glyph) const { return glyph < advances_.size() ? advances_[glyph] : 0; }

    // The face reduced to `glyphs` (glyph ids kept), without hinting. Throws LayoutError.
    QByteArray subset(const std::vector<uint32_t>& glyphs) const;

    int units_per_em() const { return units_per_em_; }
    int ascent() const { return ascent_; }    // design units, positive
    int descent() const { return descent_; }  // design units, positive below the baseline
    int cap_height() const { return cap_height_; }
    int italic_angle() const { return italic_angle_; }
    const std::array<int, 4>& bounding_box() const { return bounding_box_; }
    // The PostScript name, e.g. "DejaVuSans-Bold".
    const QByteArray& postscript_name() const { return postscript_name_; }

private:
    FontFace() = default;

    QByteArray bytes_;
    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    std::vector<int32_t> advances_;
    int units_per_em_ = 1000;
    int ascent_ = 0;
    int descent_ = 0;
    int cap_height_ = 0;
    int italic_angle_ = 0;
    std::array<int, 4> bounding_box_{};
    QByteArray postscript_name_;
};

}  // namespace tabulon
