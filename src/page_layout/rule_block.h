#pragma once

#include "page_layout/flow_block.h"

#include "page_layout/line_pen.h"

namespace tabulon {

// A horizontal line across the whole frame width, with a little room above and below.
class RuleBlock : public FlowBlock
{
public:
    static constexpr qreal SPACE = 1.0;

    RuleBlock(qreal thickness, RgbColor color);

    qreal wrap(qreal width, TextMeasure& measure, qreal limit) override;
    void draw(PageWriter& page, QPointF origin) const override;

private:
    LinePen pen_;
    qreal width_ = 0;
};

}  // namespace tabulon
