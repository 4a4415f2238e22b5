// The QTX80E and QTX80U without a board: replies fed to the decoders,
// range checks and refusals before anything is queued, the poll round, and
// what the family's members answer differently.
#include <gtest/gtest.h>

#include <memory>

#include "Qtx80Fixture.h"
#include "ScopedSeam.h"
#include "base/BoardClock.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

// Appends the checksum with WithChecksum and hands the whole packet to DispatchReply, the same
// entry point a link's reader uses, so each test drives the decoders exactly as a received reply
// would.
template <class Driver>
void Feed(Driver& d, const Bytes& payload) {
    const Bytes p = WithChecksum(payload);
    d.DispatchReply(p.data(), static_cast<int32_t>(p.size()));
}

// Builds an 'm' 6 CAN frame reply: byte 2 is the sequence, byte 3 is zero, bytes 4 to 7 hold the
// identifier low byte first, byte 8 holds the data length, and the data follows. For example,
// identifier 0x123 gives 0x23, 0x01, 0, 0.
Bytes CanFrame(uint32_t id, const Bytes& data, uint8_t sequence = 0) {
    Bytes p{'m',
            6,
            sequence,
            0,
            static_cast<uint8_t>(id),
            static_cast<uint8_t>(id >> 8),
            static_cast<uint8_t>(id >> 16),
            static_cast<uint8_t>(id >> 24),
            static_cast<uint8_t>(data.size())};
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

// Builds an 'm' 7 CAN status reply with sequence 0. Only the low 16 bits of `bits` are carried,
// low byte first, in bytes 4 and 5. For example, 0x10 gives 0x10, 0x00.
Bytes CanStatus(uint32_t bits) {
    return {'m', 7, 0, 0, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), 0, 0};
}

class Qtx80eAlone : public ::testing::Test {
protected:
    // Members are built in declaration order (errors, callbacks, d), so these two fields are set
    // after d is constructed. The CAN error test depends on d reading them through &callbacks when
    // a status report arrives.
    Qtx80eAlone() {
        callbacks.context = &errors;
        callbacks.canError = &CanErrors::Record;
    }
    struct CanErrors {
        int calls = 0;
        // Ignores both integer arguments and counts calls on the CanErrors passed as the callback
        // context.
        static void Record(int32_t, int32_t, void* c) { ++static_cast<CanErrors*>(c)->calls; }
    } errors;
    TQtxDriverCallbacks callbacks;
    TQtx80e d{&callbacks, nullptr};
};

// A status report counts only while channel 1 is configured. Before ConfigCan it neither reaches
// canError nor is stored. After ClearCanStatus and ResetBoard, the channel is treated as
// unconfigured again.
TEST_F(Qtx80eAlone, CanErrorsPassOnlyWhileTheChannelIsConfigured) {
    Feed(d, CanStatus(0x10));
    EXPECT_EQ(errors.calls, 0) << "before any configuration";
    EXPECT_EQ(d.GetCanStatus(1), 0);
    ASSERT_EQ(d.ConfigCan(1, 125000, false, false), kHwOk);
    Feed(d, CanStatus(0x10));
    EXPECT_EQ(errors.calls, 1);
    EXPECT_EQ(d.GetCanStatus(1), 0x10);
    d.ClearCanStatus(1);
    d.ResetBoard();
    Feed(d, CanStatus(0x20));
    EXPECT_EQ(errors.calls, 1) << "after a board reset";
    EXPECT_EQ(d.GetCanStatus(1), 0);
}

// Sends 32 one-byte frames with identifiers 0 to 31. Exactly one of them does not fit in the
// queue, yet the log still holds all 32. Frame 0 is still at the front, so the overflow did not
// push out the oldest frame.
TEST_F(Qtx80eAlone, FullCanQueueCountsTheFrameAndStillLogsIt) {
    d.Can().SetLogging(true);
    for (int n = 0; n < 32; ++n) Feed(d, CanFrame(static_cast<uint32_t>(n), {1}));
    EXPECT_EQ(d.Can().Overflows(), 1);
    EXPECT_EQ(d.Can().TakeLog().size(), 32u);
    TCanMessage m;
    EXPECT_EQ(d.CanReceive(1, 0, &m), kHwOk);
    EXPECT_EQ(m.identifier, 0u);
}

// Each reply announces more bytes than it carries, or stops before its length field. Every case
// uses sequence 9, so a decoder that acted on a short reply would show 9 as acknowledged.
TEST_F(Qtx80eAlone, AnnouncedLengthsAreBoundByThePacket) {
    struct Case {
        const char* what;
        Bytes reply;
    };
    Bytes canClaimsEight = CanFrame(0x1, {1, 2}, 9);
    // Byte 8 is CanFrame's data-length field; it now claims 8 bytes while only 2 follow.
    canClaimsEight[8] = 8;
    const Case cases[] = {
        {"'m' 6 claims 8 data bytes, carries 2", canClaimsEight},
        {"'m' 6 without its length", {'m', 6, 9, 0, 1, 0, 0}},
        {"'m' 8 claims 200 bytes, carries 3", {'m', 8, 9, 0, 200, 1, 2, 3}},
        {"'m' 8 without its count", {'m', 8, 9, 0}},
        {"'m' 7 without its bits", {'m', 7, 9, 0, 1}},
    };
    for (const Case& c : cases) {
        // A fresh driver per case keeps the short-packet count at zero before each reply, so 1
        // means this case alone was counted.
        TQtx80e fresh(nullptr, nullptr);
        Feed(fresh, c.reply);
        EXPECT_EQ(fresh.ShortPacketCount(), 1) << c.what;
        EXPECT_NE(fresh.LastAcknowledged(), 9) << c.what << ": a short reply acknowledges nothing";
        TCanMessage m;
        EXPECT_EQ(fresh.CanReceive(1, 0, &m), kHwRxTimeout) << c.what;
    }
}

// SPI data is matched to the transfer by sequence number and is handed out from a copy held by the
// driver. A later reply carrying the same sequence changes neither that copy nor what SpiReceive
// returns.
TEST_F(Qtx80eAlone, SpiReceiveHandsOutACopyOfTheLastTransfersData) {
    const uint8_t* bytes = nullptr;
    int32_t count = -1;
    EXPECT_EQ(d.SpiReceive(1, &bytes, &count), kHwRxTimeout) << "before any transfer";
    EXPECT_EQ(count, 0);
    const uint8_t out = 0x9F;
    // Without a link nothing else is framed: the transfer is the first packet.
    constexpr uint8_t first = 0;
    ASSERT_EQ(d.SpiTransmit(1, &out, 1, -1), kHwOk);
    // Sequence 1 belongs to no queued transfer, so its two bytes are not taken as the transfer's
    // data.
    Feed(d, {'m', 8, static_cast<uint8_t>(first + 1), 0, 2, 0x11, 0x22});
    EXPECT_EQ(d.SpiReceive(1, &bytes, &count), kHwRxTimeout) << "data of another packet";
    Feed(d, {'m', 8, first, 0, 2, 0xAB, 0xCD});
    ASSERT_EQ(d.SpiReceive(1, &bytes, &count), kHwOk);
    ASSERT_EQ(count, 2);
    Feed(d, {'m', 8, first, 0, 2, 0x11, 0x22});
    EXPECT_EQ(Bytes(bytes, bytes + 2), (Bytes{0xAB, 0xCD})) << "a later reply does not change what was handed out";
    ASSERT_EQ(d.SpiReceive(1, &bytes, &count), kHwOk);
    EXPECT_EQ(Bytes(bytes, bytes + count), (Bytes{0xAB, 0xCD})) << "the transfer's data came once";
    // After ForgetAnswers the stored data is gone, and channel 2 is refused outright because only
    // channel 1 exists.
    d.ForgetAnswers();
    EXPECT_EQ(d.SpiReceive(1, &bytes, &count), kHwRxTimeout) << "a new run";
    EXPECT_EQ(d.SpiReceive(2, &bytes, &count), kHwBadChannel);
}

// Each case has one argument just past a limit; the driver must reject it with the listed code and
// queue nothing. The closing check shows the limits themselves: an 8-byte CAN message and a
// 248-byte SPI transfer each queue one packet.
TEST_F(Qtx80eAlone, CallerSizesAndPortsAreRefusedBeforeAnythingIsQueued) {
    struct Case {
        const char* what;
        std::function<int32_t(TQtx80e&)> op;
        int32_t result;
    };
    // 249 zero bytes, one more than the largest SPI transfer accepted below.
    const uint8_t spi[249] = {};
    const Case cases[] = {
        {"CAN 9 bytes",
         [](TQtx80e& e) {
             return e.CanSend(1, TCanMessage{1, 9, {}}, -1);
         },
         kHwBadValue},
        {"CAN channel 2",
         [](TQtx80e& e) {
             return e.CanSend(2, TCanMessage{1, 1, {}}, -1);
         },
         kHwBadChannel},
        {"SPI 249 bytes", [&](TQtx80e& e) { return e.SpiTransmit(1, spi, 249, -1); }, kHwPacketTooBig},
        {"SPI channel 2", [&](TQtx80e& e) { return e.SpiTransmit(2, spi, 1, -1); }, kHwBadChannel},
        {"USB port 3", [](TQtx80e& e) { return e.SetUsb(3, true, true); }, kHwBadChannel},
        {"USB port 0", [](TQtx80e& e) { return e.SetUsb(0, true, true); }, kHwBadChannel},
        {"CAN configuration channel 2", [](TQtx80e& e) { return e.ConfigCan(2, 125000, false, true); }, kHwBadChannel},
        {"SPI configuration channel 0", [](TQtx80e& e) { return e.ConfigSpi(0, 1000, 0, 0, true); }, kHwBadChannel},
        {"I2C channel 1", [](TQtx80e& e) { return e.I2cStart(1, false); }, kHwBadChannel},
    };
    for (const Case& c : cases) {
        // A fresh driver per case, so QueuedPackets counts only what this case's operation queued.
        TQtx80e e(nullptr, nullptr);
        EXPECT_EQ(c.op(e), c.result) << c.what;
        EXPECT_EQ(e.QueuedPackets(), 0u) << c.what;
    }
    TQtx80e e(nullptr, nullptr);
    EXPECT_EQ(e.CanSend(1, TCanMessage{1, 8, {}}, -1), kHwOk);
    EXPECT_EQ(e.SpiTransmit(1, spi, 248, -1), kHwOk);
    EXPECT_EQ(e.QueuedPackets(), 2u);
}

// ---- What the members answer differently ----

struct Member {
    const char* name;
    std::function<std::unique_ptr<TQtx80Family>()> make;
    std::u16string boardName;
    int32_t boardType, digitalInputs, programmerPorts, spi, can;
    bool pwmShared, i2cChannel1, expansionId;
};

const Member kMembers[] = {
    {"QTX80", [] { return std::make_unique<TQtx80>(nullptr, nullptr); }, u"QTX80B", 1, 24, 2, 0, 0, true, true, false},
    {"QTX80E", [] { return std::make_unique<TQtx80e>(nullptr, nullptr); }, u"QTX80E", 5, 20, 1, 1, 1, false, false,
     true},
    {"QTX80U", [] { return std::make_unique<TQtx80u>(nullptr, nullptr); }, u"QTX80U", 7, 24, 2, 0, 0, true, true, true},
};

TEST(Qtx80Members, CountsBitsAndChannels) {
    for (const Member& m : kMembers) {
        // The reports below answer packets the driver framed (numbered from
        // 0): what it queued at its start or, with nothing queued, its first
        // poll; the packets queued before each show in it. The clock stands
        // still, so they stay recent.
        const testsupport::ScopedSeam<TTickSource> stillClock(BoardClock(), [] { return 1000u; });
        auto d = m.make();
        const uint8_t* poll = nullptr;
        // If nothing is queued at start, the first poll is taken, so it becomes the latest framed
        // packet. `polled` adds that one packet to QueuedPackets when working out the sequence
        // numbers below.
        const size_t polled = d->QueuedPackets() == 0 && d->GetNextPacket(&poll) > 0 ? 1 : 0;
        EXPECT_EQ(d->GetBoardName(), m.boardName) << m.name;
        EXPECT_EQ(d->GetBoardType(0), m.boardType) << m.name;
        EXPECT_EQ(d->GetDigitalInputCount(), m.digitalInputs) << m.name;
        EXPECT_EQ(d->GetProgrammerPortCount(), m.programmerPorts) << m.name;
        EXPECT_EQ(d->GetSpiCount(), m.spi) << m.name;
        EXPECT_EQ(d->GetCanCount(), m.can) << m.name;
        EXPECT_EQ(d->GetI2cCount(), 1) << m.name;
        EXPECT_EQ(d->I2cStart(1, false), m.i2cChannel1 ? kHwOk : kHwBadChannel) << m.name;
        const int32_t last = m.digitalInputs, first = last + 1;
        EXPECT_EQ(d->MapDigitalIn(first, u"x"), kHwBadChannel) << m.name;
        EXPECT_EQ(d->MapDigitalIn(last, u"x"), kHwOk) << m.name;

        // The last board input is the top bit of the input report, the
        // reply to the last packet framed.
        Bytes input(60, 0);
        input[0] = 'i';
        // The sequence of the latest framed packet: with nothing queued at start and one poll
        // taken, this is 1 + 0 - 1 = 0.
        input[1] = static_cast<uint8_t>(polled + d->QueuedPackets() - 1);
        // Inputs begin at byte 5, one bit each, lowest bit first. For input 20 this is byte 5 +
        // 19/8 = 7, bit 19%8 = 3 (0x08). For input 24 it is byte 7, bit 7 (0x80).
        input[5 + (last - 1) / 8] = static_cast<uint8_t>(1 << ((last - 1) % 8));
        Feed(*d, input);
        EXPECT_EQ(d->TestDigital(last, TSample::Recent), TReading::Of(1)) << m.name;
        // Input last + 1 is read as an extension bit. Before any 'l' report has arrived, it fails
        // with kHwBadChannel.
        EXPECT_EQ(d->TestDigital(first, TSample::Recent), TReading::Failed(kHwBadChannel))
            << m.name << ": no extension bytes";
        ASSERT_EQ(d->ConfigExtIo(1, 0, false), kHwOk);
        // The reply to the extension packet just queued, the last of those
        // the driver framed.
        Feed(*d, {'l', static_cast<uint8_t>(polled + d->QueuedPackets() - 1), 1, 0x01});
        EXPECT_EQ(d->TestDigital(first, TSample::Recent), TReading::Of(1)) << m.name << ": the first extension bit";

        ASSERT_EQ(d->ConfigPwm(1, 1000, 50, false), kHwOk);
        ASSERT_EQ(d->ConfigPwm(2, 2000, 50, false), kHwOk);
        // With a shared PWM timer, configuring channel 2 at 2000 Hz also changes channel 1's
        // frequency from 1000 Hz to 2000 Hz.
        EXPECT_EQ(d->Pwm(1).Frequency(), m.pwmShared ? 2000 : 1000) << m.name;

        // 'm' 3 carries the expansion board id in bytes 4 and 5, low byte first. 0x002A reads as
        // 42 and 0xFFFF as -1 on members that decode it; the others keep 0.
        Feed(*d, {'m', 3, 7, 0, 0x2A, 0x00});
        EXPECT_EQ(d->GetExpansionBoardId(0), m.expansionId ? 42 : 0) << m.name;
        Feed(*d, {'m', 3, 8, 0, 0xFF, 0xFF});
        EXPECT_EQ(d->GetExpansionBoardId(0), m.expansionId ? -1 : 0) << m.name;
        const int32_t acknowledged = d->LastAcknowledged();
        Feed(*d, {'m', 2, 99, 0, 0});
        EXPECT_EQ(d->LastAcknowledged(), acknowledged) << m.name << ": 'm' 2 is dropped unacknowledged";
        // The QTX80E's CAN status and SPI data; the others drop them, so
        // they cannot complete a USB switch that waits on their number.
        Feed(*d, {'m', 7, 50, 0, 0, 0, 0, 0});
        // Only the QTX80E has a CAN channel (m.can is 1). On it, 'm' 7 and 'm' 8 advance
        // LastAcknowledged to their sequence numbers 50 and 51.
        EXPECT_EQ(d->LastAcknowledged(), m.can ? 50 : acknowledged) << m.name << ": 'm' 7";
        Feed(*d, {'m', 8, 51, 0, 0});
        EXPECT_EQ(d->LastAcknowledged(), m.can ? 51 : acknowledged) << m.name << ": 'm' 8";
    }
}

// Records 18 calls to GetNextPacket. '_' marks a call with no packet, an 'm' packet shows its
// subtype as a digit, and any other packet shows its letter. The QTX80E and QTX80U both have an
// 'm' 7 poll after 'h'; the QTX80, with neither CAN nor an expansion id, does not.
TEST(Qtx80Members, PollRoundFromConstruction) {
    for (const Member& m : kMembers) {
        auto d = m.make();
        std::string round;
        for (int call = 0; call < 18; ++call) {
            const uint8_t* p = nullptr;
            const int32_t n = d->GetNextPacket(&p);
            round += n == 0 ? '_' : p[0] == 'm' ? static_cast<char>('0' + p[1]) : static_cast<char>(p[0]);
        }
        const std::string expected = m.can || m.expansionId ? "jjjh7_il_jjjh7_il_" : "jjjh_il_jjjh_il_jj";
        EXPECT_EQ(round, expected) << m.name;
    }
}

}  // namespace
}  // namespace calvex::test
