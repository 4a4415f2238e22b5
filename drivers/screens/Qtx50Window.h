// TQtx50Window: the window of the QTX50. The core keeps the board's state;
// the window shows it on the screen update and hands the user's changes to
// the core's operations without waiting (the core sends them with its next
// poll).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "screens/BoardWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;

namespace calvex {

class TQtx50;
class TQtxIoView;

class TQtx50Window : public TBoardWindow {
    Q_OBJECT

public:
    // The board's own supply shows in red outside this window.
    static constexpr int32_t kMainSupplyLowMv = 23000;
    static constexpr int32_t kMainSupplyHighMv = 25000;
    // What the board's supplies and output groups can give; the 16-bit
    // fields would take more.
    static constexpr int32_t kMaxSupplyMv = 24000;
    static constexpr int32_t kMaxGroupMv = 24000;

    explicit TQtx50Window(TQtx50& driver);
    ~TQtx50Window() override;

protected:
    void ScreenUpdate() override;

private:
    QWidget* BuildConfiguration();
    QWidget* BuildOutputs();
    QWidget* BuildSupplies();
    QWidget* BuildInputs();
    QWidget* BuildCounters();
    void ConfigGroupVoltages();
    // Each group's edit shows the voltage the group holds.
    void ShowGroupVoltages();
    void ConfigSupply(int supply);
    void ConfigUart();
    void ShowConfiguredSupplies();
    void ShowConfiguredUart();

    TQtx50& driver_;
    std::vector<std::unique_ptr<TQtxIoView>> views_;
    std::array<QLineEdit*, 4> groupVoltage_{};
    std::array<QCheckBox*, 2> supplyOn_{};
    std::array<QLineEdit*, 2> supplyVoltage_{};
    // The driver's configuration count each supply box last showed.
    std::array<uint32_t, 2> shownSupplyConfigured_{};
    uint32_t shownSerialConfigured_ = 0;
    std::array<QLineEdit*, 2> supplyCurrent_{};
    std::array<QSlider*, 8> analogOut_{};
    std::array<QLabel*, 8> analogOutValue_{};
    std::array<QCheckBox*, 20> digitalIn_{};
    std::array<QLineEdit*, 8> analogIn_{};
    std::array<QLineEdit*, 6> counters_{};
    QCheckBox* boardDetect_ = nullptr;
    QLabel* mainSupply_ = nullptr;
    QComboBox* baud_ = nullptr;
    QLineEdit* rxThreshold_ = nullptr;
    QLineEdit* rxTimeout_ = nullptr;
    QCheckBox* stxMode_ = nullptr;
};

}  // namespace calvex
