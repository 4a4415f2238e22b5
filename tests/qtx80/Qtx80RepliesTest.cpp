// The QTX80's reply decoders, fed directly: every layout, the length checks
// per letter, acknowledgements and the host callbacks.
#include <string>
#include <vector>

#include "PolledDriver.h"
#include "Qtx80Fixture.h"

namespace calvex::test {
namespace {

// Keeps the callbacks' calls as text in arrival order, so tests can check both which callbacks ran
// and in what order. `Of` turns the context pointer back into this object.
struct Calls {
    std::vector<std::string> log;
    static Calls& Of(void* c) { return *static_cast<Calls*>(c); }
};

class Replies : public ::testing::Test {
protected:
    // Every callback writes one line to `calls` through the context pointer; the driver keeps
    // `&callbacks`, so these assignments take effect even though they run after the driver is
    // built.
    Replies() {
        callbacks.context = &calls;
        callbacks.statusChanged = [](int32_t s, void* c) { Calls::Of(c).log.push_back("status " + std::to_string(s)); };
        callbacks.boardDetectChanged = [](bool d, void* c) {
            Calls::Of(c).log.push_back("detect " + std::to_string(d));
        };
        callbacks.firmwareInfo = [](int32_t t, int32_t h, int32_t f, void* c) {
            Calls::Of(c).log.push_back("firmware " + std::to_string(t) + " " + std::to_string(h) + " " +
                                       std::to_string(f));
        };
        callbacks.supplyOverload = [](int32_t s, int32_t ma, void* c) {
            Calls::Of(c).log.push_back("overload " + std::to_string(s) + " " + std::to_string(ma));
        };
        callbacks.coverState = [](int32_t s, void* c) { Calls::Of(c).log.push_back("cover " + std::to_string(s)); };
        // The replies answer packets the driver framed: one that answers
        // none carries no values.
        driver.FramePolls(kFramedAhead);
    }
    // How many polls are framed ahead; replies with sequences among them count as answers and
    // carry values.
    static constexpr int kFramedAhead = 16;
    // Adds the checksum so the reply passes the driver's check, then hands it to the fixture's
    // driver.
    void Feed(const Bytes& payload) {
        const Bytes p = WithChecksum(payload);
        driver.DispatchReply(p.data(), static_cast<int32_t>(p.size()));
    }
    // A 60-byte input report. Inputs 1..24 are bits of bytes 5..7, lowest first. Analog channel n
    // is little-endian at 8 + 2(n−1), so channel 16 sits at bytes 38–39. Counter n is four
    // little-endian bytes at 40 + 4(n−1), so counter 5 fills bytes 56–59, the last bytes of the
    // packet.
    static Bytes InputReply(uint8_t seq) {
        Bytes p(60, 0);
        p[0] = 'i';
        p[1] = seq;
        p[5] = 0x01;  // input 1
        p[7] = 0x80;  // input 24
        p[8 + 2 * 15] = 0x34;
        p[9 + 2 * 15] = 0x12;  // analog 16 = 0x1234 mV
        p[40 + 4 * 4] = 0x78;
        p[43 + 4 * 4] = 0x01;  // counter 5 = 0x01000078
        return p;
    }

    // Members are built in this order, so `calls` and `callbacks` exist before the driver receives
    // their address.
    Calls calls;
    TQtxDriverCallbacks callbacks;
    PolledDriver<TQtx80> driver{&callbacks, nullptr};
};

// Besides filling inputs, the report's sequence byte becomes the last acknowledged number.
TEST_F(Replies, InputReportFillsTheInputObjects) {
    Feed(InputReply(7));
    EXPECT_EQ(driver.DigitalInput(1).GetValue(), 1);
    EXPECT_EQ(driver.DigitalInput(2).GetValue(), 0);
    EXPECT_EQ(driver.DigitalInput(24).GetValue(), 1);
    EXPECT_EQ(driver.AnalogInput(16).GetValue(), 0x1234);
    EXPECT_EQ(driver.Counter(5).GetValue(), 0x01000078);
    EXPECT_EQ(driver.LastAcknowledged(), 7);
}

// Each reply is tried one byte short, then whole, on a new driver. The short one only raises the
// short count; the whole one acknowledges 9 without raising it. In an `m` reply the sequence is
// byte 2, after the sub-command.
TEST_F(Replies, ShortPacketsAreDroppedPerLetter) {
    const Bytes full[] = {
        InputReply(9),
        {'j', 9, 1, 0x10, 0x00, 0x01},
        {'h', 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        qtxsim::Qtx80Model::BoardInfoPacket({.serial = 55, .sequence = 9}),
        {'m', 1, 9, 0, 0, 0x42},
        {'o', 9},
    };
    for (const Bytes& reply : full) {
        TQtx80 d(nullptr, nullptr);
        Bytes shorter = reply;
        shorter.pop_back();
        const Bytes p = WithChecksum(shorter);
        d.DispatchReply(p.data(), static_cast<int32_t>(p.size()));
        EXPECT_EQ(d.ShortPacketCount(), 1) << reply[0];
        EXPECT_EQ(d.LastAcknowledged(), 0) << reply[0] << ": a short reply acknowledges nothing";
        const Bytes q = WithChecksum(reply);
        d.DispatchReply(q.data(), static_cast<int32_t>(q.size()));
        EXPECT_EQ(d.ShortPacketCount(), 1) << reply[0];
        EXPECT_EQ(d.LastAcknowledged(), 9) << reply[0];
    }
}

// A flipped checksum bit, an unknown letter `z`, and an `m` reply with sub-command 9 are neither
// acknowledged nor counted as short.
TEST_F(Replies, BadChecksumAndUnknownLettersAreDroppedSilently) {
    Bytes p = WithChecksum({'o', 5});
    p.back() ^= 1;
    driver.DispatchReply(p.data(), static_cast<int32_t>(p.size()));
    Feed({'z', 5, 0});
    Feed({'m', 9, 5, 0});
    EXPECT_EQ(driver.LastAcknowledged(), 0);
    EXPECT_EQ(driver.ShortPacketCount(), 0);
}

// The reply is supply 2, current bytes 0xE8 0x03 (1000 mA, little-endian), status 2. A repeat is
// not reported again. A status-1 reply turns the supply back on, and the next overload is reported
// anew, giving two log lines in all.
TEST_F(Replies, SupplyOverloadIsReportedOncePerOverload) {
    const Bytes overload{'j', 1, 2, 0xE8, 0x03, 0x02};  // 1000 mA, overload
    Feed(overload);
    Feed(overload);
    EXPECT_EQ(driver.Supply(2).GetState(), TQtxPowerSupply::kOverload);
    EXPECT_EQ(driver.Supply(2).currentMa.load(), 1000);
    Feed({'j', 2, 2, 0x10, 0x00, 0x01});
    EXPECT_EQ(driver.Supply(2).GetState(), TQtxPowerSupply::kOn);
    Bytes again = overload;
    again[1] = 3;
    Feed(again);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"overload 2 1000", "overload 2 1000"}));
}

// Supply 9 does not exist, so the sequence is acknowledged but no supply's current changes.
TEST_F(Replies, SupplyReplyForAnUnknownSupplyIsOnlyAcknowledged) {
    Feed({'j', 4, 9, 0x10, 0x00, 0x01});
    EXPECT_EQ(driver.LastAcknowledged(), 4);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(driver.Supply(s).currentMa.load(), 0);
}

// 0xFF 0xFF read as a signed 16-bit value is −1 mA; status byte 0 maps to off.
TEST_F(Replies, NegativeCurrentIsSigned) {
    Feed({'j', 1, 1, 0xFF, 0xFF, 0x00});
    EXPECT_EQ(driver.Supply(1).currentMa.load(), -1);
    EXPECT_EQ(driver.Supply(1).GetState(), TQtxPowerSupply::kOff);
}

// Caps board waits at 20 ms, so the reads that get no reply fail quickly. One extension input is
// configured, so only an `l` report that announces a count of 1 fills inputs from 25 up.
TEST_F(Replies, ExtensionInputsNeedTheConfiguredCount) {
    testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), 20);
    ASSERT_EQ(driver.ConfigExtIo(1, 0, false), kHwOk);
    // The replies answer the extension packet just queued: a report of a
    // packet the driver never framed would be no sample of it.
    const auto sent = static_cast<uint8_t>(driver.NextNumber() - 1);
    Feed({'l', sent, 2, 0xFF, 0xFF});  // another layout: acknowledged only
    EXPECT_EQ(driver.LastAcknowledged(), sent);
    EXPECT_EQ(driver.TestDigital(25, TSample::Recent), TReading::Failed(kHwNoReply)) << "no report of this layout yet";
    Feed({'l', sent, 1, 0x01});
    EXPECT_EQ(driver.TestDigital(25, TSample::Recent), TReading::Of(1));
    EXPECT_EQ(driver.TestDigital(26, TSample::Recent), TReading::Of(0));
    EXPECT_EQ(driver.TestDigital(33, TSample::Recent), TReading::Failed(kHwBadChannel));
    // The announced count of 1 is valid, but the data byte is missing: the report is counted as
    // short and the acknowledgement stays at `sent`.
    Feed({'l', static_cast<uint8_t>(sent + 1), 1});  // the count fits but the byte is missing
    EXPECT_EQ(driver.ShortPacketCount(), 1);
    EXPECT_EQ(driver.LastAcknowledged(), sent);
}

// The callbacks fire in the order status, detect, cover, firmware. Firmware 0x0205 is logged as
// 517. The expansion flag raises the supply count to 3. The second packet repeats status and
// detect, so neither is reported again. Only the cover is reported, as −1 when `coverClosed` is
// left unset, and clearing the expansion flag drops the supply count back to 2.
TEST_F(Replies, BoardInformationInItsOrder) {
    Feed(qtxsim::Qtx80Model::BoardInfoPacket({.serial = 123456,
                                              .hardware = 3,
                                              .firmware = 0x0205,
                                              .status = 17,
                                              .detect = true,
                                              .supplyMv = 12345,
                                              .expansion = 1,
                                              .coverClosed = true,
                                              .sequence = 1}));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"status 17", "detect 1", "cover 1", "firmware 1 3 517"}));
    EXPECT_EQ(driver.GetSerialNumber(0), 123456);
    EXPECT_EQ(driver.GetHardwareVersion(0), 3);
    EXPECT_EQ(driver.BoardSupplyMv(), 12345);
    EXPECT_TRUE(driver.HasExpansionBoard());
    EXPECT_EQ(driver.GetSupplyCount(), 3);
    EXPECT_GT(driver.QueuedPackets(), 0u) << "a new status word resets the board";
    calls.log.clear();
    Feed(qtxsim::Qtx80Model::BoardInfoPacket({.serial = 123456,
                                              .hardware = 3,
                                              .firmware = 0x0205,
                                              .status = 17,
                                              .detect = true,
                                              .expansion = 0,
                                              .sequence = 2}));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"cover -1"}));
    EXPECT_EQ(driver.GetSupplyCount(), 2);
}

// The first reply announces five text bytes and carries five. The second announces nine but
// carries two, so it is counted as short and the old text stays. The third carries the single byte
// 255 and leaves the description empty.
TEST_F(Replies, DescriptionText) {
    Feed({'m', 4, 1, 0, 5, 0, 0, 0, 'Q', 'T', 'X', '8', '0'});
    EXPECT_EQ(driver.Description(), u"QTX80");
    Feed({'m', 4, 2, 0, 9, 0, 0, 0, 'Q', 'T'});  // text cut short
    EXPECT_EQ(driver.Description(), u"QTX80");
    EXPECT_EQ(driver.ShortPacketCount(), 1);
    Feed({'m', 4, 3, 0, 5, 0, 0, 0, 255});
    EXPECT_EQ(driver.Description(), u"");
}

// The sequence wraps from 255 to 0 without counting a gap; 0 to 2 skips 1 and counts one.
TEST_F(Replies, SequenceGapsAreCounted) {
    Feed({'o', 255});
    const int32_t before = driver.SequenceGapCount();
    Feed({'o', 0});
    EXPECT_EQ(driver.SequenceGapCount(), before) << "0 follows 255";
    Feed({'o', 2});
    EXPECT_EQ(driver.SequenceGapCount(), before + 1);
}

}  // namespace
}  // namespace calvex::test
