// TLogWindow: the read-only view of the run screen's log. Lines arrive in
// the session log many thousands a second; the window takes them over in
// batches at most every kRedrawIntervalMs, so the GUI thread never spends
// long on one batch and the view redraws at a bounded rate. Typed
// characters and double clicks go to the owner.
#pragma once

#include <QPlainTextEdit>
#include <QTimer>
#include <functional>

class TSessionLog;

class TLogWindow : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kRedrawIntervalMs = 50;

    struct Events {
        std::function<void(QChar typed)> onKeyPress;
        std::function<void()> onDoubleClick;
    };

    TLogWindow(const TSessionLog& log, Events events, QWidget* parent = nullptr);

    // The log has new lines: they are shown with the next batch.
    void LinesAdded();
    // The log was emptied.
    void LinesCleared();
    // Shows what is waiting at once.
    void Flush();

    // Scrolls so that `line` is the top line and puts the caret there.
    void JumpToLine(int line);
    // The line that holds the caret.
    int CaretLine() const;
    void SetBackground(const QColor& colour);
    QColor Background() const;

    int ShownLines() const { return shown_; }
    // Paints of the view since construction.
    int Redraws() const { return redraws_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    const TSessionLog& log_;
    Events events_;
    QTimer batchTimer_;
    int shown_ = 0;
    int redraws_ = 0;
};
