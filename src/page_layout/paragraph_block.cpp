/*
 * Lays out a plain paragraph: wrap asks the measure for its lines and returns its height, and
 * draw, which needs a wrap first, draws those lines left-aligned.
 */
#include "page_layout/paragraph_block.h"

#include "page_layout/text_measure.h"

namespace tabulon {

ParagraphBlock::ParagraphBlock(QString text, ParagraphStyle style)
    : text_(std::move(text))
    , style_(std::move(style))
{
}

qreal ParagraphBlock::wrap(qreal width, TextMeasure& measure, qreal limit)
{
    Q_UNUSED(limit);
    width_ = width;
    lines_ = &measure.lines(text_, style_.font, width - style_.left_indent);
    // Three lines at pitch 12 with 4 points before and 6 after give 46 points.
    return style_.space_before + static_cast<qreal>(lines_->count()) * style_.pitch + style_.space_after;
}

void ParagraphBlock::draw(PageWriter& page, QPointF origin) const
{
    lines_->draw(page, style_.color, origin.x() + style_.left_indent, origin.x() + width_, origin.y() + style_.space_before,
                 style_.pitch, Qt::AlignLeft);
}

}  // namespace tabulon
