/*
 * A horizontal rule whose height is its thickness plus one point above and one below.
 */
#include "page_layout/rule_block.h"

#include "page_layout/page_writer.h"

namespace tabulon {

RuleBlock::RuleBlock(qreal thickness, RgbColor color) : pen_{color, thickness} {}

qreal RuleBlock::wrap(qreal width, TextMeasure& measure, qreal limit)
{
    Q_UNUSED(limit);
    Q_UNUSED(measure);
    width_ = width;
    return SPACE + pen_.width + SPACE;
}

void RuleBlock::draw(PageWriter& page, QPointF origin) const
{
    // The stroke spreads half its width each side, so a 0.5 line is centred 1.25 below the top.
    const qreal y = origin.y() + SPACE + pen_.width / 2;
    page.stroke_line(QPointF(origin.x(), y), QPointF(origin.x() + width_, y), pen_);
}

}  // namespace tabulon
