/*
 * Presents the script document to a Qt view as a three-column table: a marker column with
 * breakpoint and stop pictures, the 1-based line number, and the line text. The three marker
 * pictures are painted once at construction; the stop arrow is drawn either on a transparent
 * square or over a copy of the breakpoint dot. data() reads the document on every call, so the
 * rows follow its current lines. SetStopLine repaints only the old and new stop rows, while
 * Refresh resets the whole model after the document changes.
 */
#include "editor/ScriptGridModel.h"

#include <QColor>
#include <QPainter>

#include "editor/ScriptBreakpoints.h"
#include "editor/document/BlockIndentation.h"

namespace {

constexpr int kMarkerSize = 14;
const QColor kCommentColour(0, 128, 128);

// The current stop: an arrow, over the breakpoint's dot when it has one.
QPixmap StopPicture(const QPixmap& under) {
    // With no picture under it, a new transparent square is made; otherwise the arrow is painted
    // on a copy of `under`, and QPixmap's implicit sharing leaves the original dot unchanged.
    QPixmap picture = under.isNull() ? QPixmap(kMarkerSize, kMarkerSize) : under;
    if (under.isNull()) picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xF0, 0xC0, 0x20));
    painter.setPen(QPen(QColor(0x60, 0x50, 0x00), 1));
    // A right-pointing triangle with its tip at x 12 on the vertical middle (7 for the 14-pixel
    // square), 3 pixels clear of the top and the bottom.
    const QPointF arrow[] = {{2, 3}, {12, kMarkerSize / 2.0}, {2, kMarkerSize - 3.0}};
    painter.drawPolygon(arrow, 3);
    return picture;
}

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

// Leading spaces and tabs are skipped first, so an indented "//" line also counts as a comment.
bool IsComment(const std::string& text) { return editor::WithoutLeadingBlanks(text).starts_with("//"); }

}  // namespace

TScriptGridModel::TScriptGridModel(const editor::ScriptDocument& document, QObject* parent)
    : QAbstractTableModel(parent),
      document_(document),
      breakpoint_(BreakpointPicture()),
      stop_(StopPicture({})),
      breakpointStop_(StopPicture(breakpoint_)) {}

int TScriptGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : document_.LineCount(); }

int TScriptGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant TScriptGridModel::data(const QModelIndex& index, int role) const {
    // An index left over from before a reset can point past the last line; it gets no data.
    if (!index.isValid() || index.row() >= document_.LineCount()) return {};
    const editor::ScriptLine& line = document_.Lines()[static_cast<std::size_t>(index.row())];
    const bool stop = index.row() + 1 == stopLine_;
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == kNumberColumn) return QString::number(index.row() + 1);
        if (index.column() == kTextColumn)
            return QString::fromUtf8(line.text.data(), static_cast<qsizetype>(line.text.size()));
        return {};
    case Qt::DecorationRole:
        if (index.column() != kMarkerColumn) return {};
        if (stop) return TScriptBreakpoints::HasBreakpoint(line) ? breakpointStop_ : stop_;
        if (TScriptBreakpoints::HasBreakpoint(line)) return breakpoint_;
        return {};
    case Qt::ForegroundRole:
        // In the text column the comment teal comes before the stop line's black, so a comment
        // keeps its colour on the stop line too.
        if (index.column() == kTextColumn && IsComment(line.text)) return kCommentColour;
        if (stop) return QColor(Qt::black);
        return {};
    case Qt::BackgroundRole:
        if (stop) return LineHighlight();
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == kNumberColumn) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QColor TScriptGridModel::LineHighlight() { return {166, 202, 240}; }

void TScriptGridModel::SetStopLine(int line) {
    const int before = stopLine_;
    stopLine_ = line;
    // Both the former and the new stop line are repainted, and values of 0 or past the last line
    // are skipped.
    for (int changed : {before, line})
        if (changed >= 1 && changed <= document_.LineCount())
            emit dataChanged(index(changed - 1, 0), index(changed - 1, kColumns - 1));
}

void TScriptGridModel::Refresh() {
    // An empty reset pair makes the views drop everything and reread the row count and data from
    // the document.
    beginResetModel();
    endResetModel();
}
