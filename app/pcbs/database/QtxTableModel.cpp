/*
 * Adapts TQtxDataSource to Qt's item views: the shown PCB's three test-head rows over five
 * columns, with the required column as a check box. Each cell read goes to GetValue. A check goes
 * through SetValue, which writes the qtx table, and then dataChanged tells the view.
 */
#include "pcbs/database/QtxTableModel.h"

#include "pcbs/database/QtText.h"

TQtxTableModel::TQtxTableModel(TQtxDataSource& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {}

void TQtxTableModel::SetUut(int uutId) {
    // The reset makes attached views drop and re-read every row for the new PCB.
    beginResetModel();
    uutId_ = uutId;
    endResetModel();
}

int TQtxTableModel::rowCount(const QModelIndex& parent) const {
    // With no PCB (-1) the table is empty; the table is flat, so child indexes have no rows.
    return parent.isValid() || uutId_ == -1 ? 0 : source_.GetRecordCount();
}

int TQtxTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant TQtxTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const bool checkBox = index.column() == TQtxDataSource::kItemRequired;
    // The required column answers only the check-state role, and every other column only the
    // display role.
    if (role != (checkBox ? Qt::CheckStateRole : Qt::DisplayRole)) return {};
    const TCellValue value = source_.GetValue(uutId_, index.row(), index.column());
    if (!checkBox) return ToQVariant(value);
    const int* required = std::get_if<int>(&value);
    // Anything other than a nonzero integer, such as the empty value of an out-of-range row, shows
    // as unchecked.
    return required && *required ? Qt::Checked : Qt::Unchecked;
}

bool TQtxTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != TQtxDataSource::kItemRequired || role != Qt::CheckStateRole) return false;
    // Only Qt::Checked marks the type required; any other state clears it.
    source_.SetValue(uutId_, index.row(), index.column(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant TQtxTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the name column has a header text.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == TQtxDataSource::kItemName)
        return QStringLiteral("Required Test Controller(s)");
    return {};
}

Qt::ItemFlags TQtxTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // Only the required column becomes user-checkable, which is what lets a view send check-state
    // edits to setData.
    if (index.column() == TQtxDataSource::kItemRequired) result |= Qt::ItemIsUserCheckable;
    return result;
}
