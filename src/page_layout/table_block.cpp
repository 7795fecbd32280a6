/*
 * Keeps a table's cells in one store shared by all pieces of a split table, each piece covering
 * the rows from first_ to end_. Cells hold their text or block plus an index into a list of
 * distinct styles. Rows are measured lazily in order, heights and running tops cached in the
 * store; split cuts a piece after the rows that fit, and draw paints backgrounds, contents, grid
 * and lines, then releases the cell lines it fetched.
 */
#include "page_layout/table_block.h"

#include "page_layout/layout_error.h"
#include "page_layout/page_writer.h"
#include "page_layout/text_measure.h"

#include <limits>
#include <numeric>

namespace tabulon {
namespace {

bool same_style(const TableCell& a, const TableCell& b)
{
    // Everything but text and block counts, so cells that differ only in content share one style.
    return a.font == b.font && a.text_color == b.text_color && a.background == b.background
           && a.alignment == b.alignment && a.vertical_alignment == b.vertical_alignment
           && a.left_padding == b.left_padding && a.right_padding == b.right_padding
           && a.top_padding == b.top_padding && a.bottom_padding == b.bottom_padding
           && a.pitch_factor == b.pitch_factor;
}

}  // namespace

TableBlock::TableBlock(QList<qreal> column_widths, QList<Row> rows)
    : column_widths_(std::move(column_widths))
    , rows_(std::make_shared<Rows>())
{
    reserve_rows(rows.size());
    for (Row& row : rows) {
        add_row(std::move(row));
        row = Row();
    }
}

void TableBlock::reserve_rows(qsizetype count)
{
    rows_->cells.reserve(static_cast<size_t>(count * column_widths_.size()));
    rows_->lines_above.reserve(count);
}

void TableBlock::add_row(Row row)
{
    // Every row needs one cell per column, since cells are found at row * columns + column.
    if (row.size() != column_widths_.size()) {
        throw LayoutError("Tabellenzeile hat nicht so viele Zellen wie die Tabelle Spalten");
    }
    for (TableCell& cell : row) {
        const qsizetype style = intern_style(cell);
        rows_->cells.push_back(StoredCell{std::move(cell.text), std::move(cell.block), style});
    }
    rows_->lines_above.append(std::nullopt);
    // end_ follows the row count, so the whole table's range keeps up with each added row.
    end_ = ++rows_->count;
}

// The piece shares the store, so measurements, styles and line caches are common to all pieces.
TableBlock::TableBlock(const TableBlock& whole, qsizetype first, qsizetype end)
    : FlowBlock(whole)
    , column_widths_(whole.column_widths_)
    , rows_(whole.rows_)
    , first_(first)
    , end_(end)
    , grid_(whole.grid_)
    , alignment_(whole.alignment_)
{
}

qreal TableBlock::width() const
{
    return std::accumulate(column_widths_.begin(), column_widths_.end(), qreal{0});
}

TableBlock::StoredCell& TableBlock::stored(qsizetype row, qsizetype column) const
{
    // Cells lie row-major: with 4 columns, row 2, column 1 is entry 9.
    return rows_->cells[static_cast<size_t>(row * column_widths_.size() + column)];
}

qsizetype TableBlock::intern_style(const TableCell& cell)
{
    std::vector<TableCell>& styles = rows_->styles;
    // The search is linear in the number of distinct styles; 10,000 rows of 5 cells in 3 styles
    // keep 3 entries.
    for (size_t index = 0; index < styles.size(); ++index) {
        if (same_style(styles[index], cell)) {
            return static_cast<qsizetype>(index);
        }
    }
    TableCell style = cell;
    // The kept style carries no content, so text and blocks live only in the cells.
    style.text.clear();
    style.block.reset();
    styles.push_back(std::move(style));
    return static_cast<qsizetype>(styles.size()) - 1;
}

qsizetype TableBlock::resolve_row(int index) const
{
    // Negative indices count from this piece's end, others from its first row: with rows 20 to 34,
    // -1 is 34 and 2 is 22.
    return index < 0 ? end_ + index : first_ + index;
}

qsizetype TableBlock::resolve_column(int index) const
{
    return index < 0 ? column_widths_.size() + index : index;
}

void TableBlock::style(int first_column, int first_row, int last_column, int last_row,
                       const std::function<void(TableCell&)>& change)
{
    // The range is clamped to this piece and to the table's columns, so indices past either end
    // are cut off.
    const qsizetype row_end = qMin(resolve_row(last_row), end_ - 1);
    const qsizetype column_end = qMin(resolve_column(last_column), column_widths_.size() - 1);
    TableCell cell;
    for (qsizetype r = qMax(resolve_row(first_row), first_); r <= row_end; ++r) {
        for (qsizetype c = qMax<qsizetype>(resolve_column(first_column), 0); c <= column_end; ++c) {
            StoredCell& kept = stored(r, c);
            // The working cell gets the style plus the moved text and block, so change sees all of
            // it; then the style is interned again and the content moved back.
            cell = style_of(kept);
            cell.text = std::move(kept.text);
            cell.block = std::move(kept.block);
            change(cell);
            kept.style = intern_style(cell);
            kept.text = std::move(cell.text);
            kept.block = std::move(cell.block);
        }
    }
}

void TableBlock::set_line_above(int row, const LinePen& pen)
{
    const qsizetype index = resolve_row(row);
    if (index >= first_ && index < end_) {
        rows_->lines_above[index] = pen;
    }
}

qreal TableBlock::cell_inner_width(qsizetype column, const TableCell& cell) const
{
    return column_widths_[column] - cell.left_padding - cell.right_padding;
}

void TableBlock::measure_row(qsizetype row) const
{
    Rows& rows = *rows_;
    const auto columns = static_cast<size_t>(column_widths_.size());
    const auto r = static_cast<size_t>(row);
    qreal row_height = 0;
    for (size_t c = 0; c < columns; ++c) {
        const StoredCell& content = rows.cells[r * columns + c];
        const TableCell& cell = style_of(content);
        qreal height = 0;
        if (content.block) {
            // A nested block is wrapped to the cell's inner width with no height limit.
            height = content.block->wrap(cell_inner_width(static_cast<qsizetype>(c), cell), *rows.measure,
                                         std::numeric_limits<qreal>::infinity());
        } else {
            // Text cells take lines times font size times pitch factor: 2 lines at 10 points with
            // factor 1.2 give 24.
            height = static_cast<qreal>(cell_lines(row, static_cast<qsizetype>(c)).count()) * cell.font.size
                     * cell.pitch_factor;
        }
        rows.content_heights[r * columns + c] = height;
        // The row is as tall as its tallest padded cell; 24 with padding 2 and 2 gives 28.
        row_height = qMax(row_height, cell.top_padding + height + cell.bottom_padding);
    }
    rows.heights[r] = row_height;
    // tops holds running sums, so the height of a range of rows is the difference of two entries.
    rows.tops[r + 1] = rows.tops[r] + row_height;
}

void TableBlock::measure_rows(qreal limit) const
{
    Rows& rows = *rows_;
    const auto height_so_far = [&rows, this] {
        return rows.tops[static_cast<size_t>(rows.measured)] - rows.tops[static_cast<size_t>(first_)];
    };
    // The piece's first row is always measured; then measuring stops once the height from first_
    // exceeds limit: rows of 30 against 100 stop after four, at 120, so split sees the row that
    // does not fit.
    while (rows.measured < end_ && (rows.measured <= first_ || height_so_far() <= limit)) {
        measure_row(rows.measured);
        ++rows.measured;
    }
}

const TextLines& TableBlock::cell_lines(qsizetype row, qsizetype column) const
{
    Rows& rows = *rows_;
    const TextLines*& lines = rows.cell_lines[static_cast<size_t>(row * column_widths_.size() + column)];
    if (!lines) {
        const StoredCell& content = stored(row, column);
        const TableCell& cell = style_of(content);
        // The measure owns the lines; the cache keeps only a pointer, filled here, until
        // release_lines.
        lines = &rows.measure->lines(content.text, cell.font, cell_inner_width(column, cell),
                                     cell.left_padding + cell.right_padding);
    }
    return *lines;
}

void TableBlock::release_lines(qsizetype first, qsizetype end) const
{
    Rows& rows = *rows_;
    for (qsizetype r = first; r < end; ++r) {
        for (qsizetype c = 0; c < column_widths_.size(); ++c) {
            const TextLines*& lines = rows.cell_lines[static_cast<size_t>(r * column_widths_.size() + c)];
            if (lines) {
                const StoredCell& content = stored(r, c);
                const TableCell& cell = style_of(content);
                // The release passes the same text, font, width and padding as the request, so it
                // names the same lines.
                rows.measure->release(content.text, cell.font, cell_inner_width(c, cell),
                                      cell.left_padding + cell.right_padding);
                lines = nullptr;
            }
        }
    }
}

qreal TableBlock::wrap(qreal width, TextMeasure& measure, qreal limit)
{
    // The pieces of a split table share one measurement; only a new frame width or a new
    // measure lays the rows out again.
    Rows& rows = *rows_;
    if (width != rows.frame_width || &measure != rows.measure) {
        if (&measure == rows.measure) {
            release_lines(0, rows.measured);
        }
        const auto count = static_cast<size_t>(rows.count);
        const auto cells = count * static_cast<size_t>(column_widths_.size());
        rows.frame_width = width;
        rows.measure = &measure;
        // Measuring restarts at row zero, also for rows of earlier pieces, since the shared tops
        // are running sums from there.
        rows.measured = 0;
        rows.heights.assign(count, 0);
        rows.tops.assign(count + 1, 0);
        rows.cell_lines.assign(cells, nullptr);
        rows.content_heights.assign(cells, 0);
    }
    measure_rows(limit);
    const qsizetype last = qMin(end_, rows.measured);
    // The height runs to the last measured row of the piece, so it can exceed limit by the row
    // that crossed it.
    return rows.tops[static_cast<size_t>(last)] - rows.tops[static_cast<size_t>(first_)];
}

void TableBlock::fill_backgrounds(PageWriter& page, qsizetype row, qreal left, qreal top, qreal height) const
{
    // Neighbouring cells of one colour share one rectangle: a band costs the PDF one path instead
    // of one per cell, and no seam can show between the cells.
    const auto background = [&](qsizetype column) -> const std::optional<RgbColor>& {
        return style_of(stored(row, column)).background;
    };
    qreal x = left;
    for (qsizetype c = 0; c < column_widths_.size();) {
        const std::optional<RgbColor>& colour = background(c);
        qreal band = 0;
        qsizetype next = c;
        // Consecutive columns with equal backgrounds, absent ones included, form one band: widths
        // 50, 80, 40 in grey, grey, none give one 130-point rectangle, and x still moves past the
        // uncoloured band.
        while (next < column_widths_.size() && background(next) == colour) {
            band += column_widths_[next];
            ++next;
        }
        if (colour) {
            page.fill_rect(QRectF(x, top, band, height), *colour);
        }
        x += band;
        c = next;
    }
}

void TableBlock::draw(PageWriter& page, QPointF origin) const
{
    // Every row of the piece must be measured before it is drawn, whatever limit the last wrap
    // had.
    measure_rows(std::numeric_limits<qreal>::infinity());
    const Rows& rows = *rows_;
    const auto columns = static_cast<size_t>(column_widths_.size());
    const qreal table_width = width();
    // Right alignment puts the table against the frame's right edge: a 300-point table in a
    // 500-point frame starts 200 points in.
    const qreal left =
        alignment_.testFlag(Qt::AlignRight) ? origin.x() + rows.frame_width - table_width : origin.x();

    qreal top = origin.y();
    for (qsizetype r = first_; r < end_; ++r) {
        const auto row_index = static_cast<size_t>(r);
        const qreal row_height = rows.heights[row_index];
        fill_backgrounds(page, r, left, top, row_height);
        qreal x = left;
        for (size_t c = 0; c < columns; ++c) {
            const StoredCell& content = rows.cells[row_index * columns + c];
            const TableCell& cell = style_of(content);
            const qreal column_width = column_widths_[static_cast<qsizetype>(c)];
            const QRectF box(x, top, column_width, row_height);
            // Room left beside padding and content: a row of 28 with padding 2 and 2 and content
            // 12 leaves 12, so centred content moves down 6.
            const qreal free_room = box.height() - cell.top_padding - cell.bottom_padding
                                    - rows.content_heights[row_index * columns + c];
            qreal content_top = box.top() + cell.top_padding;
            if (cell.vertical_alignment.testFlag(Qt::AlignBottom)) {
                content_top += free_room;
            } else if (cell.vertical_alignment.testFlag(Qt::AlignVCenter)) {
                content_top += free_room / 2;
            }
            if (content.block) {
                content.block->draw(page, QPointF(box.left() + cell.left_padding, content_top));
            } else {
                cell_lines(r, static_cast<qsizetype>(c))
                    .draw(page, cell.text_color, box.left() + cell.left_padding, box.right() - cell.right_padding,
                          content_top, cell.font.size * cell.pitch_factor, cell.alignment);
            }
            x += column_width;
        }
        top += row_height;
    }

    if (grid_) {
        const qreal bottom = top;
        qreal y = origin.y();
        // Drawn after all contents, over the backgrounds: one horizontal line at the top and one
        // below each row, then one vertical line at the left and one after each column.
        page.stroke_line(QPointF(left, y), QPointF(left + table_width, y), *grid_);
        for (qsizetype r = first_; r < end_; ++r) {
            y += rows.heights[static_cast<size_t>(r)];
            page.stroke_line(QPointF(left, y), QPointF(left + table_width, y), *grid_);
        }
        qreal x = left;
        page.stroke_line(QPointF(x, origin.y()), QPointF(x, bottom), *grid_);
        for (const qreal column_width : column_widths_) {
            x += column_width;
            page.stroke_line(QPointF(x, origin.y()), QPointF(x, bottom), *grid_);
        }
    }

    qreal y = origin.y();
    for (qsizetype r = first_; r < end_; ++r) {
        // Lines above rows come last, over the grid.
        if (rows.lines_above[r]) {
            page.stroke_line(QPointF(left, y), QPointF(left + table_width, y), *rows.lines_above[r]);
        }
        y += rows.heights[static_cast<size_t>(r)];
    }
    // The piece gives its cell lines back once drawn; drawing again would fetch them anew.
    release_lines(first_, end_);
}

std::unique_ptr<FlowBlock> TableBlock::split(qreal height)
{
    measure_rows(height);
    // Only the rows that fit and the first that does not are looked at, never the rest.
    qsizetype fitting = 0;
    qreal used = 0;
    // Only whole rows count: heights 30, 30, 30, 30 in 100 points fit three.
    while (first_ + fitting < end_ && used + rows_->heights[static_cast<size_t>(first_ + fitting)] <= height) {
        used += rows_->heights[static_cast<size_t>(first_ + fitting)];
        ++fitting;
    }
    if (fitting == 0) {
        return nullptr;
    }
    // When every row fits, split_after returns null and this piece stays whole.
    return split_after(fitting);
}

std::unique_ptr<FlowBlock> TableBlock::split_first()
{
    // Keeps the first row here whatever its height.
    return split_after(1);
}

std::unique_ptr<TableBlock> TableBlock::split_after(qsizetype count)
{
    const qsizetype boundary = first_ + count;
    if (boundary >= end_) {
        return nullptr;
    }
    auto rest = std::unique_ptr<TableBlock>(new TableBlock(*this, boundary, end_));
    // This piece shrinks to the rows before the boundary; the rest covers the others and shares
    // the store.
    end_ = boundary;
    return rest;
}

}  // namespace tabulon
