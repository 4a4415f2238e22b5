#include "io/QtxPowerSupply.h"

#include "io/IoTexts.h"

namespace calvex {

TQtxPowerSupply::TQtxPowerSupply(int32_t number, TIoBinding binding, TQtxDriver* driver)
    : TQtxIo(number, binding, driver) {
    MakeDefaultName();
}

std::u16string TQtxPowerSupply::DefaultLabel() const { return NumberedLabel("Power Supply %d"); }

std::u16string TQtxPowerSupply::CategoryText() const { return IoStrings().Text16(IoText::kPowerSupplies); }

std::span<const TIoTreeRow> TQtxPowerSupply::TreeRows() const {
    static constexpr TIoTreeRow kRows[] = {
        {kVoltage, IoText::kVoltage, u"V"},
        {kCurrent, IoText::kCurrent, u"A"},
        {kCurrentLimit, IoText::kCurrentLimit, u"A"},
    };
    return kRows;
}

std::u16string TQtxPowerSupply::CalibrationCaption() const {
    return IoStrings().Format16(IoText::kCalibrationOfSupply, Number());
}

// The latch is cleared here rather than when a window happens to show the
// on state, so that a fault is not kept by a supply that went on and off
// between two screen updates.
void TQtxPowerSupply::SetState(int32_t state) {
    state_.store(state);
    if (state == kOverload || state == kInputTooLow) latchedFault_.store(state);
    if (state == kOn) latchedFault_.store(0);
}

void TQtxPowerSupply::Present(TQtxIoView& view) {
    if (!InTree()) return;
    const int32_t state = state_.load();
    if (state == kOff || state == kOn) view.ShowChecked(0, state == kOn);
    switch (latchedFault_.load()) {
    case kOverload: view.ShowUnit(0, IoStrings().Text16(IoText::kOverLoad)); break;
    case kInputTooLow: view.ShowUnit(0, IoStrings().Text16(IoText::kInputVoltageTooLow)); break;
    default: view.ShowUnit(0, u""); break;
    }
    view.ShowText(kVoltage, ThousandthsText(voltageMv_.load()));
    view.ShowLevel(kVoltage, voltageMv_.load());
    view.ShowText(kCurrent, ThousandthsText(currentMa.load()));
    view.ShowLevel(kCurrent, currentMa.load());
    view.ShowText(kCurrentLimit, ThousandthsText(currentLimitMa_.load()));
    view.ShowLevel(kCurrentLimit, currentLimitMa_.load());
}

}  // namespace calvex
