#pragma once

#include "page_layout/font_face.h"

#include <QStringView>

#include <cstdint>

namespace tabulon {

// Glyphs [first, end) of a shaped text, set as one run; `text` is the text the clusters point
// into and `text_end` where the characters of the run's last glyph end.
struct GlyphRun {
    const ShapedText* shaped = nullptr;
    uint32_t first = 0;
    uint32_t end = 0;
    QStringView text;
    uint32_t text_end = 0;
};

}  // namespace tabulon
