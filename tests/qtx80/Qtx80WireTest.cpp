#include <atomic>
// The QTX80 driver against the simulated QTX80: the bytes each operation
// puts on the wire, the idle poll order, and the waits.
#include <thread>

#include "Qtx80Fixture.h"
#include "platform/Clock.h"

namespace calvex::test {
namespace {

struct WireCase {
    const char* what;
    Op op;
    Bytes expected;   // payload; the sequence byte is checked apart
};

// The sequence byte of a command payload.
size_t SequenceAt(const Bytes& p) { return p[0] == 'm' ? 2 : 1; }

using QtxWire = Qtx80Board;

TEST_F(QtxWire, EachOperationPutsItsPacketOnTheWire) {
    const WireCase cases[] = {
        {"supply 12 V 3 A", [](TQtx80& d) { return d.ConfigSupply(1, 12000, 3000, true); },
         {'a', 0, 1, 0xE0, 0x2E, 0xB8, 0x0B}},
        {"supply 24 V cut to 45 W", [](TQtx80& d) { return d.ConfigSupply(2, 24000, 3000, true); },
         {'a', 0, 2, 0xC0, 0x5D, 0x53, 0x07}},
        {"group voltage", [](TQtx80& d) { return d.ConfigDigitalGroup(5, 3300, true); }, {'b', 0, 5, 0xE4, 0x0C}},
        {"pwm configuration", [](TQtx80& d) { return d.ConfigPwm(2, 100000, 25, true); },
         {'m', 1, 0, 2, 0xA0, 0x86, 0x01, 0x00, 25}},
        {"serial configuration", [](TQtx80& d) { return d.ConfigSerial(1, 115200, 2, 0, 1, 16, 20, 1, 0x11, true); },
         {'c', 0, 1, 0x00, 0xC2, 0x0F, 16, 20}},
        {"counter configuration", [](TQtx80& d) { return d.ConfigCounter(1, 1, 1, true); }, {'m', 3, 0, 1, 1, 1}},
        {"extension configuration", [](TQtx80& d) { return d.ConfigExtIo(2, 3, true); },
         {'l', 0, 2, 3, 0, 0, 0}},
        {"supply switch", [](TQtx80& d) { return d.SetSupply(3, true, true); }, {'f', 0, 3, 1}},
        {"group output", [](TQtx80& d) { return d.SetDigital(5, 9, 16, 0xA5, true); }, {'e', 0, 5, 0x00, 0xA5}},
        {"analog output", [](TQtx80& d) { return d.SetAnalog(4, 1500, true); }, {'d', 0, 4, 0xDC, 0x05}},
        {"pwm switch", [](TQtx80& d) { return d.SetPwm(1, true, true); }, {'m', 2, 0, 1, 1}},
        {"counter reset", [](TQtx80& d) { return d.ResetCounter(2, true); }, {'m', 4, 0, 2}},
        {"i2c start", [](TQtx80& d) { return d.I2cStart(1, true); }, {'m', 5, 0, 1, 0, 0}},
        {"i2c stop", [](TQtx80& d) { return d.I2cStop(0, true); }, {'m', 5, 0, 0, 1, 0}},
        {"i2c read", [](TQtx80& d) { uint8_t b; return d.I2cRead(1, &b, true); }, {'m', 5, 0, 1, 2, 1}},
        {"i2c write", [](TQtx80& d) { bool a; return d.I2cWrite(1, 0x5A, &a, true); }, {'m', 5, 0, 1, 3, 1, 0x5A}},
        {"uart data", [](TQtx80& d) {
             d.ConfigSerial(1, 9600, 0, 0, 0, 32, 10, 0, 0x33, true);
             const uint8_t ab[] = {'A', 'B'};
             return d.UartWrite(1, ab, 2, 1000);
         },
         {'g', 0, 1, 'A', 'B', 13, 10}},
    };
    for (const WireCase& c : cases) {
        const size_t from = wire.Count();
        EXPECT_EQ(c.op(*driver), kHwOk) << c.what;
        const Bytes& e = c.expected;
        const auto sent = wire.WaitFor(from, [&](const Bytes& p) {
            return p[0] == e[0] && (p[0] != 'm' || p[1] == e[1]) && (p[0] != 'l' || p.size() == e.size());
        });
        ASSERT_TRUE(sent.has_value()) << c.what;
        Bytes got = *sent;
        got[SequenceAt(got)] = 0;
        EXPECT_EQ(got, e) << c.what;
    }
    EXPECT_EQ(model->Malformed(), 0);
}

TEST_F(QtxWire, IdlePollOrder) {
    ASSERT_TRUE(wire.WaitFor(0, [&](const Bytes&) { return model->Polls() >= 24; }, 3000));
    const auto polls = wire.Since(0, [](const Bytes& p) { return p[0] == 'j' || p[0] == 'h' || p[0] == 'i' || p[0] == 'l'; });
    ASSERT_GE(polls.size(), 6u);
    EXPECT_EQ(polls[0], (Bytes{'j', polls[0][1], 1})) << "the first poll asks for supply 1";
    const uint8_t order[] = {'j', 'j', 'j', 'h', 'i', 'l'};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(polls[i][0], order[i]) << i;
    EXPECT_EQ(model->PollOrderErrors(), 0);
    EXPECT_EQ(model->Malformed(), 0);
}

TEST_F(QtxWire, InputsAndCurrentsComeFromTheBoard) {
    model->SetDigitalInputs(0x800001);
    model->SetAnalogInput(3, 4321);
    model->SetCounter(2, 77);
    model->SetSupply(2, 850, true, false);
    EXPECT_EQ(driver->TestDigital(1, TSample::Fresh), TReading::Of(1));
    EXPECT_EQ(driver->TestDigital(2, TSample::Fresh), TReading::Of(0));
    EXPECT_EQ(driver->TestDigital(24, TSample::Fresh), TReading::Of(1));
    EXPECT_EQ(driver->TestAnalog(3, TSample::Fresh), TReading::Of(4321));
    EXPECT_EQ(driver->TestCounter(2, TSample::Fresh), TReading::Of(77));
    EXPECT_EQ(driver->TestSupplyCurrent(2, TSample::Fresh), TReading::Of(850));
    EXPECT_EQ(driver->GetSupplyState(2, TSample::Fresh), TReading::Of(1));
}

TEST_F(QtxWire, ExtensionBusEndToEnd) {
    ASSERT_EQ(driver->ConfigExtIo(1, 2, true), kHwOk);
    model->SetExtensionInputs({0x04});
    EXPECT_EQ(driver->SetDigital(8, 1, 4, 0x9, true), kHwOk);
    ASSERT_TRUE(wire.WaitFor(0, [&](const Bytes&) { return model->ExtensionOutputs() == Bytes{0, 0x09}; }));
    EXPECT_EQ(driver->TestDigital(27, TSample::Fresh), TReading::Of(1));
    EXPECT_EQ(driver->TestDigital(25, TSample::Fresh), TReading::Of(0));
    EXPECT_EQ(model->ExtensionInputCount(), 1);
}

TEST_F(QtxWire, I2cResultReachesTheCaller) {
    model->SetI2cResult(0xC3);
    uint8_t byte = 0;
    EXPECT_EQ(driver->I2cRead(1, &byte, true), kHwOk);
    EXPECT_EQ(byte, 0xC3);
    bool acknowledged = false;
    EXPECT_EQ(driver->I2cWrite(1, 0x10, &acknowledged, true), kHwOk);
    EXPECT_TRUE(acknowledged);
}

// The length of each try's wait is the scheduler's (SchedulerTest shows the
// real one); here each try waits its capped time in full.
TEST_F(QtxWire, NoAcknowledgementAfterThreeTries) {
    model->SetIgnoreCommands(true);
    testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kQuickWaitMs);
    const size_t from = wire.Count();
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(driver->ConfigSupply(1, 5000, 100, true), kHwNoReply);
    EXPECT_GE(platform::TickCount() - start, 3 * kQuickWaitMs - 10);
    // Each try is queued as its wait begins and written by the scheduler: the
    // last may reach the board after the operation gave up.
    ASSERT_TRUE(wire.WaitForCount(from, Letter('a'), 3));
    const auto tries = wire.Since(from, Letter('a'));
    ASSERT_EQ(tries.size(), 3u);
    EXPECT_NE(tries[0][1], tries[1][1]) << "each try has its own sequence number";
}

TEST_F(QtxWire, CounterIsClearedAlsoWhenTheResetIsNotAcknowledged) {
    model->SetCounter(1, 500);
    ASSERT_EQ(driver->TestCounter(1, TSample::Fresh), TReading::Of(500));
    model->SetIgnoreCommands(true);
    testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kQuickWaitMs);
    model->SetCounter(1, 0);
    EXPECT_EQ(driver->ResetCounter(1, true), kHwNoReply);
    EXPECT_EQ(driver->Counter(1).GetValue(), 0);
}

TEST_F(QtxWire, AbortEndsTheWaitAtOnce) {
    model->SetIgnoreCommands(true);
    const size_t from = wire.Count();
    std::thread aborter([&] {
        // Once the command is on the wire its wait has been armed.
        wire.WaitFor(from, Letter('f'));
        driver->Abort(true);
    });
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(driver->SetSupply(1, true, true), kHwAborted);
    aborter.join();
    EXPECT_LT(platform::TickCount() - start, 900u);
    EXPECT_EQ(driver->Supply(1).GetState(), TQtxPowerSupply::kOff) << "switched on only when acknowledged";
}

TEST_F(QtxWire, ReportWaitTimesOutOnASilentBoard) {
    board.SetSilent(true);
    testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kQuickWaitMs);
    EXPECT_EQ(driver->TestAnalog(1, TSample::Fresh), TReading::Failed(kHwNoReply));
    EXPECT_EQ(driver->TestAnalog(1, TSample::Recent), TReading::Failed(kHwNoReply))
        << "no sample: the board never reported one";
}

// Two threads (the window's output control and the script) set halves of
// one group at once: the board's last word for the group must carry both
// halves, as one after the other leaves it (control: on one thread).
// The rounds whose last word lost a half.
int RoundsLosingAHalf(TQtx80& driver, const Wire& wire, bool atOnce) {
    constexpr int kRounds = 200;
    constexpr int kWordsPerRound = 3;  // the clear, then each half
    constexpr uint16_t kBoth = 0xF;
    const auto groupOne = [](const Bytes& p) { return p.size() >= 5 && p[0] == 'e' && p[2] == 1; };
    const auto highHalf = [&driver] { EXPECT_EQ(kHwOk, driver.SetDigital(1, 3, 4, 0b11, false)); };
    int lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        const size_t mark = wire.Count();
        EXPECT_EQ(kHwOk, driver.SetDigital(1, 1, 4, 0, false));
        std::atomic<bool> go{false};
        std::thread other;
        if (atOnce)
            other = std::thread([&] {
                while (!go.load()) std::this_thread::yield();
                highHalf();
            });
        go.store(true);
        EXPECT_EQ(kHwOk, driver.SetDigital(1, 1, 2, 0b11, false));
        if (atOnce)
            other.join();
        else
            highHalf();
        if (!wire.WaitForCount(mark, groupOne, kWordsPerRound)) {
            ADD_FAILURE() << "the group's words never reached the board";
            return -1;
        }
        const Bytes last = wire.Since(mark, groupOne).back();
        if ((last[3] | last[4] << 8) != kBoth) ++lost;
    }
    return lost;
}

TEST_F(QtxWire, BothHalvesOfAGroupSetOneAfterTheOtherReachTheBoard) {
    EXPECT_EQ(0, RoundsLosingAHalf(*driver, wire, false));
}

// A thread's half was lost when the other's word, taken before it, was
// queued after it (a round in several thousand).
TEST_F(QtxWire, BothHalvesOfAGroupSetAtOnceReachTheBoard) {
    EXPECT_EQ(0, RoundsLosingAHalf(*driver, wire, true)) << "the board's last word lost a half that a thread set";
}

// One analog output two threads set to two values at once: the board's
// last value is the one the driver holds, as on one thread (control).
TEST_F(QtxWire, AnAnalogOutputTwoThreadsSetAtOnceEndsOnTheBoardAsTheDriverHoldsIt) {
    TQtx80& d = *driver;
    const auto analog = [&d](int32_t mv) { return [&d, mv] { EXPECT_EQ(kHwOk, d.SetAnalog(1, mv, false)); }; };
    const OutputRace race{analog(500),
                          analog(1000),
                          analog(2000),
                          [](const Bytes& p) { return p[0] == 'd' && p[2] == 1; },
                          3,
                          [&d](const Bytes& p) { return (p[3] | p[4] << 8) == d.AnalogOutput(1).GetValue(); }};
    EXPECT_EQ(0, RoundsDisagreeing(wire, race, false)) << "one after the other";
    EXPECT_EQ(0, RoundsDisagreeing(wire, race, true)) << "the board's last value is not the driver's";
}

}  // namespace
}  // namespace calvex::test
