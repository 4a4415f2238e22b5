/*
 * Shows the session log in a read-only text view by appending only the lines it has not shown yet.
 * LinesAdded arms a single-shot timer, and its timeout calls Flush, which inserts the lines from
 * shown_ up to the log's count in one go. Lines that arrive while the timer runs join the same
 * batch, because a running timer is not restarted. JumpToLine and double clicks flush first, so
 * that block numbers match log lines.
 */
#include "LogWindow.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>

#include "session/SessionLog.h"

TLogWindow::TLogWindow(const TSessionLog& log, Events events, QWidget* parent)
    : QPlainTextEdit(parent), log_(log), events_(std::move(events)) {
    setObjectName(QStringLiteral("LogWindow"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(2);
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    // The caret shows where a double click or a jump went.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(kRedrawIntervalMs);
    connect(&batchTimer_, &QTimer::timeout, this, &TLogWindow::Flush);
    SetBackground(Qt::white);
}

void TLogWindow::LinesAdded() {
    if (!batchTimer_.isActive()) batchTimer_.start();
}

void TLogWindow::LinesCleared() {
    batchTimer_.stop();
    clear();
    shown_ = 0;
    // Arms the timer, so lines added after the clear reach the view with the next batch.
    LinesAdded();
}

void TLogWindow::Flush() {
    batchTimer_.stop();
    const QStringList& lines = log_.Lines();
    const int count = log_.LineCount();
    if (count < shown_) {  // cleared behind our back
        clear();
        shown_ = 0;
    }
    if (count == shown_) return;
    QScrollBar* bar = verticalScrollBar();
    // The view sticks to the bottom only if the person was already there; after scrolling up, new
    // lines leave the view where it is.
    const bool following = bar->value() == bar->maximum();
    QString batch;
    for (int i = shown_; i < count; ++i) {
        // A break goes before every line except the log's first. With shown_ 3 and count 5,
        // "\nL3\nL4" lands after L2, so block n always holds log line n.
        if (i > 0) batch += QLatin1Char('\n');
        batch += lines[i];
    }
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(batch);
    shown_ = count;
    if (following) bar->setValue(bar->maximum());
}

void TLogWindow::JumpToLine(int line) {
    Flush();
    // The caret goes to the end first and then up to the target, so ensureCursorVisible scrolls
    // upward and leaves the target as the top line.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    setTextCursor(cursor);
    ensureCursorVisible();
    const QTextBlock block = document()->findBlockByNumber(line);
    if (!block.isValid()) return;
    setTextCursor(QTextCursor(block));
    ensureCursorVisible();
}

int TLogWindow::CaretLine() const { return textCursor().blockNumber(); }

void TLogWindow::SetBackground(const QColor& colour) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colour);
    setPalette(colours);
}

QColor TLogWindow::Background() const { return palette().color(QPalette::Base); }

void TLogWindow::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    if (!typed.isEmpty() && events_.onKeyPress) {
        for (QChar character : typed) events_.onKeyPress(character);
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TLogWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    Flush();
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (events_.onDoubleClick) events_.onDoubleClick();
}

bool TLogWindow::viewportEvent(QEvent* event) {
    // Counts only paints of the viewport, which Redraws reports.
    if (event->type() == QEvent::Paint) ++redraws_;
    return QPlainTextEdit::viewportEvent(event);
}
