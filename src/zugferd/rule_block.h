#pragma once

#include "zugferd/flow_block.h"

#include <QColor>

namespace tabulon {

// A horizontal line across the whole frame width, with a little room above and below.
class RuleBlock : public FlowBlock
{
public:
    static constexpr qreal SPACE = 1.0;

    RuleBlock(qreal thickness, QColor color);

    qreal wrap(qreal width, TextMeasure& measure) override;
    void draw(QPainter& painter, QPointF origin) const override;

private:
    qreal thickness_;
    QColor color_;
    qreal width_ = 0;
};

}  // namespace tabulon
