// TQtx60Window: the window of the QTX60 (caption from the board's name at
// construction, the second supply only for board-type code 4), with its
// UART page as a terminal frame. Acts only through the core, never waiting.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "screens/BoardWindow.h"

class QLineEdit;
class QPushButton;

namespace calvex {

class TQtx60;
class TQtxIoView;
class TUartTerminalFrame;

class TQtx60Window : public TBoardWindow {
    Q_OBJECT

public:
    explicit TQtx60Window(TQtx60& driver);
    ~TQtx60Window() override;

    TUartTerminalFrame* Terminal() const { return terminal_; }

protected:
    void ScreenUpdate() override;
    void OnShown(bool shown) override;

private:
    struct SupplyControls {
        QWidget* box = nullptr;
        QLineEdit* voltage = nullptr;
        QLineEdit* current = nullptr;
        QPushButton* set = nullptr;
        QLabel* state = nullptr;
        QLabel* voltageValue = nullptr;
        QLabel* currentValue = nullptr;
        QLabel* limitValue = nullptr;
        QLabel* power = nullptr;
    };

    QWidget* BuildIoPage();
    QWidget* BuildSupplyPage();
    QWidget* BuildConfigPage();
    QWidget* BuildSupplyBox(int supply);
    void SetSupply(int supply);
    void SetGroupVoltage(int group);
    void UpdateSupply(int supply);
    template <class View, class... Args>
    View* Keep(Args&&... args);

    TQtx60& driver_;
    std::vector<std::unique_ptr<TQtxIoView>> views_;
    std::array<SupplyControls, 2> supplies_{};
    std::array<QLineEdit*, 4> groupVoltage_{};
    std::array<QLabel*, 4> groupVoltageValue_{};
    std::vector<QWidget*> setButtons_;
    TUartTerminalFrame* terminal_ = nullptr;
};

}  // namespace calvex
