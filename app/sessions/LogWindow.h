// TLogWindow: the read-only view of the run screen's log. Lines arrive in
// the session log many thousands a second; the view reads them straight
// from the log (it paints only the lines in sight, all of one height) and
// takes new ones over in batches at most every kRedrawIntervalMs, so the
// GUI thread never spends long on the log and the view redraws at a
// bounded rate. Typed characters and double clicks go to the owner; the
// current line is the caret.
#pragma once

#include <QColor>
#include <QListView>
#include <QTimer>
#include <functional>

class TSessionLog;
class TLogLines;

class TLogWindow : public QListView {
    Q_OBJECT
public:
    static constexpr int kRedrawIntervalMs = 50;

    struct Events {
        std::function<void(QChar typed)> onKeyPress;
        std::function<void()> onDoubleClick;
    };

    TLogWindow(const TSessionLog& log, Events events, QWidget* parent = nullptr);
    ~TLogWindow() override;

    // The log has new lines: they are shown with the next batch.
    void LinesAdded();
    // The log was emptied.
    void LinesCleared();
    // Shows what is waiting at once.
    void Flush();

    // Scrolls so that `line` is the top line and makes it the caret line.
    void JumpToLine(int line);
    // The line that holds the caret; -1 without one.
    int CaretLine() const;
    void SetCaretLine(int line);
    // The first line in sight.
    int TopLine() const;
    void SetBackground(const QColor& colour);
    QColor Background() const;

    int ShownLines() const;
    // Paints of the view since construction.
    int Redraws() const { return redraws_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void CopySelection();

    TLogLines* lines_;
    Events events_;
    QTimer batchTimer_;
    QColor background_;
    int redraws_ = 0;
};
