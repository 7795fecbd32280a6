#pragma once

#include "invoice_parser/invoice.h"

#include <QAbstractTableModel>
#include <QList>

namespace tabulon {

// The invoice lines of a preview, one row per line. A model rather than a table of items, so a
// workbook of ten thousand lines shows at once.
class PreviewLinesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void set_lines(QList<LineItem> lines);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<LineItem> lines_;
};

}  // namespace tabulon
