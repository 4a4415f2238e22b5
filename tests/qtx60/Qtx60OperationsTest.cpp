// The QTX60's ranges, what it leaves unsupported and its replies, without a
// board: commands are queued unawaited and read back from the queue.
#include <gtest/gtest.h>

#include <functional>

#include "PolledDriver.h"
#include "Qtx60Model.h"
#include "Qtx80Fixture.h"
#include "qtx60/Qtx60.h"

namespace calvex::test {
namespace {

using Op60 = std::function<int32_t(TQtx60&)>;

// One operation on a driver with no board: its expected result and how many packets it leaves
// queued. A rejected operation queues nothing.
struct Case {
    const char* what;
    Op60 op;
    int32_t result;
    size_t queued;
};

// These cases show the limits. Supply voltage is accepted from 1240 mV (1239 fails); 15001 mV
// fails, and 15000 is accepted in a later test. Only supplies 1 and 2, groups 1 to 5 and analog
// channels 1 to 8 exist. Group 1 has no bit 5. Group 6 needs the extension. Mapping a name to
// input 21 queues nothing and succeeds.
TEST(Qtx60Operations, RangesOfTheSmallerBoard) {
    const Case cases[] = {
        {"supply 15001 mV", [](TQtx60& d) { return d.ConfigSupply(1, 15001, 100, false); }, kHwBadValue, 0},
        {"supply 1239 mV", [](TQtx60& d) { return d.ConfigSupply(1, 1239, 100, false); }, kHwBadValue, 0},
        {"supply 1240 mV", [](TQtx60& d) { return d.ConfigSupply(2, 1240, 100, false); }, kHwOk, 1},
        {"configure supply 3", [](TQtx60& d) { return d.ConfigSupply(3, 5000, 100, false); }, kHwBadChannel, 0},
        {"switch supply 3", [](TQtx60& d) { return d.SetSupply(3, true, false); }, kHwBadChannel, 0},
        {"group 6 voltage", [](TQtx60& d) { return d.ConfigDigitalGroup(6, 5000, false); }, kHwBadChannel, 0},
        {"group 5 voltage", [](TQtx60& d) { return d.ConfigDigitalGroup(5, 5000, false); }, kHwOk, 1},
        {"group 0", [](TQtx60& d) { return d.SetDigital(0, 1, 1, 1, true); }, kHwBadChannel, 0},
        {"group 1 bit 5", [](TQtx60& d) { return d.SetDigital(1, 5, 5, 1, true); }, kHwBadChannel, 0},
        {"group 5 bit 8", [](TQtx60& d) { return d.SetDigital(5, 8, 8, 1, true); }, kHwOk, 1},
        {"group 6 without ext", [](TQtx60& d) { return d.SetDigital(6, 1, 1, 1, true); }, kHwNotSupported, 0},
        {"analog channel 9", [](TQtx60& d) { return d.SetAnalog(9, 100, true); }, kHwBadChannel, 0},
        {"analog channel 0", [](TQtx60& d) { return d.SetAnalog(0, 100, true); }, kHwBadChannel, 0},
        {"analog 15001 mV", [](TQtx60& d) { return d.SetAnalog(1, 15001, true); }, kHwBadValue, 0},
        {"analog 15000 mV", [](TQtx60& d) { return d.SetAnalog(8, 15000, true); }, kHwOk, 1},
        {"serial 2", [](TQtx60& d) { return d.ConfigSerial(2, 9600, 0, 0, 0, 1, 1, 0, 0, false); }, kHwBadChannel, 0},
        {"ext 33 inputs", [](TQtx60& d) { return d.ConfigExtIo(33, 0, false); }, kHwBadValue, 0},
        {"digital 21 without ext", [](TQtx60& d) { return d.TestDigital(21, TSample::Fresh).status; }, kHwBadChannel,
         0},
        {"analog in 9", [](TQtx60& d) { return d.TestAnalog(9, TSample::Fresh).status; }, kHwBadChannel, 0},
        {"supply current 3", [](TQtx60& d) { return d.TestSupplyCurrent(3, TSample::Fresh).status; }, kHwBadChannel, 0},
        {"map digital in 21", [](TQtx60& d) { return d.MapDigitalIn(21, u"x"); }, kHwOk, 0},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh driver with no callbacks and no entry, so the queue count belongs
        // to that case alone.
        TQtx60 d(nullptr, nullptr);
        EXPECT_EQ(c.op(d), c.result) << c.what;
        EXPECT_EQ(d.QueuedPackets(), c.queued) << c.what;
    }
}

// Each missing feature returns kHwNotSupported and queues no packet. The counter count still
// reports 1.
TEST(Qtx60Operations, WhatTheBoardDoesNotHaveIsNotSupported) {
    struct Unsupported {
        const char* what;
        Op60 op;
    };
    const Unsupported cases[] = {
        {"pwm", [](TQtx60& d) { return d.ConfigPwm(1, 1000, 50, true); }},
        {"pwm switch", [](TQtx60& d) { return d.SetPwm(1, true, true); }},
        {"counter", [](TQtx60& d) { return d.ConfigCounter(1, 0, 1, true); }},
        {"counter reset", [](TQtx60& d) { return d.ResetCounter(1, true); }},
        {"counter test", [](TQtx60& d) { return d.TestCounter(1, TSample::Fresh).status; }},
        {"counter unit", [](TQtx60& d) { return d.GetCounterUnit(1); }},
        {"i2c start", [](TQtx60& d) { return d.I2cStart(1, true); }},
        {"i2c stop", [](TQtx60& d) { return d.I2cStop(1, true); }},
        {"i2c read",
         [](TQtx60& d) {
             // A real variable gives I2cRead a valid place to write, so the result comes from the
             // unsupported check alone.
             uint8_t b = 0;
             return d.I2cRead(1, &b, true);
         }},
        {"i2c write",
         [](TQtx60& d) {
             bool a = false;
             return d.I2cWrite(1, 0, &a, true);
         }},
        {"supply state", [](TQtx60& d) { return d.GetSupplyState(1, TSample::Fresh).status; }},
    };
    for (const Unsupported& c : cases) {
        TQtx60 d(nullptr, nullptr);
        EXPECT_EQ(c.op(d), kHwNotSupported) << c.what;
        EXPECT_EQ(d.QueuedPackets(), 0u) << c.what;
    }
    TQtx60 d(nullptr, nullptr);
    EXPECT_EQ(1, d.GetCounterCount());  // one counter reported all the same
}

TEST(Qtx60Operations, TheLargestRequestIsNeverPowerLimited) {
    TQtx60 d(nullptr, nullptr);
    // Asks for 5000 at the top voltage of 15000 mV.
    ASSERT_EQ(kHwOk, d.ConfigSupply(1, 15000, 5000, false));
    EXPECT_FALSE(d.PowerLimited(1));
    // The request is held at 3000, and the supply is not marked power limited.
    EXPECT_EQ(3000, d.Supply(1).CurrentLimit());
}

// got and want pair up by position. For example, groups 4, 5 and 6 have 4, 8 and 0 bits, and
// UpdateFirmware(0) returns 0. With no board info, the type is 4 and the name is QTX60.
TEST(Qtx60Operations, CapabilitiesOfTheBoard) {
    TQtx60 d(nullptr, nullptr);
    const int32_t got[] = {d.GetAnalogInputCount(),    d.GetAnalogOutputCount(), d.GetDigitalInputCount(),
                           d.GetDigitalGroupCount(),   d.GetGroupBitCount(4),    d.GetGroupBitCount(5),
                           d.GetGroupBitCount(6),      d.GetSupplyCount(),       d.GetPwmCount(),
                           d.GetProgrammerPortCount(), d.GetI2cCount(),          d.GetUartBufferSize(),
                           d.GetPollInterval(),        d.UpdateFirmware(0)};
    const int32_t want[] = {8, 8, 20, 5, 4, 8, 0, 2, 0, 2, 0, 64, 40, 0};
    EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want)));
    EXPECT_FALSE(d.HasExpansionBoard());
    EXPECT_EQ(4, d.GetBoardType(0));
    EXPECT_EQ(u"QTX60", d.GetBoardName());
}

// Replies straight into the dispatcher; the host hears of status values.
class Qtx60Replies : public ::testing::Test {
protected:
    Qtx60Replies() {
        // A lambda with no captures converts to the callback's function pointer; each reported
        // status is appended to statuses.
        callbacks.statusChanged = [](int32_t status, void* c) {
            static_cast<std::vector<int32_t>*>(c)->push_back(status);
        };
        callbacks.context = &statuses;
        // The replies answer packets the driver framed: one that answers
        // none carries no values.
        d.FramePolls(kFramedAhead);
    }
    // Sixteen framed polls give room for the few replies each test feeds.
    static constexpr int kFramedAhead = 16;
    // Adds the checksum byte, as the link would, and dispatches on this thread. Its effects can be
    // checked as soon as it returns.
    void Reply(Bytes payload) {
        const Bytes p = WithChecksum(std::move(payload));
        d.DispatchReply(p.data(), static_cast<int32_t>(p.size()));
    }
    // A 24-byte 'i' payload, so 25 bytes with its checksum. The digital inputs go in bytes 5 to 7,
    // low byte first, and analog input 1 in bytes 8 and 9, low byte first.
    static Bytes InputReply(uint32_t digital, uint16_t analog1) {
        Bytes p(24, 0);
        p[0] = 'i';
        p[5] = static_cast<uint8_t>(digital);
        p[6] = static_cast<uint8_t>(digital >> 8);
        p[7] = static_cast<uint8_t>(digital >> 16);
        p[8] = static_cast<uint8_t>(analog1);
        p[9] = static_cast<uint8_t>(analog1 >> 8);
        return p;
    }
    std::vector<int32_t> statuses;
    TQtxDriverCallbacks callbacks;
    PolledDriver<TQtx60> d{&callbacks, nullptr};
};

TEST_F(Qtx60Replies, InputReportOf25Bytes) {
    // Bit 0 gives input 1 and bit 19 gives input 20; bit 18 (input 19) is clear. Bits 20 to 23
    // must be ignored.
    Reply(InputReply(0xF80001, 1234));  // bits above input 20 are not inputs
    EXPECT_EQ(1, d.DigitalInput(1).GetValue());
    EXPECT_EQ(1, d.DigitalInput(20).GetValue());
    EXPECT_EQ(0, d.DigitalInput(19).GetValue());
    EXPECT_EQ(1234, d.AnalogInput(1).GetValue());
    EXPECT_EQ(0, d.ShortPacketCount());
}

TEST_F(Qtx60Replies, ShortInputReportIsDroppedAndCounted) {
    // One byte short, so 24 bytes with the checksum. The report must be dropped, leaving input 1
    // at 0, and counted.
    Bytes p = InputReply(1, 77);
    p.pop_back();
    Reply(p);
    EXPECT_EQ(0, d.DigitalInput(1).GetValue());
    EXPECT_EQ(1, d.ShortPacketCount());
}

// Type 3 is named QTX50, and a later report of type 4 renames it QTX60. Serial and firmware come
// from the same packet.
TEST_F(Qtx60Replies, BoardReportingType3IsNamedQtx50) {
    Reply(qtxsim::Qtx60Model::BoardInfoPacket({.serial = 1234, .boardType = 3, .firmware = 0x0102}));
    EXPECT_EQ(3, d.GetBoardType(0));
    EXPECT_EQ(u"QTX50", d.GetBoardName());
    EXPECT_EQ(1234, d.GetSerialNumber(0));
    EXPECT_EQ(0x0102, d.GetFirmwareVersion(0));
    Reply(qtxsim::Qtx60Model::BoardInfoPacket({.boardType = 4}));
    EXPECT_EQ(u"QTX60", d.GetBoardName());
}

TEST_F(Qtx60Replies, OtherSubCommandsChangeNothing) {
    Bytes p = qtxsim::Qtx60Model::BoardInfoPacket({.serial = 99, .boardType = 3});
    // A sub-command of 1 instead of the board-info one. Type, serial and the last acknowledged
    // number must keep their defaults.
    p[1] = 1;
    const int32_t before = d.LastAcknowledged();
    Reply(p);
    EXPECT_EQ(4, d.GetBoardType(0));
    EXPECT_EQ(0, d.GetSerialNumber(0));
    EXPECT_EQ(before, d.LastAcknowledged());
}

// The same status sent twice is reported once, and a board-info report queues no packet. The 'h'
// packet, whose byte 2 carries 9, reports the change and queues packets.
TEST_F(Qtx60Replies, BoardInfoReportsAStatusChangeWithoutAReset) {
    const auto queued = d.QueuedPackets();
    Reply(qtxsim::Qtx60Model::BoardInfoPacket({.status = 7}));
    Reply(qtxsim::Qtx60Model::BoardInfoPacket({.status = 7}));
    EXPECT_EQ(std::vector<int32_t>{7}, statuses);
    EXPECT_EQ(queued, d.QueuedPackets());
    // The older status packet keeps the reset of a changed status.
    Reply({'h', 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ((std::vector<int32_t>{7, 9}), statuses);
    EXPECT_GT(d.QueuedPackets(), queued);
}

}  // namespace
}  // namespace calvex::test
