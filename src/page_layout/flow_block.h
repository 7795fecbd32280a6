#pragma once

#include <QPointF>
#include <QtGlobal>

#include <memory>

namespace tabulon {

class PageWriter;
class TextMeasure;

// One piece of the page flow (paragraph, spacer, rule, table), measured in points.
//
// The flow first calls wrap() with the frame width, then either draw() or split(). After a
// split the remainder is wrapped again before it is placed.
class FlowBlock
{
public:
    virtual ~FlowBlock() = default;

    // Lays the block out for `width` with the texts broken by `measure` and returns the height
    // it takes, including any space before and after. A block taller than `limit` may stop
    // once it knows so and return a height above `limit` instead: the flow then only splits it,
    // and a long table is laid out a page at a time. `measure` must outlive the draw.
    virtual qreal wrap(qreal width, TextMeasure& measure, qreal limit) = 0;

    // Draws the block as last wrapped, with its top left corner at `origin`.
    virtual void draw(PageWriter& page, QPointF origin) const = 0;

    // Keeps in this block what fits into `height` and returns the rest as a new block, or
    // nullptr when nothing useful fits (the block then moves to the next page whole).
    virtual std::unique_ptr<FlowBlock> split(qreal height)
    {
        Q_UNUSED(height);
        return nullptr;
    }

    // For a block taller than a whole frame: keeps only its first piece that cannot be divided
    // (a table's first row) and returns the rest, or nullptr when the block is one such piece.
    virtual std::unique_ptr<FlowBlock> split_first() { return nullptr; }

    // Pure space is dropped at a page break instead of pushing content down the next page.
    virtual bool is_space() const { return false; }

    // A block that keeps with the next ends on the page where the next block starts: the flow
    // breaks the page earlier rather than between the two. The pieces of a split keep the flag.
    bool keeps_with_next() const { return keep_with_next_; }
    void set_keep_with_next(bool keep) { keep_with_next_ = keep; }

protected:
    FlowBlock() = default;
    FlowBlock(const FlowBlock&) = default;
    FlowBlock& operator=(const FlowBlock&) = default;

private:
    bool keep_with_next_ = false;
};

}  // namespace tabulon
