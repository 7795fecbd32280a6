#pragma once

#include "page_layout/rgb_color.h"

#include <QtGlobal>

namespace tabulon {

// How a rule or grid line is stroked: colour and width in points, with flat ends.
struct LinePen {
    RgbColor color;
    qreal width = 1;
};

}  // namespace tabulon
