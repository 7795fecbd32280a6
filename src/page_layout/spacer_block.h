#pragma once

#include "page_layout/flow_block.h"

namespace tabulon {

// Empty vertical room of a fixed height.
class SpacerBlock : public FlowBlock
{
public:
    explicit SpacerBlock(qreal height);

    qreal wrap(qreal width, TextMeasure& measure, qreal limit) override;
    void draw(PageWriter& page, QPointF origin) const override;
    bool is_space() const override { return true; }

private:
    qreal height_;
};

}  // namespace tabulon
