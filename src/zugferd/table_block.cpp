/*
 * Lays out a table of fixed-width columns whose cells hold either wrapped text or a nested block.
 * After construction, style, set_line_above and the grid and alignment setters decide the looks.
 * wrap measures every cell and caches row heights, line breaks and content heights; draw and split
 * read that cache, so wrap must run first. split cuts between rows, and the cut-off part takes its
 * share of the cache, so at the same width it can be drawn without measuring again.
 */
#include "zugferd/table_block.h"

#include "zugferd/layout_error.h"

#include <QPainter>

#include <numeric>

namespace tabulon {

// Each row must have exactly one cell per column width, or a LayoutError is thrown. lines_above_
// starts with one empty entry per row.
TableBlock::TableBlock(QList<qreal> column_widths, QList<Row> rows)
    : column_widths_(std::move(column_widths))
    , rows_(std::move(rows))
    , lines_above_(rows_.size())
{
    for (const Row& row : rows_) {
        if (row.size() != column_widths_.size()) {
            throw LayoutError("Tabellenzeile hat nicht so viele Zellen wie die Tabelle Spalten");
        }
    }
}

qreal TableBlock::width() const
{
    return std::accumulate(column_widths_.begin(), column_widths_.end(), qreal{0});
}

// A negative index counts back from the end only once: with 5 rows, -1 gives 4 and -6 gives -1.
qsizetype TableBlock::resolve_row(int index) const
{
    return index < 0 ? rows_.size() + index : index;
}

qsizetype TableBlock::resolve_column(int index) const
{
    return index < 0 ? column_widths_.size() + index : index;
}

// The range is inclusive at both ends and clamped to the table. With 7 columns and 4 rows,
// style(3, 1, -1, -1) changes columns 3 to 6 of rows 1 to 3. A range whose start lies past its end
// changes nothing.
void TableBlock::style(int first_column, int first_row, int last_column, int last_row,
                       const std::function<void(TableCell&)>& change)
{
    const qsizetype row_end = qMin(resolve_row(last_row), rows_.size() - 1);
    const qsizetype column_end = qMin(resolve_column(last_column), column_widths_.size() - 1);
    for (qsizetype r = qMax<qsizetype>(resolve_row(first_row), 0); r <= row_end; ++r) {
        for (qsizetype c = qMax<qsizetype>(resolve_column(first_column), 0); c <= column_end; ++c) {
            change(rows_[r][c]);
        }
    }
}

void TableBlock::set_line_above(int row, const QPen& pen)
{
    const qsizetype index = resolve_row(row);
    if (index >= 0 && index < rows_.size()) {
        lines_above_[index] = pen;
    }
}

qreal TableBlock::cell_inner_width(qsizetype column, const TableCell& cell) const
{
    return column_widths_[column] - cell.left_padding - cell.right_padding;
}

qreal TableBlock::wrap(qreal width, const QPaintDevice* device)
{
    // Cached measurements are reused when width and device match the last wrap and there is one
    // height per row.
    if (width == frame_width_ && device == wrapped_device_ && row_heights_.size() == rows_.size()) {
        return std::accumulate(row_heights_.begin(), row_heights_.end(), qreal{0});
    }
    frame_width_ = width;
    wrapped_device_ = device;
    row_heights_.clear();
    cell_lines_.clear();
    content_heights_.clear();
    for (Row& row : rows_) {
        qreal row_height = 0;
        QList<TextLines> lines;
        QList<qreal> contents;
        for (qsizetype c = 0; c < row.size(); ++c) {
            const TableCell& cell = row[c];
            qreal content = 0;
            if (cell.block) {
                // A nested block gets an empty line list, so cell_lines_ indexes stay aligned with
                // the columns.
                lines << TextLines();
                content = cell.block->wrap(cell_inner_width(c, cell), device);
            } else {
                lines << TextLines(cell.text, cell.font, cell_inner_width(c, cell), device,
                                   cell.left_padding + cell.right_padding);
                // Text height is lines × point size × pitch_factor. Two lines at 8 pt with a
                // factor of 1.2 make 19.2; with 4 of padding above and below, the row needs at
                // least 27.2.
                content = static_cast<qreal>(lines.back().count()) * cell.font.pointSizeF() * cell.pitch_factor;
            }
            contents << content;
            row_height = qMax(row_height, cell.top_padding + content + cell.bottom_padding);
        }
        row_heights_ << row_height;
        cell_lines_ << lines;
        content_heights_ << contents;
    }
    return std::accumulate(row_heights_.begin(), row_heights_.end(), qreal{0});
}

void TableBlock::draw(QPainter& painter, QPointF origin) const
{
    const qreal table_width = width();
    // A right-aligned table ends at the frame's right edge: 7 cm wide in a 17 cm frame, it starts
    // 10 cm in.
    const qreal left = alignment_.testFlag(Qt::AlignRight) ? origin.x() + frame_width_ - table_width : origin.x();

    qreal top = origin.y();
    for (qsizetype r = 0; r < rows_.size(); ++r) {
        qreal x = left;
        for (qsizetype c = 0; c < rows_[r].size(); ++c) {
            const TableCell& cell = rows_[r][c];
            const QRectF box(x, top, column_widths_[c], row_heights_[r]);
            if (cell.background.isValid()) {
                painter.fillRect(box, cell.background);
            }
            // This is the height left over after paddings and content. Bottom alignment moves the
            // content down by all of it, vertical centring by half of it; otherwise the content
            // stays just under the top padding.
            const qreal free_room =
                box.height() - cell.top_padding - cell.bottom_padding - content_heights_[r][c];
            qreal content_top = box.top() + cell.top_padding;
            if (cell.vertical_alignment.testFlag(Qt::AlignBottom)) {
                content_top += free_room;
            } else if (cell.vertical_alignment.testFlag(Qt::AlignVCenter)) {
                content_top += free_room / 2;
            }
            if (cell.block) {
                cell.block->draw(painter, QPointF(box.left() + cell.left_padding, content_top));
            } else {
                painter.setPen(cell.text_color);
                cell_lines_[r][c].draw(painter, box.left() + cell.left_padding, box.right() - cell.right_padding,
                                       content_top, cell.font.pointSizeF() * cell.pitch_factor, cell.alignment);
            }
            x += column_widths_[c];
        }
        top += row_heights_[r];
    }

    // The grid is drawn after all cell backgrounds, so they cannot hide it. Horizontal lines go at
    // the top and below each row, vertical lines at the left and after each column.
    if (grid_) {
        painter.setPen(*grid_);
        const qreal bottom = top;
        qreal y = origin.y();
        painter.drawLine(QPointF(left, y), QPointF(left + table_width, y));
        for (const qreal height : row_heights_) {
            y += height;
            painter.drawLine(QPointF(left, y), QPointF(left + table_width, y));
        }
        qreal x = left;
        painter.drawLine(QPointF(x, origin.y()), QPointF(x, bottom));
        for (const qreal column_width : column_widths_) {
            x += column_width;
            painter.drawLine(QPointF(x, origin.y()), QPointF(x, bottom));
        }
    }

    // Lines above rows are drawn last, over the grid.
    qreal y = origin.y();
    for (qsizetype r = 0; r < rows_.size(); ++r) {
        if (lines_above_[r]) {
            painter.setPen(*lines_above_[r]);
            painter.drawLine(QPointF(left, y), QPointF(left + table_width, y));
        }
        y += row_heights_[r];
    }
}

std::unique_ptr<FlowBlock> TableBlock::split(qreal height)
{
    qsizetype fitting = 0;
    qreal used = 0;
    // Counts whole rows from the top until the next would exceed the height. Heights 20, 20, 30
    // with 45 available keep two rows.
    while (fitting < rows_.size() && used + row_heights_[fitting] <= height) {
        used += row_heights_[fitting];
        ++fitting;
    }
    // Not even the first row fits, so nothing is cut off and the caller gets null.
    if (fitting == 0) {
        return nullptr;
    }
    return split_after(fitting);
}

std::unique_ptr<FlowBlock> TableBlock::split_first()
{
    // Keeps only the first row, whatever its height, and returns the rest.
    return split_after(1);
}

// Returns null when every row stays. Otherwise the rest copies widths, looks and cached
// measurements from row `fitting` on, and this table is cut to its first `fitting` rows. The
// header row is not repeated in the rest.
std::unique_ptr<TableBlock> TableBlock::split_after(qsizetype fitting)
{
    if (fitting >= rows_.size()) {
        return nullptr;
    }
    auto rest = std::make_unique<TableBlock>(column_widths_, rows_.mid(fitting));
    rest->lines_above_ = lines_above_.mid(fitting);
    rest->grid_ = grid_;
    rest->alignment_ = alignment_;
    rest->wrapped_device_ = wrapped_device_;
    rest->frame_width_ = frame_width_;
    rest->row_heights_ = row_heights_.mid(fitting);
    rest->cell_lines_ = cell_lines_.mid(fitting);
    rest->content_heights_ = content_heights_.mid(fitting);

    rows_.resize(fitting);
    lines_above_.resize(fitting);
    row_heights_.resize(fitting);
    cell_lines_.resize(fitting);
    content_heights_.resize(fitting);
    return rest;
}

}  // namespace tabulon
