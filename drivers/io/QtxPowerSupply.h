// One power supply: its setting, the measured current and its state, with
// the last fault latched until the supply is seen on again.
#pragma once

#include "io/QtxIo.h"

namespace calvex {

class TQtxPowerSupply : public TQtxIo {
public:
    enum State : int32_t { kOff = 0, kOn = 1, kOverload = 2, kInputTooLow = 3 };
    enum Row { kVoltage = 1, kCurrent, kCurrentLimit };

    TQtxPowerSupply(int32_t number, TIoBinding binding = TIoBinding::Controls, TQtxDriver* driver = nullptr);

    // A fault (overload, input too low) is latched; on clears the latch.
    void SetState(int32_t state);
    int32_t GetState() const { return state_.load(); }
    int32_t LatchedFault() const { return latchedFault_.load(); }
    void SetVoltage(int32_t mv) { voltageMv_.store(mv); }
    void SetCurrentLimit(int32_t ma) { currentLimitMa_.store(ma); }
    int32_t Voltage() const { return voltageMv_.load(); }
    int32_t CurrentLimit() const { return currentLimitMa_.load(); }

    std::atomic<int32_t> currentMa{0};   // measured
    std::atomic<bool> calibrationAllowed{false};

    TIoEditor Editor(TIoColumn column, int row, bool expanded) const override;
    void Edit(TIoColumn column, int row, const TIoEdit& edit) override;
    // "Calibration of supply %d" with the number.
    std::u16string CalibrationCaption() const;

protected:
    std::u16string DefaultLabel() const override;
    void Present(TQtxIoView& view) override;
    std::u16string CategoryText() const override;
    std::span<const TIoTreeRow> TreeRows() const override;

private:
    std::atomic<int32_t> voltageMv_{0};
    std::atomic<int32_t> currentLimitMa_{0};
    std::atomic<int32_t> state_{kOff};
    std::atomic<int32_t> latchedFault_{0};
};

}  // namespace calvex
