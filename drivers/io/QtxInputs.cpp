/*
 * Implements the read-only resources: a card's status block, digital and analog inputs, and
 * counters. The driver stores incoming values in their atomics, and Present turns them into view
 * rows through the value texts. A digital input can instead read its state from a shared board
 * word bound by ReadFrom.
 */
#include "io/QtxInputs.h"

#include "io/IoTexts.h"

namespace calvex {

// ---- TQtxStatus ----

TQtxStatus::TQtxStatus(TQtxDriver* driver, std::u16string_view label)
    : TQtxInput(0, TIoBinding::Tree, driver), fixedLabel_(label) {
    // fixedLabel_ is initialised before this body runs, so the DefaultLabel override already has
    // its text.
    MakeDefaultName();
}

std::u16string TQtxStatus::CategoryText() const { return IoStrings().Text16(IoText::kStatusInfo); }

std::span<const TIoTreeRow> TQtxStatus::TreeRows() const {
    static constexpr TIoTreeRow kRows[] = {
        {kSerialNumber, IoText::kSerialNumber, u""},      {kFirmwareVersion, IoText::kFirmwareVersion, u""},
        {kBoardSupply, IoText::kBoardSupply, u"V", true}, {kTemperature, IoText::kTemperature, u"\u00b0C", true},
        {kBoardDetection, IoText::kBoardDetection, u""},  {kCommStatus, IoText::kCommunicationStatus, u""},
    };
    return kRows;
}

std::u16string TQtxStatus::ServiceCaption() const {
    return IoStrings().Format16(IoText::kServiceSettings, serialNumber.load());
}

void TQtxStatus::Present(TQtxIoView& view) {
    // Collapsed, row 0 carries the serial number alone; expanded, row 0 is blank and each row
    // shows its value.
    if (!view.Expanded()) {
        view.ShowText(0, DecimalText(serialNumber.load()));
        return;
    }
    view.ShowText(0, u"");
    view.ShowText(kSerialNumber, DecimalText(serialNumber.load()));
    // 12345 mV shows as "12.3", and firmware 0x0102 as "V1.2".
    view.ShowText(kBoardSupply, TenthsText(boardSupplyMv.load()));
    view.ShowText(kTemperature, DecimalText(temperature.load()));
    view.ShowText(kBoardDetection, OnOffText(boardDetected.load()));
    view.ShowText(kCommStatus, CommStatusText(commStatus.load(), sequenceGaps.load()));
    view.ShowText(kFirmwareVersion, FirmwareText(firmwareVersion.load()));
}

// ---- TQtxDigitalInput ----

TQtxDigitalInput::TQtxDigitalInput(int32_t number, TIoBinding binding, TQtxDriver* driver)
    : TQtxInput(number, binding, driver) {
    MakeDefaultName();
}

std::u16string TQtxDigitalInput::DefaultLabel() const { return NumberedLabel("DigIn%d"); }

std::u16string TQtxDigitalInput::CategoryText() const { return IoStrings().Text16(IoText::kDigitalInputs); }

void TQtxDigitalInput::ReadFrom(const std::atomic<uint32_t>& word, int bit) {
    // Only the address is kept, so the word must outlive this input. From here on SetValue writes
    // value_, which GetValue no longer reads.
    word_ = &word;
    bit_ = bit;
}

int32_t TQtxDigitalInput::GetValue() const {
    if (word_ == nullptr) return value_.load();
    // Word 0b0100 with bit 2 gives 1.
    return static_cast<int32_t>((word_->load() >> bit_) & 1u);
}

void TQtxDigitalInput::Present(TQtxIoView& view) { view.ShowChecked(0, GetValue() != 0); }

// ---- TQtxAnalogInput ----

TQtxAnalogInput::TQtxAnalogInput(int32_t number, TIoBinding binding, TQtxDriver* driver)
    : TQtxInput(number, binding, driver) {
    MakeDefaultName();
}

std::u16string TQtxAnalogInput::DefaultLabel() const { return NumberedLabel("AnaIn%d"); }

std::u16string TQtxAnalogInput::CategoryText() const { return IoStrings().Text16(IoText::kAnalogInputs); }

void TQtxAnalogInput::Present(TQtxIoView& view) {
    const int32_t mv = value_.load();
    // The value is in mV, so 2500 shows as "2.500"; the level bar is drawn only in the tree.
    view.ShowText(0, ThousandthsText(mv));
    if (InTree()) view.ShowLevel(0, mv);
}

// ---- TQtxCounter ----

TQtxCounter::TQtxCounter(int32_t number, int32_t mode, int32_t edge)
    : TQtxInput(number, TIoBinding::Controls, nullptr), mode(mode), edge(edge) {
    MakeDefaultName();
}

// Number 3 gives "Counter3".
std::u16string TQtxCounter::DefaultLabel() const { return NumberedText("Counter%d", Number()); }

void TQtxCounter::Present(TQtxIoView& view) {
    // An unknown mode leaves the unit, count control and mode label as last shown, while edge and
    // value still update.
    switch (mode.load()) {
        case kCount:
            view.ShowUnit(0, u"");
            view.ShowVisible(kCountControl, true);
            view.ShowText(kModeLabel, u"Count");
            break;
        case kFrequency:
            view.ShowUnit(0, u"Hz");
            view.ShowVisible(kCountControl, false);
            view.ShowText(kModeLabel, u"Freq");
            break;
        case kPulseWidth:
            view.ShowUnit(0, u"\u00b5s");
            view.ShowVisible(kCountControl, false);
            view.ShowText(kModeLabel, u"Pulse");
            break;
        default: break;
    }
    // Edge 1 shows "Pos", and any other value shows "Neg".
    view.ShowText(kEdgeLabel, edge.load() == 1 ? u"Pos" : u"Neg");
    view.ShowText(0, DecimalText(value_.load()));
}

}  // namespace calvex
