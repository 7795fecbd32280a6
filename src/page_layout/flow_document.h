#pragma once

#include "page_layout/flow_block.h"

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>

#include <memory>
#include <vector>

class QPDF;

namespace tabulon {

// Places blocks top to bottom in the text frame of equal pages and writes them as a PDF.
//
// A block that does not fit the rest of the page is split when it can (tables, between rows);
// otherwise it starts the next page. A block that keeps with the next is not parted from it: when
// the two (or a longer run of such blocks) do not fit the rest of the page, the page breaks
// inside the first block, between rows, or before it. The run flows as usual when the blocks
// kept with the first fill a whole frame by themselves, or when the first cannot be divided and
// already starts a page. Spacers at a page break are dropped. A piece that cannot be
// divided (a paragraph, a table row) and is taller than a whole frame is drawn from the top of a
// fresh page and runs past the frame's foot rather than stopping the invoice; what follows it
// starts on the next page.
class FlowDocument
{
public:
    // Page size and margins in points.
    FlowDocument(QSizeF page_size, QMarginsF margins);

    void append(std::unique_ptr<FlowBlock> block);

    // Lays out and draws every block into pages appended to `document`, with the fonts they use
    // embedded as subsets. Throws LayoutError when a page cannot be written.
    void render(QPDF& document);
    // The same as a PDF of its own. Throws LayoutError.
    QByteArray render();

    // Pages produced by the last render.
    int page_count() const { return page_count_; }

private:
    QSizeF page_size_;
    QMarginsF margins_;
    std::vector<std::unique_ptr<FlowBlock>> blocks_;
    int page_count_ = 0;
};

}  // namespace tabulon
