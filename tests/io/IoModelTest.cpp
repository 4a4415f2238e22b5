// Values and logic of the I/O objects: bits and masks, end-of-line sets,
// the latched supply fault, default names and aliases, traffic logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "io/IoTexts.h"
#include "io/QtxChannels.h"
#include "io/QtxInputs.h"
#include "io/QtxOutputs.h"
#include "io/QtxPowerSupply.h"

namespace calvex::test {
namespace {

TEST(OutputGroup, MaskAndBitString) {
    TQtxDigitalOutputGroup g(1, 8, TIoBinding::Tree);
    g.Bit(1)->SetValue(1);
    g.Bit(8)->SetValue(5);   // any non-zero is 1
    EXPECT_EQ(g.BitString(), u"10000001");
    // Bit n is mask bit n - 1: bits 1 and 8 give 0x81.
    EXPECT_EQ(g.GetMask(), 0x81);
    g.SetAll(0);
    EXPECT_EQ(g.GetMask(), 0);
    g.SetAll(0x81);
    // SetAll takes a mask, so 0x81 sets bits 1 and 8 again.
    for (int bit = 1; bit <= 8; ++bit) EXPECT_EQ(g.Bit(bit)->GetValue(), bit == 1 || bit == 8) << bit;
}

TEST(OutputGroup, SetBitsRanges) {
    struct Case {
        int32_t first, last, mask;
        bool accepted;
        int32_t resultMask;   // the group's mask afterwards, starting from 0x01
    };
    // Mask bit 0 goes to bit first. For 3..5 with 0b101, bits 3 and 5 are set, and with bit 1 from
    // the start that gives 0x15 (1 + 4 + 16). A range starting below 1, ending before its start or
    // past bit 8 is refused and leaves 0x01.
    const Case cases[] = {
        {3, 5, 0b101, true, 0x15},     // bit 3 = 1, bit 4 = 0, bit 5 = 1
        {1, 8, 0xF0, true, 0xF0},
        {8, 8, 1, true, 0x81},
        {0, 2, 1, false, 0x01},
        {3, 2, 1, false, 0x01},
        {1, 9, 1, false, 0x01},
        {-1, 3, 7, false, 0x01},
    };
    for (const Case& c : cases) {
        TQtxDigitalOutputGroup g(1, 8);
        g.SetAll(0x01);
        EXPECT_EQ(g.SetBits(c.first, c.last, c.mask), c.accepted) << c.first << ".." << c.last;
        EXPECT_EQ(g.GetMask(), c.resultMask) << c.first << ".." << c.last;
    }
}

TEST(OutputGroup, SixteenBitGroupKeepsItsHighBits) {
    TQtxDigitalOutputGroup g(5, 16);
    // Bits 9..16 take 0xA5 shifted up by 8, giving 0xA500. Bit numbers outside 1..16 give nullptr.
    EXPECT_TRUE(g.SetBits(9, 16, 0xA5));
    EXPECT_EQ(g.GetMask(), 0xA500);
    EXPECT_EQ(g.Bit(17), nullptr);
    EXPECT_EQ(g.Bit(0), nullptr);
}

TEST(DefaultNames, ByClassAndBinding) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TQtxIo>()> make;
        std::u16string label;
    };
    using B = TIoBinding;
    // With the plain binding the label is a class word and the number; Tree gives the bare number,
    // except for groups. The alias starts empty, so the display name is the label.
    const Case cases[] = {
        {"digital in", [] { return std::make_unique<TQtxDigitalInput>(3); }, u"DigIn3"},
        {"digital in tree", [] { return std::make_unique<TQtxDigitalInput>(3, B::Tree); }, u"3"},
        {"counter", [] { return std::make_unique<TQtxCounter>(2, 0, 1); }, u"Counter2"},
        {"analog in", [] { return std::make_unique<TQtxAnalogInput>(16); }, u"AnaIn16"},
        {"analog in tree", [] { return std::make_unique<TQtxAnalogInput>(101, B::Tree); }, u"101"},
        {"group", [] { return std::make_unique<TQtxDigitalOutputGroup>(4, 4); }, u"DigOut G4"},
        {"group tree", [] { return std::make_unique<TQtxDigitalOutputGroup>(4, 4, B::Tree); }, u"Group 4"},
        {"analog out", [] { return std::make_unique<TQtxAnalogOutput>(7); }, u"AnaOut7"},
        {"analog out tree", [] { return std::make_unique<TQtxAnalogOutput>(7, B::Tree); }, u"7"},
        {"pwm", [] { return std::make_unique<TQtxPwmOutput>(2); }, u"PWM Channel 2"},
        {"serial", [] { return std::make_unique<TQtxSerialChannel>(1); }, u"Serial Channel 1"},
        {"serial tree", [] { return std::make_unique<TQtxSerialChannel>(201, B::Tree, nullptr, true); }, u"201"},
        {"can", [] { return std::make_unique<TQtxCanChannel>(1); }, u"CAN 1"},
        {"spi", [] { return std::make_unique<TQtxSpiChannel>(1); }, u"SPI 1"},
        {"supply", [] { return std::make_unique<TQtxPowerSupply>(3); }, u"Power Supply 3"},
        {"supply tree", [] { return std::make_unique<TQtxPowerSupply>(3, B::Tree); }, u"3"},
        {"usb", [] { return std::make_unique<TQtxUsb>(2); }, u"USB 2"},
        {"status", [] { return std::make_unique<TQtxStatus>(nullptr, u"QTX21"); }, u"QTX21"},
    };
    for (const Case& c : cases) {
        auto io = c.make();
        EXPECT_EQ(io->Label(), c.label) << c.what;
        EXPECT_EQ(io->Alias(), u"") << c.what;
        EXPECT_EQ(io->DisplayName(), c.label) << c.what;
    }
    // A status built from a name alone has number 0.
    EXPECT_EQ(TQtxStatus(nullptr, u"x").Number(), 0);
}

TEST(DefaultNames, BitsAreNamedAfterTheirGroup) {
    TQtxDigitalOutputGroup g(2, 8);
    // A bit's label is its group's label, a dot and its bit number; under Tree it is the bit
    // number alone.
    EXPECT_EQ(g.Bit(3)->Label(), u"DigOut G2.3");
    EXPECT_EQ(g.Bit(3)->GroupNumber(), 2);
    TQtxDigitalOutputGroup tree(2, 8, TIoBinding::Tree);
    EXPECT_EQ(tree.Bit(3)->Label(), u"3");
}

TEST(Aliases, GroupAliasAndBitAliases) {
    TQtxDigitalOutputGroup g(1, 8);
    g.SetBitAlias(2, u"Relay");
    g.SetBitAlias(9, u"Nowhere");   // outside: nothing
    g.SetAlias(u"Outputs");
    EXPECT_EQ(g.DisplayName(), u"Outputs");
    EXPECT_EQ(g.Bit(2)->DisplayName(), u"Relay") << "a named group keeps its bits' aliases";
    // Clearing the group alias brings back the label, and the bits show group label and bit number
    // again, Relay included.
    g.SetAlias(u"");
    EXPECT_EQ(g.DisplayName(), u"DigOut G1");
    EXPECT_EQ(g.Bit(2)->DisplayName(), u"DigOut G1.2");
    // Still true after the alias has been cleared.
    EXPECT_TRUE(g.AliasChanged());
}

TEST(PowerSupply, FaultIsLatchedUntilTheSupplyIsOn) {
    TQtxPowerSupply s(1);
    // Each pair is a state and the fault expected after it. A fault state replaces the latch, kOff
    // keeps it, and kOn resets it to 0.
    const std::pair<int32_t, int32_t> steps[] = {
        {TQtxPowerSupply::kOn, 0},      {TQtxPowerSupply::kOverload, 2}, {TQtxPowerSupply::kOff, 2},
        {TQtxPowerSupply::kInputTooLow, 3}, {TQtxPowerSupply::kOff, 3},   {TQtxPowerSupply::kOn, 0},
        {TQtxPowerSupply::kOff, 0},
    };
    for (const auto& [state, latched] : steps) {
        s.SetState(state);
        EXPECT_EQ(s.GetState(), state);
        EXPECT_EQ(s.LatchedFault(), latched) << "after state " << state;
    }
}

TEST(SerialChannel, DefaultsBeforeTheFirstConfiguration) {
    TQtxSerialChannel ch(1);
    const TQtxSerialChannel::Config c = ch.GetConfig();
    EXPECT_EQ(c.baud, 9600);
    EXPECT_EQ(c.parity, 0);
    EXPECT_EQ(c.txMode, 1);
    EXPECT_EQ(c.rxMode, 1);
    EXPECT_EQ(c.rxThreshold, 32);
    EXPECT_EQ(c.rxTimeout, 10);
    EXPECT_EQ(c.stxMode, 0);
    EXPECT_EQ(c.eolMode, 0x33);
    // The lists are built by SetConfig only.
    EXPECT_EQ(ch.TxEol().count, 0);
    EXPECT_FALSE(ch.IsRxEolByte('\r'));
}

TEST(SerialChannel, EndOfLineSetsByMode) {
    struct Case {
        int32_t mode;
        std::vector<uint8_t> tx;
        std::vector<uint8_t> rx;
    };
    // The low nibble picks the transmit ending and the high nibble the receive set: 1 is CR, 2 is
    // LF, 3 both, so 0x31 sends CR and accepts CR or LF.
    const Case cases[] = {
        {0x00, {}, {}},
        {0x11, {'\r'}, {'\r'}},
        {0x31, {'\r'}, {'\r', '\n'}},
        {0x22, {'\n'}, {'\n'}},
        {0x32, {'\n'}, {'\r', '\n'}},
        {0x33, {'\r', '\n'}, {'\r', '\n'}},
    };
    for (const Case& c : cases) {
        TQtxSerialChannel ch(1);
        TQtxSerialChannel::Config config;
        config.eolMode = c.mode;
        ch.SetConfig(config);
        const auto tx = ch.TxEol();
        EXPECT_EQ(std::vector<uint8_t>(tx.bytes.begin(), tx.bytes.begin() + tx.count), c.tx) << c.mode;
        // All 256 bytes are checked, so the receive set must hold exactly the listed bytes.
        for (int b = 0; b < 256; ++b) {
            const bool inSet = std::find(c.rx.begin(), c.rx.end(), b) != c.rx.end();
            ASSERT_EQ(ch.IsRxEolByte(static_cast<uint8_t>(b)), inSet) << c.mode << " byte " << b;
        }
    }
}

TEST(SerialChannel, UnknownModeKeepsTheBytes) {
    TQtxSerialChannel ch(1);
    TQtxSerialChannel::Config config;
    config.eolMode = 0x22;
    ch.SetConfig(config);
    config.eolMode = 0x44;
    config.baud = 19200;
    // 0x44 is stored and the other fields take effect, but the sets built for 0x22 stay.
    ch.SetConfig(config);
    EXPECT_EQ(ch.EolMode(), 0x44);
    EXPECT_EQ(ch.GetConfig().baud, 19200);
    EXPECT_TRUE(ch.IsRxEolByte('\n'));
    EXPECT_FALSE(ch.IsRxEolByte('\r'));
}

TEST(TrafficLog, KeptOnlyWhileLoggingAndBounded) {
    TQtxSerialChannel ch(1);
    const uint8_t bytes[] = {1, 2, 3};
    ch.LogTx(bytes, 3, 10);
    // Traffic logged before logging is switched on is dropped.
    EXPECT_TRUE(ch.TakeLog().empty());
    ch.SetLogging(true);
    ch.LogTx(bytes, 3, 10);
    ch.LogRx(bytes, 2, 20);
    auto log = ch.TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].sent);
    EXPECT_EQ(log[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(log[1].sent);
    EXPECT_EQ(log[1].timeMs, 20);
    EXPECT_TRUE(ch.TakeLog().empty());
    // Overfilling by 5 drops the 5 oldest entries, so the first kept entry has time 5.
    for (size_t i = 0; i < TQtxComChannel::kMaxLogEntries + 5; ++i) ch.LogRx(bytes, 1, static_cast<int32_t>(i));
    log = ch.TakeLog();
    ASSERT_EQ(log.size(), TQtxComChannel::kMaxLogEntries);
    EXPECT_EQ(log.front().timeMs, 5) << "the oldest entries go first";
}

TEST(CanChannel, ConfigurationAndReceivedFrames) {
    TQtxCanChannel can(1);
    EXPECT_FALSE(can.Configured());
    // Before any configuration the bit rate reads 250000.
    EXPECT_EQ(can.BitRate(), 250000);
    can.SetConfig(500000, true);
    EXPECT_TRUE(can.Configured());
    EXPECT_TRUE(can.ExtendedId());
    const uint8_t data[] = {1};
    can.LogRxFrame(data, 1, 0x123, 5);
    can.LogRxFrame(data, 1, 0x124, 6);
    // Each received frame counts once; ResetCounters sets the count back to 0.
    EXPECT_EQ(can.RxCount(), 2);
    can.ResetCounters();
    EXPECT_EQ(can.RxCount(), 0);
}

TEST(Inputs, DigitalValuesAreZeroOrOne) {
    TQtxDigitalInput in(1);
    in.SetValue(0x40);
    // Digital and status values turn any non-zero, even negative, into 1; the analog input keeps
    // the raw signed value.
    EXPECT_EQ(in.GetValue(), 1);
    TQtxStatus status(nullptr, u"card");
    status.SetValue(-7);
    EXPECT_EQ(status.GetValue(), 1);
    TQtxAnalogInput analog(1);
    analog.SetValue(-250);
    EXPECT_EQ(analog.GetValue(), -250);
}

TEST(ChangeHandler, ReachesTheOwner) {
    TQtxSerialChannel ch(1);
    std::pair<int32_t, void*> seen{-1, nullptr};
    // The handler is a plain function plus a context pointer, and NotifyChange passes the code and
    // that context back.
    ch.SetChangeHandler([](int32_t code, void* c) { static_cast<std::pair<int32_t, void*>*>(c)->first = code; },
                        &seen);
    ch.NotifyChange(0);
    EXPECT_EQ(seen.first, 0);
    TQtxSerialChannel unbound(2);
    unbound.NotifyChange(0);   // no handler: nothing
}

}  // namespace
}  // namespace calvex::test
