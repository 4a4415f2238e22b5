/*
 * Shows the session log in a list view whose model, TLogLines, reads the lines straight from
 * TSessionLog and only counts how many it exposes. LinesAdded starts a single-shot timer, so lines
 * arriving within kRedrawIntervalMs are taken over together by Flush. Flush inserts the new rows
 * and keeps the view at the bottom if it was there. LinesCleared drops all rows at once. Typed
 * characters and double clicks are passed on through the Events callbacks, and the copy shortcut
 * puts the selected lines on the clipboard.
 */
#include "sessions/LogWindow.h"

#include <QAbstractListModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

#include "sessions/model/SessionLog.h"

// The lines of the log the view has taken over, read in place.
class TLogLines : public QAbstractListModel {
public:
    TLogLines(const TSessionLog& log, QObject* parent) : QAbstractListModel(parent), log_(log) {}

    // shown_ lags the log's line count until Update runs, so the view never asks for rows the
    // model has not announced.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : shown_; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= shown_) return {};
        if (role == Qt::DisplayRole) return log_.Lines()[index.row()];
        // All rows are one line high and as wide as the widest line, so the
        // view measures one row only.
        if (role == Qt::SizeHintRole) return QSize(widest_ * charWidth_ + 2 * kMargin, lineHeight_);
        return {};
    }

    void SetMetrics(const QFontMetrics& metrics) {
        // With the monospace font every character has the advance of 'M'; until this runs, 8 by 14
        // pixels are assumed.
        charWidth_ = metrics.horizontalAdvance(QLatin1Char('M'));
        lineHeight_ = metrics.height();
    }

    // Takes over what the log holds now.
    void Update() {
        const int count = log_.LineCount();
        // A count below shown_ means the log was emptied and refilled, so all rows are dropped and
        // the whole log is inserted again from row 0.
        if (count < shown_) Reset();
        if (count == shown_) return;
        for (int i = shown_; i < count; ++i) widest_ = std::max(widest_, static_cast<int>(log_.Lines()[i].size()));
        beginInsertRows({}, shown_, count - 1);
        shown_ = count;
        endInsertRows();
    }

    void Reset() {
        beginResetModel();
        shown_ = 0;
        widest_ = 0;
        endResetModel();
    }

    int Shown() const { return shown_; }

private:
    static constexpr int kMargin = 4;
    const TSessionLog& log_;
    int shown_ = 0;
    int widest_ = 0;
    int charWidth_ = 8;
    int lineHeight_ = 14;
};

TLogWindow::TLogWindow(const TSessionLog& log, Events events, QWidget* parent)
    : QListView(parent), lines_(new TLogLines(log, this)), events_(std::move(events)) {
    setObjectName(QStringLiteral("LogWindow"));
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    lines_->SetMetrics(fontMetrics());
    setModel(lines_);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTextElideMode(Qt::ElideNone);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(2);
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(kRedrawIntervalMs);
    connect(&batchTimer_, &QTimer::timeout, this, &TLogWindow::Flush);
    SetBackground(Qt::white);
}

TLogWindow::~TLogWindow() = default;

void TLogWindow::LinesAdded() {
    // A running timer is not restarted, so a steady stream of lines still flushes every
    // kRedrawIntervalMs instead of waiting for a pause.
    if (!batchTimer_.isActive()) batchTimer_.start();
}

void TLogWindow::LinesCleared() {
    batchTimer_.stop();
    lines_->Reset();
}

void TLogWindow::Flush() {
    batchTimer_.stop();
    QScrollBar* bar = verticalScrollBar();
    // Whether the view sits at the bottom is read before the rows are inserted, since inserting
    // raises the scroll bar's maximum.
    const bool following = bar->value() == bar->maximum();
    lines_->Update();
    if (following) scrollToBottom();
}

void TLogWindow::JumpToLine(int line) {
    // Pending lines are flushed first so that a line which has just arrived can be reached; lines
    // out of range are then ignored.
    Flush();
    if (line < 0 || line >= lines_->Shown()) return;
    scrollToBottom();
    const QModelIndex index = lines_->index(line);
    SetCaretLine(line);
    scrollTo(index, QAbstractItemView::PositionAtTop);
}

int TLogWindow::CaretLine() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

void TLogWindow::SetCaretLine(int line) {
    Flush();
    setCurrentIndex(lines_->index(line));
}

// The row under the viewport's top-left pixel; -1 on an empty view.
int TLogWindow::TopLine() const { return indexAt(QPoint(1, 1)).row(); }

// A style sheet of the main window overrides a palette, so the colour is
// given as the view's own style sheet.
void TLogWindow::SetBackground(const QColor& colour) {
    background_ = colour;
    setStyleSheet(QStringLiteral("TLogWindow { background: %1; }").arg(colour.name()));
}

QColor TLogWindow::Background() const { return background_; }

int TLogWindow::ShownLines() const { return lines_->Shown(); }

void TLogWindow::CopySelection() {
    QModelIndexList selected = selectionModel()->selectedIndexes();
    // selectedIndexes comes in selection order, so the rows are sorted to copy them in log order,
    // one per line.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList texts;
    for (const QModelIndex& index : selected) texts.append(index.data().toString());
    QGuiApplication::clipboard()->setText(texts.join(QLatin1Char('\n')));
}

void TLogWindow::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && events_.onKeyPress) {
        // Each character of the key's text is passed on separately.
        for (QChar character : typed) events_.onKeyPress(character);
    }
    // Typed letters would jump to matching lines; only moving keys move.
    if (typed.isEmpty() || !typed[0].isPrint()) QListView::keyPressEvent(event);
}

void TLogWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (events_.onDoubleClick) events_.onDoubleClick();
}

bool TLogWindow::viewportEvent(QEvent* event) {
    // Counts viewport paints for Redraws.
    if (event->type() == QEvent::Paint) ++redraws_;
    return QListView::viewportEvent(event);
}
