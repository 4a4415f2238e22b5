// The QTX80's range checks and the state its operations keep, without a
// board: commands are queued unawaited and read back from the queue.
#include <gtest/gtest.h>
#include <array>

#include <vector>

#include "Qtx80Fixture.h"

namespace calvex::test {
namespace {

// The LPC programmer's settings: UART 0, reset and boot bits 0, a 12 MHz crystal.
constexpr std::array<int32_t, 6> kCrystal12MHz = {0, 0, 0, 0, 0, 12000};

// One row of the range table: a label printed when the row fails, the operation to run on a new
// driver, the status it must return, and how many packets it must leave in the queue.
struct Case {
    const char* what;
    Op op;
    int32_t result;
    size_t queued;  // packets the operation queues
};

// Each test gets its own driver `d`, built with both arguments null, so commands only pile up in
// its queue and nothing answers them.
class Operations : public ::testing::Test {
protected:
    TQtx80 d{nullptr, nullptr};
};

// Each row probes a value just outside an edge or a channel the board lacks. Supply 3 shows the
// checks differ per operation: it can be switched, queuing one packet, but not configured. The
// counters show the mode checks differ per unit: unit 1 refuses mode 2, unit 3 refuses mode 1, and
// unit 5 takes mode 0. Programmer setup answers without queuing anything, even when it succeeds.
TEST_F(Operations, RangeChecksRunBeforeAnythingIsQueued) {
    const Case cases[] = {
        {"supply 1239 mV", [](TQtx80& d) { return d.ConfigSupply(1, 1239, 100, false); }, kHwBadValue, 0},
        {"supply 24001 mV", [](TQtx80& d) { return d.ConfigSupply(1, 24001, 100, false); }, kHwBadValue, 0},
        {"supply negative limit", [](TQtx80& d) { return d.ConfigSupply(1, 5000, -1, false); }, kHwBadValue, 0},
        {"configure supply 3", [](TQtx80& d) { return d.ConfigSupply(3, 5000, 100, false); }, kHwBadChannel, 0},
        {"switch supply 3", [](TQtx80& d) { return d.SetSupply(3, true, false); }, kHwOk, 1},
        {"switch supply 4", [](TQtx80& d) { return d.SetSupply(4, true, false); }, kHwBadChannel, 0},
        {"group 7 voltage", [](TQtx80& d) { return d.ConfigDigitalGroup(7, 5000, false); }, kHwBadChannel, 0},
        {"pwm 3", [](TQtx80& d) { return d.ConfigPwm(3, 1000, 50, false); }, kHwBadChannel, 0},
        {"serial 2", [](TQtx80& d) { return d.ConfigSerial(2, 9600, 0, 0, 0, 1, 1, 0, 0, false); }, kHwBadChannel, 0},
        {"counter 1 pulse", [](TQtx80& d) { return d.ConfigCounter(1, 2, 1, false); }, kHwCounterMode, 0},
        {"counter 3 frequency", [](TQtx80& d) { return d.ConfigCounter(3, 1, 1, false); }, kHwCounterMode, 0},
        {"counter 5 count", [](TQtx80& d) { return d.ConfigCounter(5, 0, 1, false); }, kHwOk, 1},
        {"counter 6", [](TQtx80& d) { return d.ConfigCounter(6, 0, 1, false); }, kHwBadChannel, 0},
        {"ext 33 inputs", [](TQtx80& d) { return d.ConfigExtIo(33, 0, false); }, kHwBadValue, 0},
        {"ext -1 outputs", [](TQtx80& d) { return d.ConfigExtIo(0, -1, false); }, kHwBadValue, 0},
        {"group 4 bits 1..5", [](TQtx80& d) { return d.SetDigital(4, 1, 5, 1, true); }, kHwBadChannel, 0},
        {"group 0", [](TQtx80& d) { return d.SetDigital(0, 1, 1, 1, true); }, kHwBadChannel, 0},
        {"group 7 without ext", [](TQtx80& d) { return d.SetDigital(7, 1, 1, 1, true); }, kHwNotSupported, 0},
        {"analog 17", [](TQtx80& d) { return d.SetAnalog(17, 100, true); }, kHwBadChannel, 0},
        {"analog 24001 mV", [](TQtx80& d) { return d.SetAnalog(1, 24001, true); }, kHwBadValue, 0},
        {"analog -1 mV", [](TQtx80& d) { return d.SetAnalog(1, -1, true); }, kHwBadValue, 0},
        {"i2c 2", [](TQtx80& d) { return d.I2cStart(2, false); }, kHwBadChannel, 0},
        {"i2c 0", [](TQtx80& d) { return d.I2cStop(0, false); }, kHwOk, 1},
        {"uart 2", [](TQtx80& d) { return d.UartWrite(2, nullptr, 0, -1); }, kHwBadChannel, 0},
        {"uart 65 bytes",
         [](TQtx80& d) {
             // 65 zeroed bytes, one more than the 64 that `GetUartBufferSize` reports, so the size
             // check refuses them before the mode check.
             uint8_t b[65] = {};
             return d.UartWrite(1, b, 65, -1);
         },
         kHwPacketTooBig, 0},
        {"uart while AUTO",
         [](TQtx80& d) {
             // One byte fits the buffer, so the refusal can only come from the TX mode a new
             // driver starts in.
             uint8_t b[1] = {};
             return d.UartWrite(1, b, 1, -1);
         },
         kHwAutoTxMode, 0},
        {"digital 25 without ext", [](TQtx80& d) { return d.TestDigital(25, TSample::Fresh).status; }, kHwBadChannel,
         0},
        {"digital 0", [](TQtx80& d) { return d.TestDigital(0, TSample::Fresh).status; }, kHwBadChannel, 0},
        {"analog in 17", [](TQtx80& d) { return d.TestAnalog(17, TSample::Fresh).status; }, kHwBadChannel, 0},
        {"supply current 4", [](TQtx80& d) { return d.TestSupplyCurrent(4, TSample::Fresh).status; }, kHwBadChannel, 0},
        {"counter unit 6", [](TQtx80& d) { return d.GetCounterUnit(6); }, kHwNoReply, 0},
        {"map digital in 25", [](TQtx80& d) { return d.MapDigitalIn(25, u"x"); }, kHwBadChannel, 0},
        {"map analog out 0", [](TQtx80& d) { return d.MapAnalogOut(0, u"x"); }, kHwBadChannel, 0},
        {"PIC on port 0", [](TQtx80& d) { return d.ConfigProgrammer(0, u"PIC16F", 0, {}, 0, false, false); },
         kHwBadChannel, 0},
        {"PIC on port 1 without a link",
         [](TQtx80& d) { return d.ConfigProgrammer(1, u"PIC16F877A", 0, {}, 0, false, false); }, kHwNoReply, 0},
        {"PIC on port 3", [](TQtx80& d) { return d.ConfigProgrammer(3, u"PIC16F877A", 0, {}, 0, false, false); },
         kHwBadChannel, 0},
        {"LPC2 on port 1", [](TQtx80& d) { return d.ConfigProgrammer(1, u"LPC2148", 0, {}, 0, false, false); },
         kHwBadChannel, 0},
        {"LPC2 on port 0",
         [](TQtx80& d) { return d.ConfigProgrammer(0, u"LPC2148", 0, kCrystal12MHz, 0, false, false); }, kHwOk, 0},
        {"unknown LPC2 part",
         [](TQtx80& d) { return d.ConfigProgrammer(0, u"LPC2999", 0, kCrystal12MHz, 0, false, false); },
         kHwUnknownDevice, 0},
        {"other programmer", [](TQtx80& d) { return d.ConfigProgrammer(5, u"AVR", 0, {}, 0, false, false); }, kHwOk, 0},
    };
    // A new driver per row keeps one row's queued packets and state out of the next row's counts;
    // the fixture's `d` is not used here.
    for (const Case& c : cases) {
        TQtx80 d(nullptr, nullptr);
        // Streaming `c.what` names the failing row in the message, since every row runs in the
        // same test.
        EXPECT_EQ(c.op(d), c.result) << c.what;
        EXPECT_EQ(d.QueuedPackets(), c.queued) << c.what;
    }
}

// The power check per row: 24000 mV × 3000 mA is 72 W, so the limit drops to 45 W / 24 V = 1875
// mA. 12 V × 3 A is 36 W and 15 V × 3 A is exactly 45 W, so both pass unchanged. 5000 mV with 4000
// mA comes back as 3000 mA, yet `PowerLimited` stays false, so that cap is not the power cut.
TEST_F(Operations, SupplyPowerIsCutTo45Watts) {
    // `ma` is the requested limit, `sentMa` the limit the supply object must hold afterwards, and
    // `limited` whether the power cut applied.
    struct Power {
        int32_t mv, ma, sentMa;
        bool limited;
    };
    const Power cases[] = {
        {24000, 3000, 1875, true}, {12000, 3000, 3000, false}, {15000, 3000, 3000, false}, {5000, 4000, 3000, false}};
    // All rows configure supply 2 on the same driver in turn, so each row overwrites the one
    // before it.
    for (const Power& c : cases) {
        ASSERT_EQ(d.ConfigSupply(2, c.mv, c.ma, false), kHwOk);
        EXPECT_EQ(d.Supply(2).CurrentLimit(), c.sentMa) << c.mv;
        EXPECT_EQ(d.Supply(2).Voltage(), c.mv);
        EXPECT_EQ(d.PowerLimited(2), c.limited) << c.mv;
    }
}

// The second identical write still returns ok but adds no packet; the stored value decides whether
// anything is sent.
TEST_F(Operations, AnalogOutputIsSentOnlyWhenItChanges) {
    EXPECT_EQ(d.SetAnalog(3, 1500, true), kHwOk);
    EXPECT_EQ(d.SetAnalog(3, 1500, true), kHwOk);
    EXPECT_EQ(d.QueuedPackets(), 1u);
    EXPECT_EQ(d.AnalogOutput(3).GetValue(), 1500);
}

// Unit 1 accepts mode 1 here, but a reset is refused because the unit is not counting, and it
// queues nothing.
TEST_F(Operations, CounterResetNeedsCountMode) {
    ASSERT_EQ(d.ConfigCounter(1, 1, 1, false), kHwOk);
    // Taken after the configure packet is queued, so an unchanged count shows the refused reset
    // added none.
    const size_t queued = d.QueuedPackets();
    EXPECT_EQ(d.ResetCounter(1, false), kHwCounterNotCounting);
    EXPECT_EQ(d.QueuedPackets(), queued);
    EXPECT_EQ(d.GetCounterUnit(1), 1);
}

// With no extension inputs and two extension outputs, groups 7 and 8 accept writes while group 9
// still reports not supported. Bit 9 and the reversed range 3..2 are reported as bad bits, not as
// bad channels.
TEST_F(Operations, ExtensionOutputBits) {
    ASSERT_EQ(d.ConfigExtIo(0, 2, false), kHwOk);
    EXPECT_EQ(d.SetDigital(7, 9, 9, 1, true), kHwBadBit);
    EXPECT_EQ(d.SetDigital(7, 3, 2, 1, true), kHwBadBit);
    EXPECT_EQ(d.SetDigital(9, 1, 1, 1, true), kHwNotSupported);
    EXPECT_EQ(d.SetDigital(8, 3, 6, 0xFF, true), kHwOk);
    EXPECT_EQ(d.SetDigital(8, 4, 5, 0, true), kHwOk);
    EXPECT_EQ(d.ExtOutCount(), 2);
}

TEST_F(Operations, CapabilitiesAndName) {
    EXPECT_EQ(d.GetBoardName(), u"QTX80B");
    EXPECT_EQ(d.GetBoardType(0), 1);
    EXPECT_EQ(d.GetPollInterval(), 40);
    // Bits per group 0..7: groups 0 and 7 have none without the extension. Group 4's four bits are
    // why "group 4 bits 1..5" fails in the range table.
    const int32_t bits[] = {0, 8, 8, 8, 4, 16, 8, 0};
    for (int g = 0; g <= 7; ++g) EXPECT_EQ(d.GetGroupBitCount(g), bits[g]) << g;
    EXPECT_EQ(d.GetCounterCount(), 1);
    EXPECT_EQ(d.GetSupplyCount(), 2);
    EXPECT_FALSE(d.HasExpansionBoard());
    EXPECT_EQ(d.GetUartBufferSize(), 64);
    EXPECT_EQ(d.UpdateFirmware(0), kHwOk);
    EXPECT_EQ(d.Uart().Alias(), u"UART");
}

// Mapped names replace the display names; `ClearMappings` restores the defaults, which are built
// from the kind and the number, as in `DigOut G5.16` for group 5, bit 16.
TEST_F(Operations, MappingsAndTheirReset) {
    d.MapDigitalIn(3, u"Start");
    d.MapDigitalOut(5, 16, u"Lamp");
    d.MapAnalogIn(16, u"Vbat");
    EXPECT_EQ(d.DigitalInput(3).DisplayName(), u"Start");
    EXPECT_EQ(d.Group(5).Bit(16)->DisplayName(), u"Lamp");
    d.ClearMappings();
    EXPECT_EQ(d.DigitalInput(3).DisplayName(), u"DigIn3");
    EXPECT_EQ(d.Group(5).Bit(16)->DisplayName(), u"DigOut G5.16");
    EXPECT_EQ(d.AnalogInput(16).DisplayName(), u"AnaIn16");
}

// Outputs set before the reset read back as zero afterwards. The extension counts set by
// `ConfigExtIo(2, 2)` return to 0.
TEST_F(Operations, ResetBoardClearsOutputsAndQueuesTheResetSequence) {
    d.SetDigital(1, 1, 8, 0xFF, true);
    d.SetAnalog(2, 100, true);
    d.ConfigExtIo(2, 2, false);
    EXPECT_EQ(d.ResetBoard(), kHwOk);
    EXPECT_EQ(d.Group(1).GetMask(), 0);
    EXPECT_EQ(d.AnalogOutput(2).GetValue(), 0);
    EXPECT_EQ(d.ExtInCount(), 0);
    EXPECT_EQ(d.ExtOutCount(), 0);
    // reset, 3 switches, 2 supplies, 4 groups, 2 PWM, the extension packet
    EXPECT_EQ(d.QueuedPackets(), 3u + 13u);
}

TEST_F(Operations, PollCycleIsPerDriver) {
    // A second driver does not move this one's cycle.
    TQtx80 other(nullptr, nullptr);
    // `GetNextPacket` points `p` at the packet bytes and returns their length, or 0 when nothing
    // is due.
    const uint8_t* p = nullptr;
    ASSERT_GT(other.GetNextPacket(&p), 0);
    // A new driver starts its cycle with a 4-byte `j` packet whose byte 2 is 1, which shows the
    // other driver's call did not advance this one.
    ASSERT_EQ(d.GetNextPacket(&p), 4);
    EXPECT_EQ(p[0], 'j');
    EXPECT_EQ(p[2], 1);
    std::vector<std::pair<uint8_t, uint8_t>> polls;
    // Empty turns are recorded as {0, 0}. Byte 2 is read only from 4-byte packets, since shorter
    // ones may not have it.
    for (int call = 0; call < 12; ++call) {
        const int32_t n = d.GetNextPacket(&p);
        polls.emplace_back(n == 0 ? 0 : p[0], n == 4 ? p[2] : 0);
    }
    // The cycle is eight turns long: j1, j2, j3, h, nothing, i, l, nothing. The 8th call after the
    // first packet therefore returns j1 again.
    const std::vector<std::pair<uint8_t, uint8_t>> expected = {{'j', 2}, {'j', 3}, {'h', 0}, {0, 0},
                                                               {'i', 0}, {'l', 0}, {0, 0},   {'j', 1},
                                                               {'j', 2}, {'j', 3}, {'h', 0}, {0, 0}};
    EXPECT_EQ(polls, expected);
}

// The EOL mode passed as the last setting is stored per channel; with 0x22, '\n' counts as an
// end-of-line byte and '\r' does not.
TEST_F(Operations, UartEndOfLineFollowsTheChannel) {
    ASSERT_EQ(d.ConfigSerial(1, 9600, 0, 0, 0, 1, 1, 0, 0x22, false), kHwOk);
    EXPECT_EQ(d.GetUartEolMode(1), 0x22);
    EXPECT_TRUE(d.UartIsEolByte(1, '\n'));
    EXPECT_FALSE(d.UartIsEolByte(1, '\r'));
}

// Only a change to terminal 0 resends the serial configuration: one packet, with the baud rate
// configured earlier kept.
TEST_F(Operations, TerminalChangeResendsTheSerialConfiguration) {
    ASSERT_EQ(d.ConfigSerial(1, 19200, 1, 0, 0, 8, 5, 0, 0x11, false), kHwOk);
    const size_t queued = d.QueuedPackets();
    d.Uart().NotifyChange(1);
    EXPECT_EQ(d.QueuedPackets(), queued);
    d.Uart().NotifyChange(0);
    EXPECT_EQ(d.QueuedPackets(), queued + 1);
    EXPECT_EQ(d.Uart().EolMode(), 0x33);
    EXPECT_EQ(d.Uart().GetConfig().baud, 19200);
}

}  // namespace
}  // namespace calvex::test
