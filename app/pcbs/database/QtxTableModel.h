// Table model of the detail grid under a PCB over TQtxDataSource: the three
// test heads with their "required" check boxes for the PCB shown.
#pragma once

#include <QAbstractTableModel>

#include "pcbs/database/QtxDataSource.h"

class TQtxTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TQtxTableModel(TQtxDataSource& source, QObject* parent = nullptr);

    // The PCB whose rows are served; -1 for none.
    void SetUut(int uutId);
    int UutId() const { return uutId_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TQtxDataSource& source_;
    int uutId_ = -1;
};
