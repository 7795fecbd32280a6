#pragma once

#include "zugferd/flow_block.h"
#include "zugferd/paragraph_style.h"
#include "zugferd/text_lines.h"

#include <QString>

namespace tabulon {

// A paragraph of plain text, wrapped to the frame width less its indent.
class ParagraphBlock : public FlowBlock
{
public:
    ParagraphBlock(QString text, ParagraphStyle style);

    qreal wrap(qreal width, const QPaintDevice* device) override;
    void draw(QPainter& painter, QPointF origin) const override;

private:
    QString text_;
    ParagraphStyle style_;
    qreal width_ = 0;
    TextLines lines_;
};

}  // namespace tabulon
