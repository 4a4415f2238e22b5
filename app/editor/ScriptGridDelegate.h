// Paints the script grid's selected cells on the stop line's sky blue, in
// the colour the line asks for (teal for a comment), so that a selected
// comment still reads as one.
#pragma once

#include <QStyledItemDelegate>

class TScriptGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
