// TJigboxWindow: the window side of the Jigbox fixture. It shows the I/O
// tree: a top node "Test Head" (a test head) or "Jigbox", under it every
// card's objects by category. The tree fills the owner the host gave (the
// run screen's I/O panel); without an owner it sits in the fixture's own
// manual screen ("I/O control"). Each card's nodes update every 330 ms
// while the tree is in sight; above the tree the fixture shows that it
// does not answer while one of its cards is silent. Made and freed on the GUI thread; Show() may
// be called from any thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <memory>

#include "base/DriverWindow.h"

namespace calvex {

class TJigbox;
class TManualScreen;
class TQtxCard;
class TQtxTreeFrame;
class TSilenceMark;

class TJigboxWindow : public QObject, public TDriverWindow {
    Q_OBJECT

public:
    static constexpr int kCardUpdateMs = 330;

    // `owner` null: the tree sits in a manual screen of its own.
    explicit TJigboxWindow(TJigbox& fixture, QWidget* owner = nullptr);
    ~TJigboxWindow() override;

    void Show() override;
    // The manual screen; there is none when an owner holds the tree.
    TManualScreen* ManualScreen() const { return screen_.get(); }
    TManualScreen& Screen() const { return *screen_; }
    TQtxTreeFrame& Tree() const;
    // One update of a card's nodes (1..3), as its timer gives it.
    void UpdateCard(int card);
    bool Updating() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceInOwner(QWidget* owner);
    void StartUpdates(bool shown);

    TJigbox& fixture_;
    std::unique_ptr<TManualScreen> screen_;
    // Owned by the manual screen, or by this window while it sits in the
    // host's owner (which may go first).
    QPointer<TQtxTreeFrame> tree_;
    std::unique_ptr<TSilenceMark> silence_;
    std::array<QTimer, 3> cardUpdates_;
};

}  // namespace calvex
