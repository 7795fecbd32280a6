#pragma once

#include "page_layout/flow_block.h"

#include "page_layout/layout_font.h"
#include "page_layout/rgb_color.h"

#include <QString>
#include <Qt>

#include <memory>
#include <optional>

namespace tabulon {

// One table cell: a plain text or a nested block, with its own resolved style. Paddings are
// in points; the text pitch is `pitch_factor` times the font size.
struct TableCell {
    QString text;
    std::shared_ptr<FlowBlock> block;  // drawn instead of the text when set
    LayoutFont font;
    RgbColor text_color = BLACK;
    std::optional<RgbColor> background;  // none: the page shows through
    Qt::Alignment alignment = Qt::AlignLeft;
    Qt::Alignment vertical_alignment = Qt::AlignTop;
    qreal left_padding = 6;
    qreal right_padding = 6;
    qreal top_padding = 3;
    qreal bottom_padding = 3;
    qreal pitch_factor = 1.2;
};

}  // namespace tabulon
