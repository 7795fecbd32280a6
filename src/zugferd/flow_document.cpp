#include "zugferd/flow_document.h"

#include "zugferd/layout_error.h"
#include "zugferd/pdf_tidy.h"
#include "zugferd/text_measure.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <deque>

namespace tabulon {
namespace {

// Rounding of measured heights must not push a block that fits exactly onto the next page.
constexpr qreal FIT_TOLERANCE = 0.01;

using BlockQueue = std::deque<std::unique_ptr<FlowBlock>>;

// Height of the blocks at the front of `queue` that must share a page with the block taken off
// before them: the first one, and each further one while the one before it keeps with the next.
qreal kept_height(const BlockQueue& queue, qreal width, TextMeasure& measure)
{
    qreal height = 0;
    for (const auto& block : queue) {
        height += block->wrap(width, measure);
        if (!block->keeps_with_next()) {
            break;
        }
    }
    return height;
}

}  // namespace

FlowDocument::FlowDocument(QSizeF page_size, QMarginsF margins)
    : page_size_(page_size)
    , margins_(margins)
{
}

void FlowDocument::append(std::unique_ptr<FlowBlock> block)
{
    blocks_.push_back(std::move(block));
}

QByteArray FlowDocument::render()
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);  // one device unit is one point
        writer.setPageLayout(QPageLayout(QPageSize(page_size_, QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(), QPageLayout::Point));

        QPainter painter;
        if (!painter.begin(&writer)) {
            throw LayoutError("Die PDF-Seite konnte nicht zum Zeichnen geöffnet werden.");
        }
        // The PDF writer works on whole-point page sizes and measures from the top of that page;
        // pdf_tidy later sets the exact page size, so shift everything down by the difference to
        // keep the margins exact.
        const qreal writer_height = writer.pageLayout().fullRectPoints().height();
        const QTransform to_exact_page = QTransform::fromTranslate(0, page_size_.height() - writer_height);

        const QRectF frame(margins_.left(), margins_.top(), page_size_.width() - margins_.left() - margins_.right(),
                           page_size_.height() - margins_.top() - margins_.bottom());
        page_count_ = 1;
        painter.setTransform(to_exact_page);
        qreal y = frame.top();
        const auto start_new_page = [&] {
            if (!writer.newPage()) {
                throw LayoutError("Für die Rechnung konnte keine weitere PDF-Seite angelegt werden.");
            }
            ++page_count_;
            painter.setTransform(to_exact_page);
            y = frame.top();
        };

        TextMeasure measure(&writer);
        BlockQueue queue;
        for (auto& block : blocks_) {
            queue.push_back(std::move(block));
        }
        blocks_.clear();

        while (!queue.empty()) {
            std::unique_ptr<FlowBlock> block = std::move(queue.front());
            queue.pop_front();
            const qreal height = block->wrap(frame.width(), measure);
            // Blocks that fill a whole frame by themselves cannot be kept with anything.
            const qreal kept = block->keeps_with_next() ? kept_height(queue, frame.width(), measure) : 0;
            if (kept > 0 && kept < frame.height() && y + height + kept > frame.bottom() + FIT_TOLERANCE) {
                // Break inside the block, so that its last piece goes on with the blocks it keeps
                // with, or else before it (space is dropped there); a block that cannot be divided
                // and already starts a page flows as usual, as a fresh page would not do better.
                if (std::unique_ptr<FlowBlock> rest = block->split(qMin(frame.bottom() - y, height - FIT_TOLERANCE))) {
                    block->draw(painter, QPointF(frame.left(), y));
                    queue.push_front(std::move(rest));
                    start_new_page();
                    continue;
                }
                if (y > frame.top()) {
                    if (!block->is_space()) {
                        queue.push_front(std::move(block));
                    }
                    start_new_page();
                    continue;
                }
            }
            if (y + height <= frame.bottom() + FIT_TOLERANCE) {
                block->draw(painter, QPointF(frame.left(), y));
                y += height;
                continue;
            }
            if (block->is_space()) {
                start_new_page();
                continue;
            }
            if (std::unique_ptr<FlowBlock> rest = block->split(frame.bottom() - y)) {
                block->draw(painter, QPointF(frame.left(), y));
                queue.push_front(std::move(rest));
            } else if (y <= frame.top()) {
                // Taller than a whole frame: a fresh page cannot do better. Only the piece that
                // cannot be divided runs past the foot; whatever follows it goes on the next page.
                rest = block->split_first();
                block->draw(painter, QPointF(frame.left(), y));
                if (!rest) {
                    y += height;
                    continue;
                }
                queue.push_front(std::move(rest));
            } else {
                queue.push_front(std::move(block));
            }
            start_new_page();
        }
        if (!painter.end()) {
            throw LayoutError("Die PDF-Datei konnte nicht abgeschlossen werden.");
        }
    }
    return _tidy_pdf(bytes, page_size_);
}

}  // namespace tabulon
