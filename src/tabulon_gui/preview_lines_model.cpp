/*
 * Serves a list of invoice lines to a Qt table view as six fixed columns. Quantity and prices are
 * formatted through their to_string, and every column except unit and description is
 * right-aligned. set_lines swaps the whole list inside a model reset, so attached views drop their
 * cached rows. The model is flat: any valid parent has no rows and no columns.
 */
#include "tabulon_gui/preview_lines_model.h"

#include <array>

namespace tabulon {

namespace {

// ColumnCount closes the enum and sizes both HEADERS and the column count, so a new column goes
// before it and needs a header of its own.
enum Column { Position, Quantity, Unit, Description, UnitPrice, LineTotal, ColumnCount };

const std::array<QString, ColumnCount> HEADERS = {
    QStringLiteral("Pos."),        QStringLiteral("Menge"),       QStringLiteral("Einheit"),
    QStringLiteral("Beschreibung"), QStringLiteral("Einzelpreis"), QStringLiteral("Gesamtpreis"),
};

}  // namespace

void PreviewLinesModel::set_lines(QList<LineItem> lines)
{
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

int PreviewLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int PreviewLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PreviewLinesModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes from another model or out of range before lines_.at is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() != Description && index.column() != Unit;
        return QVariant::fromValue(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const LineItem& line = lines_.at(index.row());
    switch (index.column()) {
    case Position: return line.position;
    case Quantity: return line.quantity.to_string();
    case Unit: return line.unit;
    case Description: return line.description;
    case UnitPrice: return line.unit_price.to_string();
    case LineTotal: return line.line_total.to_string();
    default: return {};
    }
}

QVariant PreviewLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and sections out of range fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return HEADERS.at(static_cast<std::size_t>(section));
}

}  // namespace tabulon
