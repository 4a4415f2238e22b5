// TBoardWindow: what every board window shares. A borderless window that
// the user drags by its caption panel, a page control, a status bar of
// panels, and the screen update: a 100 ms GUI timer that runs only while
// the window is shown. While the board does not answer, the status bar says
// so and the panels and readings are greyed. Attached to and owned by its driver's core; create
// and destroy it on the GUI thread. Show() may be called from any thread.
#pragma once

#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "base/DriverWindow.h"

class QLabel;
class QStatusBar;
class QTabWidget;

namespace calvex {

class TQtxDriver;
class TSilenceMark;

// Asks a Yes/No question with a warning; true for Yes. The program asks with
// a message box; tests answer it themselves.
using TWarningQuestion = std::function<bool(QWidget* parent, const QString& text)>;
TWarningQuestion& WarningQuestion();

class TBoardWindow : public QWidget, public TDriverWindow {
    Q_OBJECT

public:
    static constexpr int kScreenUpdateMs = 100;

    ~TBoardWindow() override;

    void Show() override;
    // While a box of this window runs its loop the window is not deleted
    // under it: the box is closed unanswered and the window goes once the
    // loop has returned.
    void Discard() override;
    // Shows a warning box over `parent` (a widget of a board window, or
    // any widget) and returns the button it was answered with; NoButton
    // when the board's core closed meanwhile.
    static QMessageBox::StandardButton Warn(QWidget* parent, const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // True once the core has let go of the window: its core is gone, so
    // code returning from a box reads nothing of it.
    bool Discarded() const { return discarded_; }
    QString Caption() const;
    QString StatusText(int panel) const;
    QTabWidget* Pages() const { return pages_; }
    // One screen update now, as the timer gives it.
    void UpdateScreen();
    bool Updating() const { return screenUpdate_.isActive(); }

protected:
    TBoardWindow(const QString& caption, int statusPanels, TQtxDriver& board);
    virtual void ScreenUpdate() = 0;
    // The window was shown (true) or hidden: its channels log while shown.
    virtual void OnShown(bool shown) {}
    void SetStatusText(int panel, const QString& text);
    // Marks `button` as the default among `group`: the Set of the edit last
    // typed into.
    static void MakeDefault(QWidget* button, const std::vector<QWidget*>& group);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    QLabel* formCaption_;
    QStatusBar* statusBar_;

private:
    QWidget* captionPanel_;
    QTabWidget* pages_;
    std::vector<QLabel*> panels_;
    std::unique_ptr<TSilenceMark> silence_;
    QTimer screenUpdate_;
    int openBoxes_ = 0;
    bool discarded_ = false;
};

}  // namespace calvex
