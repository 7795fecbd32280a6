/*
 * Loads one TrueType file into a HarfBuzz blob, face and font, and keeps the file's bytes,
 * per-glyph advances and face metrics for the life of the object. load reads the whole file into
 * bytes_ and wraps those bytes without copying them. It rejects a file with no glyphs or no 'glyf'
 * table, then makes the font immutable before reading advances and metrics from it. shape appends
 * glyphs to a caller's ShapedText using the fixed FEATURES list, and subset builds the embeddable
 * font program from the glyph ids a page used. The destructor releases font, face and blob in the
 * reverse order of their creation.
 */
#include "page_layout/font_face.h"

#include "page_layout/layout_error.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <QFile>
#include <QFileInfo>

namespace tabulon {
namespace {

// Kerning stays, as the page should look set; ligatures and contextual forms would make glyphs
// that stand for several characters and words such as "fl" harder to find in the PDF.
const std::array<hb_feature_t, 4> FEATURES{{
    {HB_TAG('k', 'e', 'r', 'n'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'a', 'l', 't'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
}};

// Reads a signed big-endian 16-bit value, as TrueType tables store them: the bytes 0xFF 0xFE give
// -2.
int16_t be16(const char* data)
{
    return static_cast<int16_t>((static_cast<uint8_t>(data[0]) << 8) | static_cast<uint8_t>(data[1]));
}

// xMin, yMin, xMax, yMax of the 'head' table, which HarfBuzz offers no call for.
std::array<int, 4> head_bounding_box(hb_face_t* face)
{
    // The reference must be released with hb_blob_destroy below, whatever length the table has.
    hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned int length = 0;
    const char* data = hb_blob_get_data(head, &length);
    std::array<int, 4> box{};
    // The four fields are read at byte offsets 36, 38, 40 and 42, so at least 44 bytes are needed;
    // a shorter or absent table leaves the box as four zeros.
    if (length >= 44) {
        for (size_t i = 0; i < 4; ++i) {
            box[i] = be16(data + 36 + 2 * i);
        }
    }
    hb_blob_destroy(head);
    return box;
}

}  // namespace

// Callers only ever get a const face, so nothing can change it after load returns.
std::shared_ptr<const FontFace> FontFace::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw LayoutError(QStringLiteral("Schriftdatei %1 nicht lesbar: %2").arg(path, file.errorString()).toStdString());
    }
    // Built with new because the constructor is private and make_shared could not reach it.
    std::shared_ptr<FontFace> face(new FontFace);
    face->bytes_ = file.readAll();
    // HarfBuzz reads the bytes where they are; the face keeps them for its lifetime.
    face->blob_ = hb_blob_create(face->bytes_.constData(), static_cast<unsigned int>(face->bytes_.size()),
                                 HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    // Index 0: only the first face of a collection file is used.
    face->face_ = hb_face_create(face->blob_, 0);
    // The 'glyf' check turns away files whose outlines are not TrueType glyphs, together with
    // files that have no glyphs at all.
    hb_blob_t* outlines = hb_face_reference_table(face->face_, HB_TAG('g', 'l', 'y', 'f'));
    const bool has_outlines = hb_blob_get_length(outlines) > 0;
    hb_blob_destroy(outlines);
    const unsigned int glyph_count = hb_face_get_glyph_count(face->face_);
    // Throwing here drops the shared_ptr, whose destructor releases the blob and face already
    // created.
    if (glyph_count == 0 || !has_outlines) {
        throw LayoutError(QStringLiteral("Datei %1 ist keine lesbare TrueType-Schrift").arg(path).toStdString());
    }
    face->units_per_em_ = static_cast<int>(hb_face_get_upem(face->face_));
    face->font_ = hb_font_create(face->face_);
    hb_font_make_immutable(face->font_);

    // Ids 0 to count - 1, so that one batched call fills the advance of every glyph and advance()
    // can index the result by glyph id.
    std::vector<hb_codepoint_t> ids(glyph_count);
    for (unsigned int i = 0; i < glyph_count; ++i) {
        ids[i] = i;
    }
    std::vector<hb_position_t> advances(glyph_count);
    hb_font_get_glyph_h_advances(face->font_, glyph_count, ids.data(), sizeof(hb_codepoint_t), advances.data(),
                                 sizeof(hb_position_t));
    // Copied into int32_t so the header does not depend on HarfBuzz types.
    face->advances_.assign(advances.begin(), advances.end());

    hb_font_extents_t extents{};
    hb_font_get_h_extents(face->font_, &extents);
    face->ascent_ = extents.ascender;
    // HarfBuzz gives the descender as a negative value below the baseline; it is negated so that
    // descent() is positive, e.g. -236 becomes 236.
    face->descent_ = -extents.descender;
    hb_position_t cap_height = 0;
    // A font without a cap height value falls back to its ascender.
    face->cap_height_ = hb_ot_metrics_get_position(face->font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap_height)
                            ? cap_height
                            : extents.ascender;
    face->italic_angle_ = static_cast<int>(hb_style_get_value(face->font_, HB_STYLE_TAG_SLANT_ANGLE));
    face->bounding_box_ = head_bounding_box(face->face_);

    // name_length goes in as the buffer's capacity; the zeroed buffer ends the name at its first
    // NUL, and a longer name is cut to fit.
    unsigned int name_length = 128;
    char name[128] = {};
    hb_ot_name_get_utf8(face->face_, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &name_length, name);
    face->postscript_name_ = QByteArray(name);
    // A PDF name of printable characters without delimiters, whatever the file says.
    face->postscript_name_.replace(' ', '-');
    // With no PostScript name the file's name minus its last suffix is used: "DejaVuSans-Bold.ttf"
    // gives "DejaVuSans-Bold".
    if (face->postscript_name_.isEmpty()) {
        face->postscript_name_ = QFile::encodeName(QFileInfo(path).completeBaseName());
    }
    return face;
}

FontFace::~FontFace()
{
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
}

void FontFace::shape(QStringView text, uint32_t offset, ShapedText& out) const
{
    // An empty text appends nothing and leaves `out` as it was.
    if (text.isEmpty()) {
        return;
    }
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.utf16()), static_cast<int>(text.size()), 0,
                        static_cast<int>(text.size()));
    // The guess sets script and language; the direction is then forced to left to right.
    hb_buffer_guess_segment_properties(buffer);
    // Lines are set left to right; clusters then grow with the text, which line breaking needs.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_shape(font_, buffer, FEATURES.data(), static_cast<unsigned int>(FEATURES.size()));
    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    // Both arrays have the same count, one entry per output glyph.
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    out.glyphs.reserve(out.glyphs.size() + count);
    for (unsigned int i = 0; i < count; ++i) {
        // After shaping, codepoint holds the glyph id; the cluster is a UTF-16 index into `text`,
        // as the buffer was filled from UTF-16, and `offset` shifts it into the caller's larger
        // text.
        out.glyphs.push_back({infos[i].codepoint, positions[i].x_advance, offset + infos[i].cluster});
    }
    hb_buffer_destroy(buffer);
}

QByteArray FontFace::subset(const std::vector<uint32_t>& glyphs) const
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input) {
        throw LayoutError("Für die Teilschrift fehlt der Speicher.");
    }
    hb_set_t* glyph_set = hb_subset_input_glyph_set(input);
    for (const uint32_t glyph : glyphs) {
        hb_set_add(glyph_set, glyph);
    }
    // Glyph ids stay, so that the page contents need no renumbering; hinting is for screens.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    // The input is destroyed whether or not subsetting succeeded.
    hb_face_t* reduced = hb_subset_or_fail(face_, input);
    hb_subset_input_destroy(input);
    if (!reduced) {
        throw LayoutError(QStringLiteral("Die Schrift %1 ließ sich nicht auf die benutzten Zeichen verkleinern.")
                              .arg(QString::fromLatin1(postscript_name_))
                              .toStdString());
    }
    hb_blob_t* blob = hb_face_reference_blob(reduced);
    unsigned int length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // The bytes are copied out before the blob and the reduced face are released, because `data`
    // points into the blob.
    QByteArray bytes(data, static_cast<qsizetype>(length));
    hb_blob_destroy(blob);
    hb_face_destroy(reduced);
    return bytes;
}

}  // namespace tabulon
