#pragma once

#include "zugferd/flow_block.h"
#include "zugferd/table_cell.h"
#include "zugferd/text_lines.h"

#include <QList>
#include <QPen>

#include <functional>
#include <optional>

namespace tabulon {

// A table with fixed column widths. Cells are plain texts that wrap inside their column, or
// nested blocks. Rows are never split; the table splits between rows at a page break and the
// remainder does not repeat any row.
class TableBlock : public FlowBlock
{
public:
    using Row = QList<TableCell>;

    // Every row must have one cell per column.
    TableBlock(QList<qreal> column_widths, QList<Row> rows);

    qsizetype row_count() const { return rows_.size(); }
    qsizetype column_count() const { return column_widths_.size(); }
    qreal width() const;

    // Runs `change` on every cell from (first_column, first_row) to (last_column, last_row),
    // both inclusive; negative indices count from the end (-1 is the last).
    void style(int first_column, int first_row, int last_column, int last_row,
               const std::function<void(TableCell&)>& change);
    // A line of `pen` around every cell.
    void set_grid(const QPen& pen) { grid_ = pen; }
    // A line of `pen` along the top edge of `row` (negative counts from the end).
    void set_line_above(int row, const QPen& pen);
    // Where the table sits in the frame: Qt::AlignLeft or Qt::AlignRight.
    void set_alignment(Qt::Alignment alignment) { alignment_ = alignment; }

    qreal wrap(qreal width, const QPaintDevice* device) override;
    void draw(QPainter& painter, QPointF origin) const override;
    std::unique_ptr<FlowBlock> split(qreal height) override;
    std::unique_ptr<FlowBlock> split_first() override;

private:
    qsizetype resolve_row(int index) const;
    qsizetype resolve_column(int index) const;
    qreal cell_inner_width(qsizetype column, const TableCell& cell) const;
    // Keeps the first `count` rows and returns the others as a new table (nullptr when none).
    std::unique_ptr<TableBlock> split_after(qsizetype count);

    QList<qreal> column_widths_;
    QList<Row> rows_;
    QList<std::optional<QPen>> lines_above_;
    std::optional<QPen> grid_;
    Qt::Alignment alignment_ = Qt::AlignLeft;

    // Results of the last wrap; a split hands its share to the remainder, so that a long table
    // is laid out once and not again for every page it continues on.
    const QPaintDevice* wrapped_device_ = nullptr;
    qreal frame_width_ = -1;
    QList<qreal> row_heights_;
    QList<QList<TextLines>> cell_lines_;
    QList<QList<qreal>> content_heights_;
};

}  // namespace tabulon
