/*
 * A gap block that reports its fixed height whatever the width, measure or limit, and draws
 * nothing.
 */
#include "page_layout/spacer_block.h"

namespace tabulon {

SpacerBlock::SpacerBlock(qreal height) : height_(height) {}

qreal SpacerBlock::wrap(qreal width, TextMeasure& measure, qreal limit)
{
    Q_UNUSED(limit);
    Q_UNUSED(width);
    Q_UNUSED(measure);
    return height_;
}

void SpacerBlock::draw(PageWriter& page, QPointF origin) const
{
    Q_UNUSED(page);
    Q_UNUSED(origin);
}

}  // namespace tabulon
