/*
 * Adapts TUutDataSource to a Qt table. Reload copies the id order of a load into uutIds_, and
 * every cell read or write goes through the source by the row's id. The source's change handler is
 * Reload, so appends and deletes refresh the rows, while an edit only emits dataChanged for its
 * cell.
 */
#include "pcbs/database/UutTableModel.h"

#include <algorithm>

#include "pcbs/database/QtText.h"

TUutTableModel::TUutTableModel(TUutDataSource& source, QObject* parent) : QAbstractTableModel(parent), source_(source) {
    source_.SetOnDataChanged([this] { Reload(); });
    Reload();
}

void TUutTableModel::Reload() {
    beginResetModel();
    // Requery comes first so that the load starts from the top, including the unstored PCB.
    source_.Requery();
    uutIds_.clear();
    // The count only sizes the reservation; the loop below decides the rows.
    uutIds_.reserve(static_cast<size_t>(source_.GetRecordCount()));
    // Read up to the end of the load, which also releases its cursor.
    for (int uutId = source_.GetRecordHandle(0); uutId != -1;
         uutId = source_.GetRecordHandle(static_cast<int>(uutIds_.size())))
        uutIds_.push_back(uutId);
    endResetModel();
}

int TUutTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(uutIds_.size());
}

int TUutTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

int TUutTableModel::UutIdOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(uutIds_.size()) ? uutIds_[static_cast<size_t>(row)] : -1;
}

int TUutTableModel::RowOfUut(int uutId) const {
    const auto found = std::find(uutIds_.begin(), uutIds_.end(), uutId);
    return found == uutIds_.end() ? -1 : static_cast<int>(found - uutIds_.begin());
}

QVariant TUutTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // Columns map directly to the source's item numbers, for example column 3 is kItemDescription.
    // A row outside the list asks for id -1.
    return ToQVariant(source_.GetValue(UutIdOfRow(index.row()), index.column()));
}

bool TUutTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only columns that flags marks editable accept edits.
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    if (!source_.SetValue(UutIdOfRow(index.row()), index.column(), value.toString().toStdString())) return false;
    // Naming the unstored PCB stores it without a reload, and its row keeps the same id.
    emit dataChanged(index, index);
    return true;
}

QVariant TUutTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return UutIdOfRow(section) == expandedUut_ ? QStringLiteral("-") : QStringLiteral("+");
        if (role == Qt::ToolTipRole) return QStringLiteral("Required test heads");
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case TUutDataSource::kItemName: return QStringLiteral("PCB Name");
    case TUutDataSource::kItemDescription: return QStringLiteral("Description");
    case TUutDataSource::kItemDirectory: return QStringLiteral("Script directory");
    default: return {};
    }
}

Qt::ItemFlags TUutTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // Column 2 and higher (name, description, directory) are editable; columns 0 and 1 are not.
    if (index.column() >= TUutDataSource::kItemName) result |= Qt::ItemIsEditable;
    return result;
}

int TUutTableModel::AppendPcb() { return source_.BeginRecord(); }

bool TUutTableModel::DeletePcb(int row) {
    const int uutId = UutIdOfRow(row);
    return uutId != -1 && source_.DeleteRecord(uutId);
}

void TUutTableModel::SetExpandedUut(int uutId) {
    expandedUut_ = uutId;
    // All row headers are refreshed, because the previously expanded row is not remembered.
    if (!uutIds_.empty()) emit headerDataChanged(Qt::Vertical, 0, static_cast<int>(uutIds_.size()) - 1);
}
