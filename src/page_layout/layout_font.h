#pragma once

#include "page_layout/font_face.h"

#include <QtGlobal>

#include <memory>

namespace tabulon {

// A loaded face at a size in points: what a paragraph or a cell is set in.
struct LayoutFont {
    std::shared_ptr<const FontFace> face;
    qreal size = 0;

    bool operator==(const LayoutFont& other) const = default;
};

}  // namespace tabulon
