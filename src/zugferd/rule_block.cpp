#include "zugferd/rule_block.h"

#include <QPainter>
#include <QPen>

namespace tabulon {

RuleBlock::RuleBlock(qreal thickness, QColor color)
    : thickness_(thickness)
    , color_(color)
{
}

qreal RuleBlock::wrap(qreal width, TextMeasure& measure)
{
    Q_UNUSED(measure);
    width_ = width;
    return SPACE + thickness_ + SPACE;
}

void RuleBlock::draw(QPainter& painter, QPointF origin) const
{
    // Flat caps, so that the line ends exactly at the frame edges.
    painter.setPen(QPen(color_, thickness_, Qt::SolidLine, Qt::FlatCap));
    const qreal y = origin.y() + SPACE + thickness_ / 2;
    painter.drawLine(QPointF(origin.x(), y), QPointF(origin.x() + width_, y));
}

}  // namespace tabulon
