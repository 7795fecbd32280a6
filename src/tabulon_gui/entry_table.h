#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QTableWidget;

namespace tabulon {

// A small editable table of text rows with buttons to add and remove rows, for the mapping's
// lists (notes, exemption reasons) that have no fixed length.
class EntryTable : public QWidget
{
    Q_OBJECT

public:
    EntryTable(const QStringList& headers, const QList<QStringList>& rows, QWidget* parent = nullptr);

    // The rows as they stand, every cell as typed; rows whose cells are all empty are left out.
    QList<QStringList> rows() const;

    QTableWidget* table() const { return table_; }

    // Appends a row of these cells (missing cells empty).
    void add_row(const QStringList& cells);

private:

    QTableWidget* table_ = nullptr;
};

}  // namespace tabulon
