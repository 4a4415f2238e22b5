// What Update shows through the view, and the value texts.
#include <gtest/gtest.h>

#include "RecordingView.h"
#include "io/IoTexts.h"
#include "io/QtxChannels.h"
#include "io/QtxInputs.h"
#include "io/QtxOutputs.h"
#include "io/QtxPowerSupply.h"

namespace calvex::test {
namespace {

// ThousandthsText puts three digits after the point and keeps the sign with a leading zero, so
// 12345 gives "12.345" and -50 gives "-0.050". TenthsText shows one digit, so 12345 gives "12.3".
// FirmwareText prints the high byte and low byte in decimal, so 0x0A0B gives "V10.11". Codes
// outside the known range return an error text instead of a name.
TEST(IoTexts, Formats) {
    EXPECT_EQ(ThousandthsText(12345), u"12.345");
    EXPECT_EQ(ThousandthsText(-50), u"-0.050");
    EXPECT_EQ(TenthsText(12345), u"12.3");
    EXPECT_EQ(FirmwareText(0x0102), u"V1.2");
    EXPECT_EQ(FirmwareText(0x0A0B), u"V10.11");
    EXPECT_EQ(CommStatusText(7, 2), u"007 (2)");
    EXPECT_EQ(ParityText(2), u"Even");
    EXPECT_EQ(ParityText(3), u"ERROR: Parity2String");
    EXPECT_EQ(TermModeText(0x31), u"CR_RX_ANY");
    EXPECT_EQ(TermModeText(0x12), u"ERROR: TermMode2String");
}

// A control-bound input shows its name once per alias change: the second Update leaves namesShown
// at 1 and clears AliasChanged. An empty alias falls back to "DigIn" plus the channel number.
TEST(Update, NameIsShownOnlyAfterItChanged) {
    TQtxDigitalInput in(3);
    RecordingView view;
    in.AttachView(&view);
    in.SetAlias(u"Start");
    in.Update();
    EXPECT_EQ(view.name, u"Start");
    in.Update();
    EXPECT_EQ(view.namesShown, 1);
    EXPECT_FALSE(in.AliasChanged());
    in.SetAlias(u"");
    in.Update();
    EXPECT_EQ(view.name, u"DigIn3");
    in.SetValue(1);
    in.Update();
    // A digital input value of 1 shows as the checked state of the first cell.
    EXPECT_TRUE(view.checked[0]);
}

// Under the Tree binding the name cell is the alias cell, so it stays empty instead of falling
// back to a "DigIn"-style name. The value shows both as text and as bar level.
TEST(Update, TreeShowsTheAliasCell) {
    TQtxAnalogInput in(2, TIoBinding::Tree);
    RecordingView view;
    in.AttachView(&view);
    in.SetAlias(u"");
    in.SetValue(3300);
    in.Update();
    EXPECT_EQ(view.name, u"") << "the alias column stays empty without an alias";
    EXPECT_EQ(view.text[0], u"3.300");
    EXPECT_EQ(view.level[0], 3300);
}

// The last constructor argument true gives the group a settable voltage. Collapsed, the group
// shows its bits as binary text with no unit and pushes each bit to its bound view, so bit 8 of
// 0x81 comes out checked. Expanded, the same cell shows the voltage instead.
TEST(Update, GroupCollapsedShowsItsBitsAsText) {
    TQtxDigitalOutputGroup g(1, 8, TIoBinding::Tree, nullptr, true);
    RecordingView view, bit8;
    g.AttachView(&view);
    g.BindBit(8, &bit8);
    g.SetAll(0x81);
    g.SetVoltage(5000);
    g.Update();
    EXPECT_EQ(view.text[0], u"10000001");
    EXPECT_EQ(view.unit[0], u"");
    EXPECT_TRUE(bit8.checked[0]) << "the group updates its bits";
    view.expanded = true;
    g.Update();
    EXPECT_EQ(view.text[0], u"5.000");
    EXPECT_EQ(view.unit[0], u"V");
    EXPECT_EQ(view.level[0], 5000);
}

// Without the settable-voltage flag, the expanded group leaves both text and unit empty, even
// after SetVoltage.
TEST(Update, GroupExpandedWithoutSettableVoltageShowsNothing) {
    TQtxDigitalOutputGroup g(1, 4, TIoBinding::Tree);
    RecordingView view;
    view.expanded = true;
    g.AttachView(&view);
    g.SetVoltage(3300);
    g.Update();
    EXPECT_EQ(view.text[0], u"");
    EXPECT_EQ(view.unit[0], u"");
}

// A fault stays latched in the unit cell: going from kOverload to kOff still shows "OverLoad", and
// only kOn clears it. Rows are addressed by the class's row constants.
TEST(Update, SupplyShowsItsLatchedFault) {
    TQtxPowerSupply s(1, TIoBinding::Tree);
    RecordingView view;
    s.AttachView(&view);
    s.SetState(TQtxPowerSupply::kOverload);
    s.Update();
    EXPECT_EQ(view.unit[0], u"OverLoad");
    s.SetState(TQtxPowerSupply::kOff);
    s.Update();
    EXPECT_EQ(view.unit[0], u"OverLoad");
    EXPECT_FALSE(view.checked[0]);
    s.SetState(TQtxPowerSupply::kOn);
    s.SetVoltage(12000);
    s.currentMa.store(250);
    s.SetCurrentLimit(1500);
    s.Update();
    EXPECT_EQ(view.unit[0], u"");
    EXPECT_TRUE(view.checked[0]);
    EXPECT_EQ(view.text[TQtxPowerSupply::kVoltage], u"12.000");
    EXPECT_EQ(view.text[TQtxPowerSupply::kCurrent], u"0.250");
    EXPECT_EQ(view.level[TQtxPowerSupply::kCurrentLimit], 1500);
    s.SetState(TQtxPowerSupply::kInputTooLow);
    s.Update();
    EXPECT_EQ(view.unit[0], u"Input voltage too low");
}

// Mode 0 counts and keeps the count control visible. Modes 1 and 2 hide it and change the unit.
// Edge 1 reads "Pos" and edges 0 and 2 read "Neg", while the value text is 1234 in every mode.
TEST(Update, CounterByMode) {
    struct Case {
        int32_t mode, edge;
        std::u16string unit, modeText, edgeText;
        bool countVisible;
    };
    const Case cases[] = {
        {0, 1, u"", u"Count", u"Pos", true},
        {1, 0, u"Hz", u"Freq", u"Neg", false},
        {2, 2, u"\u00b5s", u"Pulse", u"Neg", false},
    };
    for (const Case& c : cases) {
        TQtxCounter counter(1, c.mode, c.edge);
        RecordingView view;
        counter.AttachView(&view);
        counter.SetValue(1234);
        counter.Update();
        EXPECT_EQ(view.unit[0], c.unit);
        EXPECT_EQ(view.text[TQtxCounter::kModeLabel], c.modeText);
        EXPECT_EQ(view.text[TQtxCounter::kEdgeLabel], c.edgeText);
        EXPECT_EQ(view.visible[TQtxCounter::kCountControl], c.countVisible);
        EXPECT_EQ(view.text[0], u"1234");
    }
}

// Collapsed, only the serial number shows. Expanded, the node's own text empties and the rows
// fill: 12345 mV becomes "12.3" through TenthsText, and commStatus 3 with sequenceGaps 1 becomes
// "003 (1)".
TEST(Update, StatusCollapsedAndExpanded) {
    TQtxStatus status(nullptr, u"QTX22");
    RecordingView view;
    status.AttachView(&view);
    status.serialNumber.store(4711);
    status.boardSupplyMv.store(12345);
    status.firmwareVersion.store(0x0102);
    status.commStatus.store(3);
    status.sequenceGaps.store(1);
    status.boardDetected.store(true);
    status.Update();
    EXPECT_EQ(view.text[0], u"4711");
    view.expanded = true;
    status.Update();
    EXPECT_EQ(view.text[0], u"");
    EXPECT_EQ(view.text[TQtxStatus::kBoardSupply], u"12.3");
    EXPECT_EQ(view.text[TQtxStatus::kFirmwareVersion], u"V1.2");
    EXPECT_EQ(view.text[TQtxStatus::kCommStatus], u"003 (1)");
    EXPECT_EQ(view.text[TQtxStatus::kBoardDetection], u"On");
}

// Only parity and txMode are changed, so the other rows show the defaults: 9600, CRLF, STX Off and
// Rx Auto. The RS485 channel writes no kTxMode entry at all, yet its timeout row still shows the
// default 10.
TEST(Update, SerialChannelRowsInTheTree) {
    TQtxSerialChannel uart(101, TIoBinding::Tree);
    TQtxSerialChannel rs485(201, TIoBinding::Tree, nullptr, true);
    RecordingView u, r;
    uart.AttachView(&u);
    rs485.AttachView(&r);
    TQtxSerialChannel::Config config;
    config.parity = 1;
    config.txMode = 0;
    uart.SetConfig(config);
    uart.Update();
    rs485.Update();
    EXPECT_EQ(u.text[TQtxSerialChannel::kBaud], u"9600");
    EXPECT_EQ(u.text[TQtxSerialChannel::kParity], u"Odd");
    EXPECT_EQ(u.text[TQtxSerialChannel::kTermMode], u"CRLF");
    EXPECT_EQ(u.text[TQtxSerialChannel::kStxMode], u"Off");
    EXPECT_EQ(u.text[TQtxSerialChannel::kTxMode], u"Manual");
    EXPECT_EQ(u.text[TQtxSerialChannel::kRxMode], u"Auto");
    EXPECT_EQ(r.text.count(TQtxSerialChannel::kTxMode), 0u) << "RS485 has no mode rows";
    EXPECT_EQ(r.text[TQtxSerialChannel::kRxTimeout], u"10");
}

TEST(Update, AnalogOutputOnControls) {
    TQtxAnalogOutput out(1);
    RecordingView view;
    out.AttachView(&view);
    out.SetAlias(u"Vref");
    out.SetValue(2500);
    out.Update();
    EXPECT_EQ(view.name, u"Vref");
    EXPECT_EQ(view.text[0], u"2.500");
    EXPECT_EQ(view.level[0], 2500);
}

// With no view attached, Update still runs and consumes the alias change.
TEST(Update, WithoutAViewNothingBreaks) {
    TQtxPowerSupply s(1);
    s.SetAlias(u"Main");
    s.Update();
    EXPECT_FALSE(s.AliasChanged());
}

}  // namespace
}  // namespace calvex::test
