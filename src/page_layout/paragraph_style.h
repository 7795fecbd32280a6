#pragma once

#include "page_layout/layout_font.h"
#include "page_layout/rgb_color.h"

#include <QtGlobal>

namespace tabulon {

// How a paragraph looks; all lengths in points.
struct ParagraphStyle {
    LayoutFont font;
    qreal pitch = 0;  // distance from one line to the next
    RgbColor color = BLACK;
    qreal left_indent = 0;
    qreal space_before = 0;
    qreal space_after = 0;
};

}  // namespace tabulon
