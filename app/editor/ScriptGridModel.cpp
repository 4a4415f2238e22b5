#include "editor/ScriptGridModel.h"

#include <QColor>
#include <QPainter>

#include "editor/BlockIndentation.h"
#include "editor/ScriptBreakpoints.h"

namespace {

constexpr int kMarkerSize = 14;
const QColor kCommentColour(0, 128, 128);

QPixmap BreakpointPicture() {
    QPixmap picture(kMarkerSize, kMarkerSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xC8, 0x20, 0x20));
    painter.setPen(QPen(QColor(0x70, 0x10, 0x10), 1));
    painter.drawEllipse(QRectF(1.5, 1.5, kMarkerSize - 3, kMarkerSize - 3));
    return picture;
}

bool IsComment(const std::string& text) { return editor::WithoutLeadingBlanks(text).starts_with("//"); }

}  // namespace

TScriptGridModel::TScriptGridModel(const editor::ScriptDocument& document, QObject* parent)
    : QAbstractTableModel(parent), document_(document), breakpoint_(BreakpointPicture()) {}

int TScriptGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : document_.LineCount(); }

int TScriptGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TScriptGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= document_.LineCount()) return {};
    const editor::ScriptLine& line = document_.Lines()[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == kNumberColumn) return QString::number(index.row() + 1);
        if (index.column() == kTextColumn)
            return QString::fromUtf8(line.text.data(), static_cast<qsizetype>(line.text.size()));
        return {};
    case Qt::DecorationRole:
        if (index.column() == kMarkerColumn && TScriptBreakpoints::HasBreakpoint(line)) return breakpoint_;
        return {};
    case Qt::ForegroundRole:
        if (index.column() == kTextColumn && IsComment(line.text)) return kCommentColour;
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == kNumberColumn) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

void TScriptGridModel::Refresh() {
    beginResetModel();
    endResetModel();
}
