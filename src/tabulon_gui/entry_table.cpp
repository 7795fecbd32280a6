/*
 * Builds a table with one column per header and fills it through add_row. The buttons below it
 * append an empty row or remove the current one, and rows() reads the cells back while skipping
 * blank rows.
 */
#include "tabulon_gui/entry_table.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabulon {

namespace {

constexpr int VISIBLE_ROWS = 4;

}  // namespace

EntryTable::EntryTable(const QStringList& headers, const QList<QStringList>& rows, QWidget* parent)
    : QWidget(parent)
{
    table_ = new QTableWidget(0, static_cast<int>(headers.size()));
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Minimum height is the header's height plus VISIBLE_ROWS default rows. For example, a 25 px
    // header and 30 px rows give 25 + 4 × 30 = 145 px.
    table_->setMinimumHeight(table_->horizontalHeader()->sizeHint().height()
                             + VISIBLE_ROWS * table_->verticalHeader()->defaultSectionSize());
    for (const QStringList& row : rows) {
        add_row(row);
    }

    auto* add = new QPushButton(QStringLiteral("Zeile hinzufügen"));
    auto* remove = new QPushButton(QStringLiteral("Zeile entfernen"));
    connect(add, &QPushButton::clicked, this, [this] {
        add_row({});
        // Moves the current cell to the new row's first column, so typing starts there.
        table_->setCurrentCell(table_->rowCount() - 1, 0);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when no row is current, and then nothing is removed.
        if (table_->currentRow() >= 0) {
            table_->removeRow(table_->currentRow());
        }
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    layout->addLayout(buttons);
}

void EntryTable::add_row(const QStringList& cells)
{
    const int row = table_->rowCount();
    table_->insertRow(row);
    for (int column = 0; column < table_->columnCount(); ++column) {
        // cells.value yields an empty string past the list's end, so a short list leaves trailing
        // cells empty. Cells beyond the column count are never read.
        table_->setItem(row, column, new QTableWidgetItem(cells.value(column)));
    }
}

QList<QStringList> EntryTable::rows() const
{
    QList<QStringList> rows;
    for (int row = 0; row < table_->rowCount(); ++row) {
        QStringList cells;
        bool filled = false;
        for (int column = 0; column < table_->columnCount(); ++column) {
            const QTableWidgetItem* item = table_->item(row, column);
            // A cell never given an item reads as empty.
            cells << (item ? item->text() : QString());
            filled |= !cells.back().isEmpty();
        }
        // An added but untouched row is left out. A cell holding only spaces counts as filled.
        if (filled) {
            rows << cells;
        }
    }
    return rows;
}

}  // namespace tabulon
