/*
 * Lays out one paragraph in two steps. wrap breaks the text at the width less the indent and
 * returns the height; draw paints the stored lines, so wrap must come first.
 */
#include "zugferd/paragraph_block.h"

#include <QPainter>

namespace tabulon {

ParagraphBlock::ParagraphBlock(QString text, ParagraphStyle style)
    : text_(std::move(text))
    , style_(std::move(style))
{
}

qreal ParagraphBlock::wrap(qreal width, const QPaintDevice* device)
{
    width_ = width;
    lines_ = TextLines(text_, style_.font, width - style_.left_indent, device);
    // Three lines at pitch 13, with no space before or after, give a height of 39.
    return style_.space_before + static_cast<qreal>(lines_.count()) * style_.pitch + style_.space_after;
}

void ParagraphBlock::draw(QPainter& painter, QPointF origin) const
{
    painter.setPen(style_.color);
    lines_.draw(painter, origin.x() + style_.left_indent, origin.x() + width_, origin.y() + style_.space_before,
                style_.pitch, Qt::AlignLeft);
}

}  // namespace tabulon
