#pragma once

#include "page_layout/flow_block.h"
#include "page_layout/table_cell.h"
#include "page_layout/text_lines.h"

#include "page_layout/line_pen.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tabulon {

// A table with fixed column widths. Cells are plain texts that wrap inside their column, or
// nested blocks. Rows are never split; the table splits between rows at a page break and the
// remainder does not repeat any row.
//
// A split costs the same however long the table is: the rows and their measured heights live
// in one store that the pieces share, and each piece only names its range of rows. So a table
// of n rows over p pages is measured once, every row is looked at by one split and drawn once,
// and its height is read off running sums: the whole layout grows with n, not n times p.
//
// Rows are measured in order, only as far as the flow asks (a frame's height beyond the piece's
// first row), and a piece gives its rows' lines back to the measure once drawn: a long table
// holds the measured texts of about a page at a time.
class TableBlock : public FlowBlock
{
public:
    using Row = QList<TableCell>;

    // Every row must have one cell per column; more can be added with add_row.
    explicit TableBlock(QList<qreal> column_widths, QList<Row> rows = {});

    // Adds `row` (one cell per column) below the others, before the table is first wrapped. A
    // long table is built row by row, so that its cells are never held twice: once with their
    // whole style each, once as kept.
    void add_row(Row row);
    // Room for `count` rows in all, for a table built row by row.
    void reserve_rows(qsizetype count);

    qsizetype row_count() const { return end_ - first_; }
    qsizetype column_count() const { return column_widths_.size(); }
    qreal width() const;

    // Runs `change` on every cell from (first_column, first_row) to (last_column, last_row),
    // both inclusive; negative indices count from the end (-1 is the last).
    void style(int first_column, int first_row, int last_column, int last_row,
               const std::function<void(TableCell&)>& change);
    // A line of `pen` around every cell.
    void set_grid(const LinePen& pen) { grid_ = pen; }
    // A line of `pen` along the top edge of `row` (negative counts from the end).
    void set_line_above(int row, const LinePen& pen);
    // Where the table sits in the frame: Qt::AlignLeft or Qt::AlignRight.
    void set_alignment(Qt::Alignment alignment) { alignment_ = alignment; }

    qreal wrap(qreal width, TextMeasure& measure, qreal limit) override;
    void draw(PageWriter& page, QPointF origin) const override;
    std::unique_ptr<FlowBlock> split(qreal height) override;
    std::unique_ptr<FlowBlock> split_first() override;

private:
    // A cell as kept: its content and which of the table's styles it has. A long invoice has
    // tens of thousands of cells in a handful of styles, so each style is kept once (as a cell
    // without text or block) and the cells sit in one array, row by row.
    struct StoredCell {
        QString text;
        std::shared_ptr<FlowBlock> block;
        qsizetype style = 0;
    };

    // The rows of the whole table and what has been measured of them, shared by the pieces a
    // split leaves.
    struct Rows {
        std::vector<StoredCell> cells;  // row by row
        std::vector<TableCell> styles;
        qsizetype count = 0;
        QList<std::optional<LinePen>> lines_above;
        TextMeasure* measure = nullptr;
        qreal frame_width = -1;
        qsizetype measured = 0;    // rows [0, measured) have their heights
        std::vector<qreal> heights;
        std::vector<qreal> tops;  // running sums of heights: tops[r] is where row r starts
        // Row by row; nullptr for a nested block, and for a text whose lines are not held (not
        // measured yet, or given back after drawing).
        std::vector<const TextLines*> cell_lines;
        std::vector<qreal> content_heights;  // row by row
    };

    TableBlock(const TableBlock& whole, qsizetype first, qsizetype end);

    StoredCell& stored(qsizetype row, qsizetype column) const;
    const TableCell& style_of(const StoredCell& cell) const { return rows_->styles[static_cast<size_t>(cell.style)]; }
    // Index of `cell`'s style in the table's styles, added when new.
    qsizetype intern_style(const TableCell& cell);
    qsizetype resolve_row(int index) const;
    qsizetype resolve_column(int index) const;
    qreal cell_inner_width(qsizetype column, const TableCell& cell) const;
    // Measures the next rows of this piece until they are taller than `limit` or the piece ends.
    void measure_rows(qreal limit) const;
    void measure_row(qsizetype row) const;
    // The lines of a text cell, taken from the measure again when they were given back.
    const TextLines& cell_lines(qsizetype row, qsizetype column) const;
    // Gives the lines held for rows [first, end) back to the measure.
    void release_lines(qsizetype first, qsizetype end) const;
    void fill_backgrounds(PageWriter& page, qsizetype row, qreal left, qreal top, qreal height) const;
    // Keeps the first `count` rows and returns the others as a new table (nullptr when none).
    std::unique_ptr<TableBlock> split_after(qsizetype count);

    QList<qreal> column_widths_;
    std::shared_ptr<Rows> rows_;
    qsizetype first_ = 0;  // this piece's rows: [first_, end_) of rows_
    qsizetype end_ = 0;
    std::optional<LinePen> grid_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

}  // namespace tabulon
