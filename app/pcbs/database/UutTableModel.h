// Table model of the PCB grid over TUutDataSource: one row per PCB in name
// order. The row-to-PCB mapping is taken once per load, as a grid keeps its
// record handles; cell values are read from the database when shown.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "pcbs/database/UutDataSource.h"

class TUutTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TUutTableModel(TUutDataSource& source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The PCB id of a row, -1 outside the rows.
    int UutIdOfRow(int row) const;
    int RowOfUut(int uutId) const;

    // A new PCB, stored once it is named (TUutDataSource::BeginRecord).
    int AppendPcb();
    bool DeletePcb(int row);
    // Loads the PCB order again (after outside changes such as an import).
    void Reload();
    // The PCB whose required test heads are shown (-1 none): its row header
    // reads "-", every other row's "+".
    void SetExpandedUut(int uutId);

private:
    TUutDataSource& source_;
    std::vector<int> uutIds_;
    int expandedUut_ = -1;
};
