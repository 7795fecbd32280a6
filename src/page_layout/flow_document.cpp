#include "page_layout/flow_document.h"

#include "page_layout/layout_error.h"
#include "page_layout/page_writer.h"
#include "page_layout/qpdf_bytes.h"
#include "page_layout/text_measure.h"

#include <QRectF>

#include <deque>

namespace tabulon {
namespace {

// Rounding of measured heights must not push a block that fits exactly onto the next page.
constexpr qreal FIT_TOLERANCE = 0.01;

using BlockQueue = std::deque<std::unique_ptr<FlowBlock>>;

// Height of the blocks at the front of `queue` that must share a page with the block taken off
// before them: the first one, and each further one while the one before it keeps with the next.
qreal kept_height(const BlockQueue& queue, qreal width, qreal frame_height, TextMeasure& measure)
{
    qreal height = 0;
    for (const auto& block : queue) {
        height += block->wrap(width, measure, frame_height);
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
    try {
        QPDF document;
        document.emptyPDF();
        render(document);
        return _save_pdf(document);
    } catch (const LayoutError&) {
        throw;
    } catch (const std::exception& error) {
        throw LayoutError(std::string("Die Rechnungsseite konnte nicht als PDF geschrieben werden: ") + error.what());
    }
}

void FlowDocument::render(QPDF& document)
{
    PageWriter page(page_size_);
    const QRectF frame(margins_.left(), margins_.top(), page_size_.width() - margins_.left() - margins_.right(),
                       page_size_.height() - margins_.top() - margins_.bottom());
    page.start_page();
    qreal y = frame.top();
    const auto start_new_page = [&] {
        page.start_page();
        y = frame.top();
    };

    {
        // The measured lines are dropped before the fonts are embedded, which is when a long
        // invoice needs the most memory.
        TextMeasure measure;
        BlockQueue queue;
        for (auto& block : blocks_) {
            queue.push_back(std::move(block));
        }
        blocks_.clear();

        while (!queue.empty()) {
            std::unique_ptr<FlowBlock> block = std::move(queue.front());
            queue.pop_front();
            // A height above the frame's is all the flow needs to know of a longer block.
            const qreal height = block->wrap(frame.width(), measure, frame.height());
            // Blocks that fill a whole frame by themselves cannot be kept with anything.
            const qreal kept =
                block->keeps_with_next() ? kept_height(queue, frame.width(), frame.height(), measure) : 0;
            if (kept > 0 && kept < frame.height() && y + height + kept > frame.bottom() + FIT_TOLERANCE) {
                // Break inside the block, so that its last piece goes on with the blocks it keeps
                // with, or else before it (space is dropped there); a block that cannot be divided
                // and already starts a page flows as usual, as a fresh page would not do better.
                if (std::unique_ptr<FlowBlock> rest = block->split(qMin(frame.bottom() - y, height - FIT_TOLERANCE))) {
                    block->draw(page, QPointF(frame.left(), y));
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
                block->draw(page, QPointF(frame.left(), y));
                y += height;
                continue;
            }
            if (block->is_space()) {
                start_new_page();
                continue;
            }
            if (std::unique_ptr<FlowBlock> rest = block->split(frame.bottom() - y)) {
                block->draw(page, QPointF(frame.left(), y));
                queue.push_front(std::move(rest));
            } else if (y <= frame.top()) {
                // Taller than a whole frame: a fresh page cannot do better. Only the piece that
                // cannot be divided runs past the foot; whatever follows it goes on the next page.
                rest = block->split_first();
                block->draw(page, QPointF(frame.left(), y));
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
    }
    page_count_ = page.page_count();
    page.finish(document);
}

}  // namespace tabulon
