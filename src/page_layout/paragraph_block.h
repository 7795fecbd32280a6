#pragma once

#include "page_layout/flow_block.h"
#include "page_layout/paragraph_style.h"
#include "page_layout/text_lines.h"

#include <QString>

namespace tabulon {

// A paragraph of plain text, wrapped to the frame width less its indent.
class ParagraphBlock : public FlowBlock
{
public:
    ParagraphBlock(QString text, ParagraphStyle style);

    qreal wrap(qreal width, TextMeasure& measure, qreal limit) override;
    void draw(PageWriter& page, QPointF origin) const override;

private:
    QString text_;
    ParagraphStyle style_;
    qreal width_ = 0;
    const TextLines* lines_ = nullptr;  // owned by the measure of the last wrap
};

}  // namespace tabulon
