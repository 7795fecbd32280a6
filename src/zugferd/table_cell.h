#pragma once

#include "zugferd/flow_block.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <Qt>

#include <memory>

namespace tabulon {

// One table cell: a plain text or a nested block, with its own resolved style. Paddings are
// in points; the text pitch is `pitch_factor` times the font size.
struct TableCell {
    QString text;
    std::shared_ptr<FlowBlock> block;  // drawn instead of the text when set
    QFont font;
    QColor text_color = Qt::black;
    QColor background;  // invalid: no background
    Qt::Alignment alignment = Qt::AlignLeft;
    Qt::Alignment vertical_alignment = Qt::AlignTop;
    qreal left_padding = 6;
    qreal right_padding = 6;
    qreal top_padding = 3;
    qreal bottom_padding = 3;
    qreal pitch_factor = 1.2;
};

}  // namespace tabulon
