// TJigboxWindow: the window side of the Jigbox fixture. It owns the
// fixture's manual screen ("I/O control"), whose place holder holds the
// I/O tree: a top node "Test Head" (a test head) or "Jigbox", under it
// every card's objects by category. Each card's nodes update every 330 ms
// while the screen is shown. Made and freed on the GUI thread; Show() may
// be called from any thread.
#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <memory>

#include "base/DriverWindow.h"

namespace calvex {

class TJigbox;
class TManualScreen;
class TQtxCard;
class TQtxTreeFrame;

class TJigboxWindow : public QObject, public TDriverWindow {
    Q_OBJECT

public:
    static constexpr int kCardUpdateMs = 330;

    explicit TJigboxWindow(TJigbox& fixture);
    ~TJigboxWindow() override;

    void Show() override;
    TManualScreen& Screen() const { return *screen_; }
    TQtxTreeFrame& Tree() const { return *tree_; }
    // One update of a card's nodes (1..3), as its timer gives it.
    void UpdateCard(int card);
    bool Updating() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TJigbox& fixture_;
    std::unique_ptr<TManualScreen> screen_;
    TQtxTreeFrame* tree_;
    std::array<QTimer, 3> cardUpdates_;
};

}  // namespace calvex
