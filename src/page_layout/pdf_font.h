#pragma once

#include "page_layout/font_face.h"
#include "page_layout/qpdf_bytes.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <QString>

#include <cstdint>
#include <vector>

namespace tabulon {

// The Type 0 font of `face` for page contents that show glyph ids (Identity-H): a CIDFontType2
// whose CIDs are the glyph ids (CIDToGIDMap /Identity), the widths of `glyphs` as the font
// program states them, a ToUnicode map from each glyph to `texts` (same order; empty: none), and
// the subset of `face` reduced to `glyphs` (ascending) as its font file. The subset's name tag is
// derived from the subset's bytes, so the same page gives the same name in every process.
// Throws LayoutError when the face cannot be reduced.
QPDFObjectHandle _embed_font(QPDF& document, const FontFace& face, const std::vector<uint32_t>& glyphs,
                             const std::vector<QString>& texts);

}  // namespace tabulon
