/*
 * Selected cells of the script grid get the model's line highlight as background and keep the
 * model's foreground colour, or the palette's text colour when the model gives none.
 */
#include "editor/ScriptGridDelegate.h"

#include "editor/ScriptGridModel.h"

void TScriptGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    const QColor text = foreground.isValid() ? foreground.value<QColor>() : option->palette.color(QPalette::Text);
    option->palette.setColor(QPalette::Highlight, TScriptGridModel::LineHighlight());
    option->palette.setColor(QPalette::HighlightedText, text);
}
