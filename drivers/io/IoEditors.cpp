// The inline editors of the I/O tree: which editor each cell of an object's
// node and rows offers, and what a change stores and sends. Every change
// goes to the driver without waiting; outputs, groups and supplies store
// nothing themselves (the driver stores what it accepts), channels store
// the new setting first.
#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "base/QtxDriver.h"
#include "io/IoTexts.h"
#include "io/QtxChannels.h"
#include "io/QtxInputs.h"
#include "io/QtxOutputs.h"
#include "io/QtxPowerSupply.h"
#include "platform/Text.h"

namespace calvex {
namespace {

using Kind = TIoEditorKind;
using Items = std::vector<std::u16string>;

constexpr bool IsValue(TIoColumn column) { return column == TIoColumn::kValue; }
constexpr bool IsSetting(TIoColumn column) { return column == TIoColumn::kSetting; }

// The caption comes from the I/O string table; the button is always editable and carries no items.
TIoEditor Button(Kind kind, IoText caption) { return {kind, true, IoStrings().Text16(caption), {}}; }
// checked is set apart from the four braced values, so both read-only and editable check boxes can
// show a state.
TIoEditor Check(bool editable, bool checked = false) {
    TIoEditor editor{Kind::kCheckBox, editable, {}, {}};
    editor.checked = checked;
    return editor;
}
TIoEditor Combo(Items items, std::u16string current) {
    return {Kind::kComboBox, true, std::move(current), std::move(items)};
}

// The whole text as a decimal number, or none.
std::optional<int32_t> NumberOf(const std::u16string& text) {
    const std::string utf8 = platform::ToUtf8(text);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), value);
    if (error != std::errc() || end != utf8.data() + utf8.size() || utf8.empty()) return std::nullopt;
    return value;
}

Items Texts(std::initializer_list<const char16_t*> texts) { return Items(texts.begin(), texts.end()); }

// Built once on first use and shared by every serial baud combo; Edit takes the chosen item's
// text, not its index, as the baud.
const Items& SerialBauds() {
    static const Items items =
        Texts({u"1200", u"2400", u"4800", u"9600", u"19200", u"28800", u"38400", u"56000", u"57600", u"115200"});
    return items;
}

const Items& CanBauds() {
    static const Items items = Texts({u"20000", u"25000", u"50000", u"80000", u"100000", u"125000", u"200000",
                                      u"250000", u"500000", u"625000", u"1000000"});
    return items;
}

const Items& SpiRates() {
    static const Items items = Texts({u"78000", u"156250", u"312500", u"625000", u"1250000"});
    return items;
}

// The item index is the stored parity, because Edit stores the chosen position, so this order must
// follow ParityText's codes 0 to 2.
Items Parities() { return {ParityText(0), ParityText(1), ParityText(2)}; }
// Likewise the index of the auto or manual item is the stored transmit or receive mode.
Items Modes() { return {AutoManualText(0), AutoManualText(1)}; }

// Sets the order the terminal-mode list shows; Edit maps back by name, so reordering changes only
// the display.
constexpr std::array kEolModes = {kEolNone, kEolCr, kEolCrRxAny, kEolLf, kEolLfRxAny, kEolCrLf};

Items EolNames() {
    Items items;
    for (int32_t mode : kEolModes) items.push_back(TermModeText(mode));
    return items;
}

// The code of a terminal mode's name; an unknown name gives 0.
int32_t EolModeOf(const std::u16string& name) {
    for (int32_t mode : kEolModes)
        if (TermModeText(mode) == name) return mode;
    return kEolNone;
}

// The SPI levels: the first item stores 1, the second 0, so that the shown
// text, the stored value and the board's mode flags agree.
struct SpiLevels {
    const char16_t* one;
    const char16_t* zero;
    // Any nonzero value shows the first item, so a stored 2 reads like 1.
    std::u16string Text(int32_t value) const { return value != 0 ? one : zero; }
    Items List() const { return Texts({one, zero}); }
    // Every text other than the first item, even one not in the list, stores 0.
    int32_t ValueOf(const std::u16string& item) const { return item == one ? 1 : 0; }
};
constexpr SpiLevels kClockIdleLevels{u"HIGH", u"LOW"};
constexpr SpiLevels kTxEdgeLevels{u"ACT_TO_IDLE", u"IDLE_TO_ACT"};

}  // namespace

// ---- Inputs ----

TIoEditor TQtxStatus::Editor(TIoColumn column, int row, bool) const {
    // Only the node row offers the service button, and only while serviceAllowed holds at the
    // moment the editor is asked for.
    if (row == 0 && IsSetting(column) && serviceAllowed.load()) return Button(Kind::kServiceButton, IoText::kService);
    return {};
}

TIoEditor TQtxDigitalInput::Editor(TIoColumn column, int row, bool) const {
    // Inputs are read-only: the check box only mirrors whether the value is nonzero.
    if (row == 0 && IsValue(column)) return Check(false, GetValue() != 0);
    return {};
}

TIoEditor TQtxAnalogInput::Editor(TIoColumn column, int row, bool) const {
    if (row == 0 && IsSetting(column)) return {Kind::kProgressBar24000, false, {}, {}};
    return {};
}

// ---- Outputs ----

TIoEditor TQtxDigitalOutput::Editor(TIoColumn column, int row, bool) const {
    if (row == 0 && IsValue(column)) return Check(true, GetValue() != 0);
    return {};
}

void TQtxDigitalOutput::Edit(TIoColumn column, int row, const TIoEdit& edit) {
    if (row != 0 || !IsValue(column) || Driver() == nullptr) return;
    // Sends 1 for checked and 0 for unchecked without waiting; the box shows the driver's stored
    // value through GetValue, not the click.
    Driver()->SetDigital(GroupNumber(), Number(), Number(), edit.checked ? 1 : 0, false);
}

TIoEditor TQtxDigitalOutputGroup::Editor(TIoColumn column, int row, bool expanded) const {
    // The voltage track bar appears only on an expanded group whose voltage can be adjusted; Edit
    // checks the adjustable flag again.
    if (row == 0 && IsSetting(column) && voltageAdjustable_ && expanded) return {Kind::kTrackBar24000, true, {}, {}};
    return {};
}

void TQtxDigitalOutputGroup::Edit(TIoColumn column, int row, const TIoEdit& edit) {
    if (row != 0 || !IsSetting(column) || !voltageAdjustable_ || Driver() == nullptr) return;
    // The track bar position goes out unchanged as the group setting.
    Driver()->ConfigDigitalGroup(Number(), edit.position, false);
}

TIoEditor TQtxAnalogOutput::Editor(TIoColumn column, int row, bool) const {
    if (row != 0) return {};
    // The value cell shows GetValue as thousandths text.
    if (IsValue(column)) return {Kind::kText, true, ThousandthsText(GetValue()), {}};
    if (IsSetting(column)) return {Kind::kTrackBar24000, true, {}, {}};
    return {};
}

// The value cell takes typing but sends nothing; the track bar sets the output.
void TQtxAnalogOutput::Edit(TIoColumn column, int row, const TIoEdit& edit) {
    if (row != 0 || !IsSetting(column) || Driver() == nullptr) return;
    Driver()->SetAnalog(Number(), edit.position, false);
}

// ---- Power supply ----

TIoEditor TQtxPowerSupply::Editor(TIoColumn column, int row, bool) const {
    switch (row) {
    case 0:
        // The switch shows checked only in the kOn state.
        if (IsValue(column)) return Check(true, GetState() == kOn);
        if (IsSetting(column) && calibrationAllowed.load()) return Button(Kind::kCalibrationButton, IoText::kCalibrate);
        return {};
    case kVoltage:
        // The voltage row's value cell is read-only text.
        if (IsValue(column)) return {Kind::kText, false, {}, {}};
        if (IsSetting(column)) return {Kind::kTrackBar24000, true, {}, {}};
        return {};
    // The measured current shows only on the setting column, as a read-only progress bar.
    case kCurrent: return IsSetting(column) ? TIoEditor{Kind::kProgressBar24000, false, {}, {}} : TIoEditor{};
    case kCurrentLimit: return IsSetting(column) ? TIoEditor{Kind::kTrackBar1000, true, {}, {}} : TIoEditor{};
    default: return {};
    }
}

// On sends the stored setting first, then the switch; off only the switch.
void TQtxPowerSupply::Edit(TIoColumn column, int row, const TIoEdit& edit) {
    TQtxDriver* driver = Driver();
    if (driver == nullptr) return;
    if (row == 0 && IsValue(column)) {
        // Configures before switching on, so the supply comes up with the stored voltage and
        // current limit.
        if (edit.checked) driver->ConfigSupply(Number(), Voltage(), CurrentLimit(), false);
        driver->SetSupply(Number(), edit.checked, false);
    } else if (row == kVoltage && IsSetting(column)) {
        // Each track bar changes one part and resends the other from what the supply has stored;
        // e.g. a voltage move keeps CurrentLimit().
        driver->ConfigSupply(Number(), edit.position, CurrentLimit(), false);
    } else if (row == kCurrentLimit && IsSetting(column)) {
        driver->ConfigSupply(Number(), Voltage(), edit.position, false);
    }
}

// ---- Channels ----

TIoEditor TQtxSerialChannel::Editor(TIoColumn column, int row, bool) const {
    if (row == 0) return IsValue(column) ? Button(Kind::kTerminalButton, IoText::kTerminal) : TIoEditor{};
    if (!IsSetting(column)) return {};
    // A copy of the configuration; Edit likewise copies it, changes one field and stores the copy
    // back.
    const Config c = GetConfig();
    switch (row) {
    case kBaud: return Combo(SerialBauds(), DecimalText(c.baud));
    case kParity: return Combo(Parities(), ParityText(c.parity));
    case kTermMode: return Combo(EolNames(), TermModeText(c.eolMode));
    // RS485 channels offer no STX, transmit-mode or receive-mode editor, and Edit ignores those
    // rows for them too.
    case kStxMode: return isRs485_ ? TIoEditor{} : Check(true, c.stxMode != 0);
    case kTxMode: return isRs485_ ? TIoEditor{} : Combo(Modes(), AutoManualText(c.txMode));
    case kRxMode: return isRs485_ ? TIoEditor{} : Combo(Modes(), AutoManualText(c.rxMode));
    case kRxThreshold: return {Kind::kText, true, DecimalText(c.rxThreshold), {}};
    case kRxTimeout: return {Kind::kText, true, DecimalText(c.rxTimeout), {}};
    default: return {};
    }
}

// Stores the new setting, then sends the whole configuration: the UART's
// or, on an RS485 channel, baud, parity, threshold, time-out and mode.
// A combo without a chosen item and a number that does not read change nothing;
// a receive threshold or time-out is held to its byte, so the cell shows what went out.
void TQtxSerialChannel::Edit(TIoColumn column, int row, const TIoEdit& edit) {
    if (!IsSetting(column)) return;
    // A position below 0 means the combo has no chosen item.
    const bool chosen = edit.position >= 0;
    Config c = GetConfig();
    switch (row) {
    case kBaud:
        if (!chosen) return;
        // The baud is read from the chosen item's text, e.g. "9600" gives 9600; a text that does
        // not read gives 0.
        c.baud = NumberOf(edit.text).value_or(0);
        break;
    case kParity:
        if (!chosen) return;
        // The position is the parity code, in the order of Parities.
        c.parity = edit.position;
        break;
    case kTermMode:
        if (!chosen) return;
        // Mapped back by name through the kEolModes table.
        c.eolMode = EolModeOf(edit.text);
        break;
    case kStxMode:
        // The check box has no chosen item, so chosen is not tested here.
        if (isRs485_) return;
        c.stxMode = edit.checked ? 1 : 0;
        break;
    case kTxMode:
    case kRxMode:
        if (isRs485_ || !chosen) return;
        (row == kTxMode ? c.txMode : c.rxMode) = edit.position;
        break;
    case kRxThreshold:
    case kRxTimeout: {
        const std::optional<int32_t> number = NumberOf(edit.text);
        // A clamped number, e.g. -4 becoming 0, is what gets stored and sent, so the cell and the
        // board agree.
        if (!number) return;
        (row == kRxThreshold ? c.rxThreshold : c.rxTimeout) = std::clamp(*number, 0, kMaxRxField);
        break;
    }
    default: return;
    }
    // Stored before sending, and stored even when the channel has no driver.
    SetConfig(c);
    if (TQtxDriver* driver = Driver()) {
        // The RS485 call leaves out STX and the transmit and receive modes, which an RS485 channel
        // cannot edit.
        if (isRs485_)
            driver->ConfigRs485(Number(), c.baud, c.parity, c.rxThreshold, c.rxTimeout, c.eolMode, false);
        else
            driver->ConfigSerial(Number(), c.baud, c.parity, c.txMode, c.rxMode, c.rxThreshold, c.rxTimeout, c.stxMode,
                                 c.eolMode, false);
    }
}

TIoEditor TQtxCanChannel::Editor(TIoColumn column, int row, bool) const {
    if (row == 0) return IsValue(column) ? Button(Kind::kTerminalButton, IoText::kTerminal) : TIoEditor{};
    if (!IsSetting(column)) return {};
    if (row == kBaud) return Combo(CanBauds(), DecimalText(BitRate()));
    if (row == kExtendedId) return Check(true, ExtendedId());
    return {};
}

void TQtxCanChannel::Edit(TIoColumn column, int row, const TIoEdit& edit) {
    if (!IsSetting(column)) return;
    // Starts from the stored rate and ID flag, so one edit changes only its own part.
    int32_t bitRate = BitRate();
    bool extended = ExtendedId();
    if (row == kBaud) {
        // A rate combo without a chosen item changes nothing; the ID check box does not test the
        // position.
        if (edit.position < 0) return;
        bitRate = NumberOf(edit.text).value_or(0);
    } else if (row == kExtendedId) {
        extended = edit.checked;
    } else {
        return;
    }
    // Stored first, then the whole CAN setting is sent without waiting.
    SetConfig(bitRate, extended);
    if (TQtxDriver* driver = Driver()) driver->ConfigCan(Number(), bitRate, extended, false);
}

TIoEditor TQtxSpiChannel::Editor(TIoColumn column, int row, bool) const {
    if (row == 0) return IsValue(column) ? Button(Kind::kTerminalButton, IoText::kTerminal) : TIoEditor{};
    if (!IsSetting(column)) return {};
    switch (row) {
    case kBitRate: return Combo(SpiRates(), DecimalText(BitRate()));
    case kClockIdle: return Combo(kClockIdleLevels.List(), kClockIdleLevels.Text(ClockIdle()));
    case kTxEdge: return Combo(kTxEdgeLevels.List(), kTxEdgeLevels.Text(TxEdge()));
    default: return {};
    }
}

void TQtxSpiChannel::Edit(TIoColumn column, int row, const TIoEdit& edit) {
    // All three setting rows are combos, so a missing choice stops any edit, and this is checked
    // before the row.
    if (!IsSetting(column) || edit.position < 0) return;
    int32_t bitRate = BitRate(), clockIdle = ClockIdle(), txEdge = TxEdge();
    switch (row) {
    case kBitRate: bitRate = NumberOf(edit.text).value_or(0); break;
    // E.g. choosing "LOW" stores 0 and choosing "HIGH" stores 1.
    case kClockIdle: clockIdle = kClockIdleLevels.ValueOf(edit.text); break;
    case kTxEdge: txEdge = kTxEdgeLevels.ValueOf(edit.text); break;
    default: return;
    }
    SetConfig(bitRate, clockIdle, txEdge);
    if (TQtxDriver* driver = Driver()) driver->ConfigSpi(Number(), bitRate, clockIdle, txEdge, false);
}

}  // namespace calvex
