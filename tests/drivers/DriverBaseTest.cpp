/*
 * Exercises the base driver through TProbeDriver and a bare TQtxDriver, each test building its own
 * fresh driver so sequence numbers and state start over. It checks the answers a driver gives when
 * it overrides nothing: unsupported hardware commands, zero counts and fixed defaults. It also
 * checks how QueuePacket stamps sequence numbers and checksums and how DequeuePacket hands them
 * back, and the fixed 11-byte layout of every factory packet. The Recorder-backed callback table
 * logs each notification as a string, so the callback and status tests compare the exact calls
 * made and their order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProbeDriver.h"
#include "base/CommandPacket.h"

namespace calvex::test {
namespace {

// Every hardware command of a driver that overrides nothing answers -3.
TEST(DriverBaseTest, HardwareCommandsAreNotSupported) {
    TProbeDriver d;
    // Dummy arguments and out-parameters; the lambdas capture them by reference, so they must
    // outlive the cases vector.
    const std::array<int32_t, 6> six{};
    uint8_t byte = 0;
    bool ack = false;
    const uint8_t bytes[2] = {1, 2};
    const uint8_t* out = nullptr;
    int32_t n = 0;
    // Each case pairs a name with a thunk returning int32_t; calls that return a result struct
    // yield its .status so every entry compares against the same code.
    const std::vector<std::pair<const char*, std::function<int32_t()>>> cases = {
        {"SetRunState", [&] { return d.SetRunState(1); }},
        {"ConfigSupply", [&] { return d.ConfigSupply(1, 5000, 100, true); }},
        {"ConfigDigitalGroup", [&] { return d.ConfigDigitalGroup(1, 3300, true); }},
        {"ConfigPwm", [&] { return d.ConfigPwm(1, 1000, 50, true); }},
        {"ConfigSerial", [&] { return d.ConfigSerial(1, 9600, 0, 0, 0, 0, 0, 0, 0, true); }},
        {"ConfigCan", [&] { return d.ConfigCan(1, 500000, false, true); }},
        {"ConfigSpi", [&] { return d.ConfigSpi(1, 1000, 0, 0, true); }},
        {"ConfigRs485", [&] { return d.ConfigRs485(1, 9600, 0, 0, 0, 0, true); }},
        {"ConfigCounter", [&] { return d.ConfigCounter(1, 0, 0, true); }},
        {"ConfigExtIo", [&] { return d.ConfigExtIo(0, 0, true); }},
        {"ConfigProgrammer", [&] { return d.ConfigProgrammer(0, u"PIC", 1, six, 0, false, true); }},
        {"SetSupply", [&] { return d.SetSupply(1, true, true); }},
        {"SetDigital", [&] { return d.SetDigital(1, 0, 7, 0x55, true); }},
        {"SetAnalog", [&] { return d.SetAnalog(1, 1000, true); }},
        {"SetPwm", [&] { return d.SetPwm(1, true, true); }},
        {"ResetCounter", [&] { return d.ResetCounter(1, true); }},
        {"I2cStart", [&] { return d.I2cStart(1, true); }},
        {"I2cStop", [&] { return d.I2cStop(1, true); }},
        {"I2cRead", [&] { return d.I2cRead(1, &byte, true); }},
        {"I2cWrite", [&] { return d.I2cWrite(1, 0x12, &ack, true); }},
        {"SetUsb", [&] { return d.SetUsb(1, true, true); }},
        {"TestSupplyCurrent", [&] { return d.TestSupplyCurrent(1, TSample::Fresh).status; }},
        {"GetSupplyState", [&] { return d.GetSupplyState(1, TSample::Fresh).status; }},
        {"TestDigital", [&] { return d.TestDigital(1, TSample::Fresh).status; }},
        {"TestAnalog", [&] { return d.TestAnalog(1, TSample::Fresh).status; }},
        {"TestCounter", [&] { return d.TestCounter(1, TSample::Fresh).status; }},
        {"GetCounterUnit", [&] { return d.GetCounterUnit(1); }},
        {"UartWrite", [&] { return d.UartWrite(1, bytes, 2, 1000); }},
        {"Rs485Write", [&] { return d.Rs485Write(1, bytes, 2, 1000); }},
        {"CanSend", [&] { return d.CanSend(1, TCanMessage{}, 1000); }},
        {"SpiTransmit", [&] { return d.SpiTransmit(1, bytes, 2, 1000); }},
        {"SpiReceive", [&] { return d.SpiReceive(1, &out, &n); }},
    };
    // Streaming the name into the failure message identifies which command broke.
    for (const auto& [name, call] : cases) EXPECT_EQ(call(), kHwNotSupported) << name;
}

TEST(DriverBaseTest, CountsAndDefaults) {
    // Both pointer arguments are null here, so every getter below must answer without any attached
    // object.
    TQtxDriver d(nullptr, nullptr, true, false);
    // Every entry must be 0; ResetBoard answers -3, so adding 3 lets it share this table.
    const std::vector<std::pair<const char*, std::function<int32_t()>>> zeros = {
        {"AnalogInputs", [&] { return d.GetAnalogInputCount(); }},
        {"AnalogOutputs", [&] { return d.GetAnalogOutputCount(); }},
        {"DigitalInputs", [&] { return d.GetDigitalInputCount(); }},
        {"DigitalGroups", [&] { return d.GetDigitalGroupCount(); }},
        {"GroupBits", [&] { return d.GetGroupBitCount(1); }},
        {"Supplies", [&] { return d.GetSupplyCount(); }},
        {"Pwms", [&] { return d.GetPwmCount(); }},
        {"Counters", [&] { return d.GetCounterCount(); }},
        {"ProgrammerPorts", [&] { return d.GetProgrammerPortCount(); }},
        {"Spis", [&] { return d.GetSpiCount(); }},
        {"I2cs", [&] { return d.GetI2cCount(); }},
        {"Rs485s", [&] { return d.GetRs485Count(); }},
        {"Cans", [&] { return d.GetCanCount(); }},
        {"AnalogOutputMax", [&] { return d.GetAnalogOutputMaxMv(); }},
        {"SupplyRange", [&] { return d.GetSupplyRangeMv(1); }},
        {"SupplyMin", [&] { return d.GetSupplyMinMv(); }},
        {"SupplyMax", [&] { return d.GetSupplyMaxMv(); }},
        {"SupplyMaxCurrent", [&] { return d.GetSupplyMaxCurrent(1); }},
        {"UartBufferSize", [&] { return d.GetUartBufferSize(); }},
        {"Rs485BufferSize", [&] { return d.GetRs485BufferSize(); }},
        {"FirmwareVersion", [&] { return d.GetFirmwareVersion(0); }},
        {"CoverState", [&] { return d.GetCoverState(0); }},
        {"ResetBoard is -3", [&] { return d.ResetBoard() + 3; }},
    };
    for (const auto& [name, call] : zeros) EXPECT_EQ(call(), 0) << name;
    // Unlike the zero counts, these defaults are non-zero, so they are checked one by one.
    EXPECT_EQ(d.GetPollInterval(), 1000);
    EXPECT_EQ(d.GetUartEolMode(1), 51);
    EXPECT_EQ(d.GetRs485EolMode(1), 51);
    EXPECT_FALSE(d.UartIsEolByte(1, '\n'));
    EXPECT_EQ(d.UpdateFirmware(0), 5);
    EXPECT_TRUE(d.GetBoardName().empty());
    EXPECT_FALSE(d.HasExpansionBoard());
    EXPECT_FALSE(d.IsConnected(0));
    EXPECT_EQ(d.GetExpansionField(0), 255);
    // Port 0 and port 5 both give -1 while the programmer port count is 0.
    EXPECT_EQ(d.GetProgrammerState(0), -1);
    EXPECT_EQ(d.GetProgrammerState(5), -1);
    // Mapping a digital output is accepted even though the driver reports no digital groups.
    EXPECT_EQ(d.MapDigitalOut(1, 1, u"LED"), kHwOk);
    d.SetBoardType(7);
    EXPECT_EQ(d.GetBoardType(0), 7);
    d.ShowManualScreen();   // no window attached: nothing happens
}

TEST(DriverBaseTest, BasePollAlternatesBetweenFfAndNothing) {
    TQtxDriver d(nullptr, nullptr, true, false);
    const uint8_t* p = nullptr;
    // ASSERT rather than EXPECT, so p is never dereferenced when no packet came back.
    ASSERT_EQ(d.GetNextPacket(&p), 1);
    EXPECT_EQ(p[0], 0xFF);
    // The second call yields nothing, and the third yields the 0xFF byte again: calls alternate.
    EXPECT_EQ(d.GetNextPacket(&p), 0);
    EXPECT_EQ(d.GetNextPacket(&p), 1);
}

TEST(CommandPacketTest, SequenceNumbersWrapAt256) {
    TProbeDriver d;
    const uint8_t cmd[3] = {'a', 0xEE, 0};
    std::vector<uint8_t> packet;
    // The loop runs 257 times, so the last round (i = 256) expects sequence 256 % 256 = 0, proving
    // the counter wraps within one byte.
    for (int i = 0; i < 257; ++i) {
        // QueuePacket returns the sequence number it stamped into the queued copy.
        const int32_t seq = d.QueuePacket(cmd, sizeof cmd);
        ASSERT_EQ(seq, i % 256);
        // The dequeued length equals the command length (3); byte 1 now holds the sequence in
        // place of 0xEE.
        ASSERT_EQ(d.DequeuePacket(packet), 3);
        EXPECT_EQ(packet[1], i % 256);
        // The checksum must be recomputed after the sequence byte is written, on every round.
        EXPECT_TRUE(ChecksumOk(packet.data(), packet.size()));
    }
    EXPECT_EQ(cmd[1], 0xEE) << "the caller's buffer stays unchanged";
}

TEST(CommandPacketTest, MultiPacketKeepsSubCommandAndCarriesSequenceInByteTwo) {
    TProbeDriver d;
    // This packet uses sequence 0, so the multi-packet below must get 1.
    d.QueuePacket(std::vector<uint8_t>{'a', 0, 0}.data(), 3);   // sequence 0 used
    const uint8_t cmd[5] = {'m', 2, 0, 7, 0};
    std::vector<uint8_t> packet;
    ASSERT_EQ(d.QueuePacket(cmd, sizeof cmd), 1);
    // Discards the first queued packet so the next dequeue returns the 'm' packet.
    d.DequeuePacket(packet);
    ASSERT_EQ(d.DequeuePacket(packet), 5);
    // For 'm' packets byte 1 stays the sub-command (2), the sequence goes into byte 2, and byte 3
    // (7) is left alone.
    EXPECT_EQ(packet[1], 2);
    EXPECT_EQ(packet[2], 1);
    EXPECT_EQ(packet[3], 7);
    EXPECT_TRUE(ChecksumOk(packet.data(), packet.size()));
}

TEST(CommandPacketTest, ShortPacketsAreRefusedAndQueueEmptyGivesZero) {
    TProbeDriver d;
    const uint8_t two[2] = {'a', 0};
    // A command under three bytes is refused with -1, and SendCommand reports the same refusal as
    // kHwBadValue.
    EXPECT_EQ(d.QueuePacket(two, 2), -1);
    EXPECT_EQ(d.SendCommand(two, 2, TResponse::Ack, true), kHwBadValue);
    std::vector<uint8_t> packet;
    // An empty queue gives length 0.
    EXPECT_EQ(d.DequeuePacket(packet), 0);
}

TEST(CommandPacketTest, ChecksumCoversEveryByte) {
    // The third byte is (0 - 97 - 1) mod 256 = 158, so the bytes sum to 97 + 1 + 158 = 256, which
    // is 0 modulo 256; the bad packet sums to 98.
    const uint8_t good[] = {'a', 1, static_cast<uint8_t>(0 - 'a' - 1)};
    const uint8_t bad[] = {'a', 1, 0};
    EXPECT_TRUE(ChecksumOk(good, sizeof good));
    EXPECT_FALSE(ChecksumOk(bad, sizeof bad));
    // A null buffer of length 0 counts as valid.
    EXPECT_TRUE(ChecksumOk(nullptr, 0));
}

// Expected contents of one factory packet: sub-command, channel, mode and 32-bit value, plus the
// call that should produce it.
struct FactoryCase {
    const char* name;
    std::function<ThwError_t(TQtxDriver&)> call;
    uint8_t sub, channel, mode;
    uint32_t value;
};

TEST(FactoryPacketTest, LayoutOfEachFactoryPacket) {
    const std::vector<FactoryCase> cases = {
        {"null", [](TQtxDriver& d) { return d.CalibrateSupplyNull(2, 0); }, 1, 2, 0, 0},
        {"full", [](TQtxDriver& d) { return d.CalibrateSupplyFullScale(3, 1500, 0); }, 1, 3, 2, 1500},
        {"step5", [](TQtxDriver& d) { return d.SupplyCalibrationStep5(1, 0); }, 1, 1, 5, 0},
        {"cal4 on", [](TQtxDriver& d) { return d.FactoryCalibrate4(4, true, 77, 0); }, 4, 4, 3, 77},
        {"cal4 off", [](TQtxDriver& d) { return d.FactoryCalibrate4(4, false, 77, 0); }, 4, 4, 1, 77},
        {"cal5", [](TQtxDriver& d) { return d.FactoryCalibrate5(6, false, 9, 0); }, 5, 6, 1, 9},
        {"serial", [](TQtxDriver& d) { return d.WriteSerialNumber(0x12345678u, 0); }, 2, 0, 0, 0x12345678u},
        {"vref", [](TQtxDriver& d) { return d.WriteVref(2500, 0); }, 3, 0, 4, 2500},
    };
    for (const auto& c : cases) {
        // A new driver per case makes each packet's sequence byte 0.
        TProbeDriver d;
        ASSERT_EQ(c.call(d), kHwOk) << c.name;
        // Only the screens send them: a slot armed from there could take a
        // script's switch acknowledgement.
        EXPECT_FALSE(d.ResponsePending(TResponse::SwitchAck)) << c.name;
        std::vector<uint8_t> p;
        // Every factory packet is 11 bytes: 'm', 6, sequence, sub, channel, mode, then the value
        // in bytes 6 to 9.
        ASSERT_EQ(d.DequeuePacket(p), 11) << c.name;
        EXPECT_EQ(p[0], 'm');
        EXPECT_EQ(p[1], 6);
        EXPECT_EQ(p[2], 0) << "first sequence number";
        EXPECT_EQ(p[3], c.sub) << c.name;
        EXPECT_EQ(p[4], c.channel) << c.name;
        EXPECT_EQ(p[5], c.mode) << c.name;
        // The value is little-endian; byte 9 is widened to uint32_t before the 24-bit shift so its
        // top bit cannot land in a signed int.
        EXPECT_EQ(p[6] | p[7] << 8 | p[8] << 16 | static_cast<uint32_t>(p[9]) << 24, c.value) << c.name;
        EXPECT_TRUE(ChecksumOk(p.data(), p.size()));
    }
}

// Callback recorder: each entry appends what it was given.
struct Recorder {
    std::vector<std::string> calls;
    // Casts the callback context back to the Recorder that RecordingCallbacks stored in it.
    static Recorder& Of(void* c) { return *static_cast<Recorder*>(c); }
};

// The returned table points at r, so r must outlive both the table and any driver using it.
TQtxDriverCallbacks RecordingCallbacks(Recorder& r) {
    TQtxDriverCallbacks cb;
    cb.context = &r;
    cb.statusChanged = [](int32_t s, void* c) { Recorder::Of(c).calls.push_back("status " + std::to_string(s)); };
    cb.boardDetectChanged = [](bool p, void* c) { Recorder::Of(c).calls.push_back("detect " + std::to_string(p)); };
    cb.firmwareInfo = [](int32_t t, int32_t h, int32_t f, void* c) {
        Recorder::Of(c).calls.push_back("firmware " + std::to_string(t) + " " + std::to_string(h) + " " +
                                        std::to_string(f));
    };
    cb.coverState = [](int32_t s, void* c) { Recorder::Of(c).calls.push_back("cover " + std::to_string(s)); };
    // Only the second argument is recorded; the channel is ignored.
    cb.canError = [](int32_t ch, int32_t b, void* c) { Recorder::Of(c).calls.push_back("can " + std::to_string(b)); };
    // The UTF-16 text is recorded by its length, so "abc" logs as 3.
    cb.progress = [](std::u16string_view t, int32_t v, void* c) {
        Recorder::Of(c).calls.push_back("progress " + std::to_string(t.size()) + " " + std::to_string(v));
    };
    return cb;
}

TEST(CallbackTest, MissingEntriesAnswerZeroFalseOrEmpty) {
    TQtxDriverCallbacks empty;
    // A table with no entries set: logging, progress and CAN errors must still return without
    // calling anything.
    TProbeDriver d(&empty);
    d.LogLine(u"x", VelLogFailure, 0);
    d.ReportProgress(u"x", 1, false);
    d.NotifyCanError(1, 2);
    // The CAN status holds the last error given (2) even without a callback to receive it.
    EXPECT_EQ(d.GetCanStatus(1), 2);
    // A null table pointer must be tolerated as well.
    TProbeDriver none(nullptr);
    none.LogLine(u"x", VelLogFailure, 0);
}

TEST(CallbackTest, ProgressClearPassesEmptyTextAndZero) {
    Recorder r;
    const TQtxDriverCallbacks cb = RecordingCallbacks(r);
    TProbeDriver d(&cb);
    d.ReportProgress(u"abc", 40, false);
    // With the clear flag set, the text and value passed in are ignored and the callback receives
    // empty text and 0.
    d.ReportProgress(u"abc", 40, true);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"progress 3 40", "progress 0 0"}));
}

TEST(StatusPacketTest, OlderLayoutNotifiesChangesOnly) {
    Recorder r;
    const TQtxDriverCallbacks cb = RecordingCallbacks(r);
    TProbeDriver d(&cb);
    // The board type set here comes back as the first number of the firmware notification.
    d.SetBoardType(3);
    // Older layout: status 4 in byte 2, detect in byte 3, firmware little-endian in bytes 4 and 5
    // (0x0205 = 517).
    uint8_t p[13] = {'s', 0, 4, 1, 0x05, 0x02, 0, 17, 18, 19, 0xFE, 0xFF, 0};
    d.ProcessStatus(p, sizeof p);
    // The identical second packet changes nothing, so it produces no callbacks and no second
    // reset.
    d.ProcessStatus(p, sizeof p);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"status 4", "detect 1", "firmware 3 0 517"}));
    EXPECT_EQ(d.resets, 1) << "a status change resets the board";
    EXPECT_EQ(d.GetFirmwareVersion(0), 0x0205);
    EXPECT_TRUE(d.GetBoardDetect(0));
}

TEST(StatusPacketTest, NewerLayoutFieldsAndCover) {
    Recorder r;
    const TQtxDriverCallbacks cb = RecordingCallbacks(r);
    TProbeDriver d(&cb);
    d.SetBoardType(5);
    uint8_t p[27] = {};
    p[0] = 'S';
    p[3] = 2;                                  // hardware version
    p[4] = 0x39; p[5] = 0x30;                  // serial 12345
    p[10] = 0x03; p[11] = 0x01;                // firmware 0x0103
    p[12] = 9;                                 // status
    p[16] = 1;                                 // placed
    p[24] = (1 << 1) | 1;                      // expansion 1, cover closed
    d.ProcessStatusPacket(p, sizeof p);
    // The firmware notification carries board type 5, hardware version 2 and 0x0103 = 259.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"status 9", "detect 1", "cover 1", "firmware 5 2 259"}));
    EXPECT_EQ(d.GetSerialNumber(0), 12345);
    EXPECT_EQ(d.GetHardwareVersion(0), 2);
    EXPECT_EQ(d.GetExpansionField(0), 1);
    EXPECT_EQ(d.GetCoverState(0), 1);
    p[24] = 0;                                 // no expansion: cover -1, reported as 0
    r.calls.clear();
    d.ProcessStatusPacket(p, sizeof p);
    // Only the cover changed, so only the cover notification fires.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"cover -1"}));
    EXPECT_EQ(d.GetCoverState(0), 0);
}

TEST(StatusPacketTest, ShortPacketsAreDroppedAndCounted) {
    Recorder r;
    const TQtxDriverCallbacks cb = RecordingCallbacks(r);
    TProbeDriver d(&cb);
    uint8_t p[26] = {'s', 0, 4, 1};
    // 11 bytes for the older layout and 25 for the newer one are each too short: both are dropped
    // without callbacks, each counts once, and the status value stays 0.
    d.ProcessStatus(p, 11);
    d.ProcessStatusPacket(p, 25);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(d.ShortPacketCount(), 2);
    EXPECT_EQ(d.StatusValue(), 0);
}

}  // namespace
}  // namespace calvex::test
