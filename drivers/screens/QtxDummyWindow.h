// The window of the dummy driver: tells the user that no tester hardware
// was found. Attached to a TQtxDummy core, which owns it; create and
// destroy it on the GUI thread. Show() may be called from any thread.
#pragma once

#include <QWidget>

#include "base/DriverWindow.h"

class QLabel;
class QPushButton;

namespace calvex {

class TQtxDummyWindow : public QWidget, public TDriverWindow {
    Q_OBJECT

public:
    TQtxDummyWindow();

    void Show() override;
    QPushButton* Button1() const { return button1_; }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void Button1Click();

private:
    QLabel* message_;
    QPushButton* button1_;
    bool placed_ = false;
};

}  // namespace calvex
