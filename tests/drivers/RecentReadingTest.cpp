// A reading is a value the board sent after the stimulus, and recent: on
// every model and for every reading it serves, a cached sample is taken
// only while it is younger than two poll intervals; an older one waits for
// the board's next report, and a board that sends none fails the reading
// and is named; a reading at hand never waits. The driver runs without a link: the test plays its
// scheduler and its receive thread, handing each poll packet to the
// model's simulated board and the board's replies back, and moves the
// drivers' clock on instead of waiting.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "ModelReadings.h"
#include "Qtx60Model.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "ScopedSeam.h"
#include "ThreadAsleep.h"
#include "ToldHeads.h"
#include "base/BoardClock.h"
#include "base/QtxDriver.h"
#include "jigbox/JigboxCards.h"
#include "qtx50/Qtx50.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

using qtxsim::Bytes;

// The drivers' clock, which only the test moves on: a sample's age does
// not depend on how fast the machine runs the test.
std::atomic<uint32_t> testNowMs{0};
uint32_t TestTick() { return testNowMs.load(); }

struct Model {
    const char* name;
    bool checksum;  // the board's packets end in their own checksum byte
    std::function<std::unique_ptr<TQtxDriver>(const TQtxDriverCallbacks*)> driver;
    std::function<std::unique_ptr<qtxsim::SimModel>()> board;
    std::function<void(TQtxDriver&)> prepare;  // before the first poll
    std::vector<Reading> readings;
    std::vector<RangeInputs> ranges;
    // The board's last input and the extension's first, with the letter
    // of the reply that carries the board's own inputs; none on a card.
    std::vector<RangeInputs> mixed = {};
    uint8_t mainReplyLetter = 0;
    uint8_t extensionReplyLetter = 0;  // the reply that carries the extension's inputs
};

std::ostream& operator<<(std::ostream& out, const Model& m) { return out << m.name; }

void OneExtensionInputByte(TQtxDriver& d) { ASSERT_EQ(kHwOk, d.ConfigExtIo(1, 0, false)); }
void NothingToPrepare(TQtxDriver&) {}

const Model kModels[] = {
    {"QTX80", true, Lettered<TQtx80>, [] { return std::make_unique<qtxsim::Qtx80Model>(); }, OneExtensionInputByte,
     LetteredReadings(true), BoardRanges<qtxsim::Qtx80Model>(), LetteredMixed(TQtx80::kModel.digitalInputs), 'i', 'l'},
    {"QTX80U", true, Lettered<TQtx80u>, [] { return std::make_unique<qtxsim::Qtx80uModel>(); }, OneExtensionInputByte,
     LetteredReadings(true), BoardRanges<qtxsim::Qtx80Model>(), LetteredMixed(TQtx80u::kModel.digitalInputs), 'i', 'l'},
    {"QTX80E", true, Lettered<TQtx80e>, [] { return std::make_unique<qtxsim::Qtx80eModel>(); }, OneExtensionInputByte,
     LetteredReadings(true), BoardRanges<qtxsim::Qtx80Model>(), LetteredMixed(TQtx80e::kModel.digitalInputs), 'i', 'l'},
    {"QTX60", true, Lettered<TQtx60>, [] { return std::make_unique<qtxsim::Qtx60Model>(); }, OneExtensionInputByte,
     LetteredReadings(false), BoardRanges<qtxsim::Qtx80Model>(), LetteredMixed(TQtx60::kDigitalInputs), 'i', 'l'},
    {"QTX50", false, Lettered<TQtx50>, [] { return std::make_unique<qtxsim::Qtx50Model>(); }, OneExtensionInputByte,
     Qtx50Readings(), BoardRanges<qtxsim::Qtx50Model>(), Qtx50Mixed(), 'T', '\\'},
    {"QTX21", true, Card<TQtx21>, [] { return std::make_unique<qtxsim::CardModel>(1); }, NothingToPrepare,
     CardReadings(1), CardRanges(1)},
    {"QTX22", true, Card<TQtx22>, [] { return std::make_unique<qtxsim::CardModel>(2); }, NothingToPrepare,
     CardReadings(2), CardRanges(2)},
    {"QTX23", true, Card<TQtx23>, [] { return std::make_unique<qtxsim::CardModel>(3); }, NothingToPrepare,
     CardReadings(3), CardRanges(3)},
};

// The driver without its link, with the board it polls.
class RecentReading : public ::testing::TestWithParam<Model> {
protected:
    RecentReading() {
        callbacks.interrupted = &ToldHeads::Told;
        callbacks.context = &told;
        testNowMs.store(1000);
    }

    // A new board and its driver, no head named silent yet.
    void Start() {
        told.heads.clear();
        board = GetParam().board();
        driver = GetParam().driver(&callbacks);
        GetParam().prepare(*driver);
    }

    // One poll cycle: every poll packet to the board, every reply back.
    void Poll() {
        for (int phase = 0; phase < kPhasesPerCycle; ++phase) {
            const uint8_t* packet = nullptr;
            for (int32_t length = driver->GetNextPacket(&packet); length > 0; length = driver->GetNextPacket(&packet))
                Deliver(Bytes(packet, packet + length));
        }
    }
    // One poll cycle whose replies the link holds back: the board samples
    // now, the host hears it when they are handed over.
    std::vector<Bytes> PollHoldingReplies() {
        std::vector<Bytes> held;
        for (int phase = 0; phase < kPhasesPerCycle; ++phase) {
            const uint8_t* packet = nullptr;
            for (int32_t length = driver->GetNextPacket(&packet); length > 0; length = driver->GetNextPacket(&packet))
                for (Bytes& reply : Answer(Bytes(packet, packet + length))) held.push_back(std::move(reply));
        }
        return held;
    }
    void HandOver(const std::vector<Bytes>& replies) {
        for (const Bytes& reply : replies) driver->OnLinkPacket(reply.data(), static_cast<int32_t>(reply.size()));
    }
    void Deliver(Bytes packet) { HandOver(Answer(std::move(packet))); }
    std::vector<Bytes> Answer(Bytes packet) {
        if (GetParam().checksum) {
            EXPECT_EQ(0, static_cast<uint8_t>(std::accumulate(packet.begin(), packet.end(), 0u)));
            packet.pop_back();
        }
        std::vector<Bytes> replies = board->OnPacket(packet);
        if (GetParam().checksum)
            for (Bytes& reply : replies)
                reply.push_back(static_cast<uint8_t>(-std::accumulate(reply.begin(), reply.end(), 0u)));
        return replies;
    }
    // The reading on another thread while the board is polled, as the
    // scheduler would, until it ends.
    TReading ReadWhilePolling(const Reading& reading, TSample sample) {
        auto result = std::async(std::launch::async, [&] { return reading.read(*driver, sample); });
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) Poll();
        return result.get();
    }
    void Age() { testNowMs.fetch_add(2 * static_cast<uint32_t>(driver->GetPollInterval())); }
    // A new board whose first sample (0) has aged.
    void StartAged(const Reading& reading) {
        Start();
        reading.sample(*board, 0);
        Poll();
        Age();
    }
    // The board samples `value`; the link holds that poll's replies for two
    // poll intervals, then hands them over.
    void HandOverLate(const Reading& reading, int value) {
        reading.sample(*board, value);
        const std::vector<Bytes> late = PollHoldingReplies();
        Age();
        HandOver(late);
    }

    static constexpr int kPhasesPerCycle = 5;
    // The wait for a board that no longer answers.
    static constexpr uint32_t kQuickWaitMs = 20;
    testsupport::ScopedSeam<TTickSource> clock{BoardClock(), &TestTick};
    ToldHeads told;
    TQtxDriverCallbacks callbacks;
    std::unique_ptr<TQtxDriver> driver;
    std::unique_ptr<qtxsim::SimModel> board;
};

TEST_P(RecentReading, IsYoungerThanTwoPollsAndFollowsTheStimulus) {
    for (const Reading& reading : GetParam().readings) {
        SCOPED_TRACE(reading.what);
        Start();
        reading.sample(*board, 1);
        Poll();
        // Control: a sample just reported is taken without a wait.
        EXPECT_EQ(TReading::Of(1), reading.read(*driver, TSample::Recent)) << "recent sample";
        // The board samples anew; the driver's sample ages: it waits for
        // the next report.
        reading.sample(*board, 0);
        Age();
        EXPECT_EQ(TReading::Of(0), ReadWhilePolling(reading, TSample::Recent)) << "aged sample, board answering";
        // A stimulus: a fresh reading takes no sample from before it, however recent.
        reading.sample(*board, 1);
        EXPECT_EQ(TReading::Of(1), ReadWhilePolling(reading, TSample::Fresh)) << "after the stimulus";
        // The board stops: its last sample ages and is not taken.
        reading.sample(*board, 0);
        Age();
        const testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kQuickWaitMs);
        EXPECT_EQ(TReading::Failed(kHwNoReply), reading.read(*driver, TSample::Recent)) << "aged sample, board frozen";
        EXPECT_EQ(std::vector<std::u16string>{driver->HeadName()}, told.heads) << "the silent head is named";
        EXPECT_EQ(TReading::Failed(kHwNoReply), reading.read(*driver, TSample::Recent)) << "after the loss";
        driver.reset();
    }
}

// Behind a late link a reply is as old as the poll it answers, not its
// arrival: one that comes two polls after the board sampled is no recent
// sample, and the reading waits for a later report (here none comes, so
// the wait runs out).
TEST_P(RecentReading, ALateReplyIsAsOldAsThePollItAnswers) {
    for (const Reading& reading : GetParam().readings) {
        SCOPED_TRACE(reading.what);
        StartAged(reading);
        const testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kQuickWaitMs);
        // Control: replies handed over as the board sends them are recent.
        reading.sample(*board, 1);
        Poll();
        EXPECT_EQ(TReading::Of(1), reading.read(*driver, TSample::Recent)) << "a reply in time";
        HandOverLate(reading, 0);
        EXPECT_EQ(TReading::Failed(kHwNoReply), reading.read(*driver, TSample::Recent))
            << "a late reply taken as recent";
        driver.reset();
    }
}

// A range's later bits take the sample its first bit took: behind a late
// link that sample is as old as its poll, and a later bit that waited for
// a report of its own would join samples the board took at different
// times into one word. Here no later report comes, so a bit that waited
// would time out. The QTX50 dates its replies by its own marks and is not
// among these models.
class RangeReading : public RecentReading {};

TEST_P(RangeReading, ALaterBitTakesTheFirstBitsSampleBehindALateLink) {
    for (const Reading& reading : GetParam().readings) {
        SCOPED_TRACE(reading.what);
        StartAged(reading);
        const testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kQuickWaitMs);
        HandOverLate(reading, 1);
        EXPECT_EQ(TReading::Of(1), reading.read(*driver, TSample::Along)) << "a later bit waited for another sample";
        // Control: a reading of its own takes no sample that old.
        EXPECT_EQ(TReading::Failed(kHwNoReply), reading.read(*driver, TSample::Recent)) << "a late reply as recent";
        driver.reset();
    }
}

// A range is one report even when the receive thread handles the board's
// next one between the range's bit reads: its later bit answers from the
// report its first bit took. The board samples inputs 2..1 as 01, and then
// as 10; a word that joined the two reports would read 00, a value no
// report carried.
class RangeWord : public RecentReading {
protected:
    // Inputs 2..1 as the engine reads them: the upper first with a sample
    // of its own, the lower along with it; `between` runs between the two.
    TReading ReadRange(const RangeInputs& range, const std::function<void()>& between) {
        const TReading upper = range.read(*driver, 1, TSample::Recent);
        between();
        const TReading lower = range.read(*driver, 0, TSample::Along);
        if (!upper.Ok()) return upper;
        if (!lower.Ok()) return lower;
        return TReading::Of(upper.value << 1 | lower.value);
    }
    TReading ReadAtHand(const RangeInputs& range) {
        const TReading upper = range.read(*driver, 1, TSample::AtHand);
        const TReading lower = range.read(*driver, 0, TSample::AtHand);
        if (!upper.Ok()) return upper;
        if (!lower.Ok()) return lower;
        return TReading::Of(upper.value << 1 | lower.value);
    }
    void NextReport(const RangeInputs& range) {
        range.sample(*board, kNextWord);
        Poll();
    }

    static constexpr int32_t kFirstWord = 0b01;
    static constexpr int32_t kNextWord = 0b10;
};

TEST_P(RangeWord, IsOneReportWhenTheNextComesBetweenItsBits) {
    for (const RangeInputs& range : GetParam().ranges) {
        SCOPED_TRACE(range.what);
        Start();
        range.sample(*board, kFirstWord);
        Poll();
        // Control: no report between the bit reads.
        EXPECT_EQ(TReading::Of(kFirstWord), ReadRange(range, [] {})) << "a range with no report between its bits";
        EXPECT_EQ(TReading::Of(kFirstWord), ReadRange(range, [&] { NextReport(range); }))
            << "a range's word joined the bits of two reports";
        // Control: the next range takes the newer report.
        EXPECT_EQ(TReading::Of(kNextWord), ReadRange(range, [] {})) << "a new range kept the range before's report";
        driver.reset();
    }
}

// The window reads the inputs at hand on its own thread while a range
// runs: its reading between the range's bits sees the newer report and
// leaves the range on the first one.
TEST_P(RangeWord, IsOneReportWhenTheWindowReadsBetweenItsBits) {
    for (const RangeInputs& range : GetParam().ranges) {
        SCOPED_TRACE(range.what);
        Start();
        range.sample(*board, kFirstWord);
        Poll();
        TReading shown;
        EXPECT_EQ(TReading::Of(kFirstWord), ReadRange(range,
                                                      [&] {
                                                          NextReport(range);
                                                          shown = ReadAtHand(range);
                                                      }))
            << "a reading at hand between a range's bits moved the range to the newer report";
        // Control: the window's reading is the newer report.
        EXPECT_EQ(TReading::Of(kNextWord), shown) << "the reading at hand missed the newer report";
        driver.reset();
    }
}

// A range from the board's last input into the extension's first takes
// each kind from a report of its own. Its first bit (the extension's)
// waits as the reading asks; its board bit must come from a report that
// reading would take too: one sampled after the call for a fresh reading,
// a recent one for a recent reading. Here the link loses the replies that
// carry the board's inputs while the extension's come on: the range must
// fail as the board's bit read alone does, not read the last report the
// board sent before the call, or one long aged.
class MixedRange : public RangeWord {
protected:
    // One poll cycle whose replies starting with `lost` the link loses.
    void PollLosing(uint8_t lost) {
        for (int phase = 0; phase < kPhasesPerCycle; ++phase) {
            const uint8_t* packet = nullptr;
            for (int32_t length = driver->GetNextPacket(&packet); length > 0; length = driver->GetNextPacket(&packet))
                for (const Bytes& reply : Answer(Bytes(packet, packet + length)))
                    if (reply.empty() || reply[0] != lost) HandOver({reply});
        }
    }
    TReading ReadPolling(const std::function<TReading()>& read, bool losingInputReplies) {
        return ReadPollingLosing(read, losingInputReplies ? GetParam().mainReplyLetter : 0);
    }
    // `lost` 0: every reply handed over.
    // The board polls only while the reading waits: a reading thread that a
    // loaded host keeps from running meets no flood of polls whose replies
    // are lost, which the driver would rightly take for a lost link.
    TReading ReadPollingLosing(const std::function<TReading()>& read, uint8_t lost) {
        std::atomic<long> reader{0};
        auto result = std::async(std::launch::async, [&] {
            reader.store(static_cast<long>(syscall(SYS_gettid)));
            return read();
        });
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            if (reader.load() == 0 || !Sleeping(reader.load())) {
                std::this_thread::yield();
                continue;
            }
            lost != 0 ? PollLosing(lost) : Poll();
        }
        return result.get();
    }
    // The engine's order: the upper bit (the extension's) with the
    // statement's sample, the board's along with it.
    TReading ReadRange(const RangeInputs& range, TSample sample) {
        const TReading upper = range.read(*driver, 1, sample);
        if (!upper.Ok()) return upper;
        const TReading lower = range.read(*driver, 0, TSample::Along);
        if (!lower.Ok()) return lower;
        return TReading::Of(upper.value << 1 | lower.value);
    }
    // The board reports both inputs low; then, the report aged or not,
    // samples both high.
    void Prepare(const RangeInputs& range, bool aged) {
        Start();
        range.sample(*board, kBothLow);
        Poll();
        if (aged) Age();
        range.sample(*board, kBothHigh);
    }

    static constexpr uint8_t kBothLow = 0b00;
    static constexpr uint8_t kBothHigh = 0b11;
};

struct MixedCase {
    const char* what;
    TSample sample;
    bool aged;  // the board's last report aged before the call
};

const MixedCase kMixedCases[] = {
    {"fresh reading, the board's last report sampled before the call", TSample::Fresh, false},
    {"recent reading, the board's last report aged", TSample::Recent, true},
};

TEST_P(MixedRange, TakesNoBoardReportItsReadingWouldNot) {
    for (const RangeInputs& range : GetParam().mixed) {
        for (const MixedCase& c : kMixedCases) {
            SCOPED_TRACE(c.what);
            Prepare(range, c.aged);
            // Control: every reply handed over, the range reads the board after the call.
            EXPECT_EQ(TReading::Of(kBothHigh), ReadPolling([&] { return ReadRange(range, c.sample); }, false))
                << "a range with every reply handed over";
            Prepare(range, c.aged);
            {
                // Control: the board's bit read alone finds no report it may take.
                const testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kQuickWaitMs);
                EXPECT_EQ(TReading::Failed(kHwNoReply),
                          ReadPolling([&] { return range.read(*driver, 0, c.sample); }, true))
                    << "the board's bit alone, its replies lost";
            }
            Prepare(range, c.aged);
            EXPECT_EQ(TReading::Failed(kHwNoReply), ReadPolling([&] { return ReadRange(range, c.sample); }, true))
                << "a range into the extension read the board's bit from a report its reading would not take";
            driver.reset();
        }
    }
}

// Either kind of report lost while the other keeps coming, for a range into
// the extension and one wholly in it: a range that reads the lost kind
// fails as that kind's bit read alone does; one that reads only the kind
// still coming reads as its first bit alone does (control; the QTX50's
// fresh extension reading rides on its input replies), and every range
// with both kinds answering reads the board after the call (control).
struct LostKind {
    const char* what;
    bool main;  // the board's own inputs' replies lost, else the extension's
};

const LostKind kLostKinds[] = {
    {"the board's input replies lost", true},
    {"the extension's replies lost", false},
};

TEST_P(MixedRange, ReadsNoReportOfTheKindTheLinkLoses) {
    std::vector<std::pair<RangeInputs, bool>> ranges;  // each range, and whether it reads the board's inputs
    for (const RangeInputs& range : GetParam().mixed) ranges.emplace_back(range, true);
    for (const RangeInputs& range : GetParam().ranges)
        if (std::string(range.what) == "extension inputs") ranges.emplace_back(range, false);
    for (const auto& [rangeOf, readsMain] : ranges) {
        const RangeInputs& range = rangeOf;  // a lambda may not take a structured binding
        for (const MixedCase& c : kMixedCases) {
            for (const LostKind& lost : kLostKinds) {
                SCOPED_TRACE(std::string(range.what) + ", " + c.what + ", " + lost.what);
                Prepare(range, c.aged);
                EXPECT_EQ(TReading::Of(kBothHigh), ReadPolling([&] { return ReadRange(range, c.sample); }, false))
                    << "a range with every reply handed over";
                Prepare(range, c.aged);
                const uint8_t letter = lost.main ? GetParam().mainReplyLetter : GetParam().extensionReplyLetter;
                const bool readsLost = !lost.main || readsMain;
                const testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kQuickWaitMs);
                // A range that reads only the kind still coming reads as its first bit alone does.
                TReading expected = TReading::Failed(kHwNoReply);
                if (!readsLost && ReadPollingLosing([&] { return range.read(*driver, 1, c.sample); }, letter).Ok()) {
                    expected = TReading::Of(kBothHigh);
                    Prepare(range, c.aged);
                }
                EXPECT_EQ(expected, ReadPollingLosing([&] { return ReadRange(range, c.sample); }, letter))
                    << "a range read a report its reading would not take, or none of the kind still coming";
                driver.reset();
            }
        }
    }
}

// The sample at hand (the GUI thread's) never waits: a recent sample is
// its value, an aged one no value at once. Nothing polls the board here, so
// a reading that waited would time out, and a timed-out wait names the
// head as silent: the sample at hand names none.
TEST_P(RecentReading, AtHandNeverWaits) {
    for (const Reading& reading : GetParam().readings) {
        SCOPED_TRACE(reading.what);
        Start();
        const testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kQuickWaitMs);
        EXPECT_EQ(TReading::Failed(kHwNoReply), reading.read(*driver, TSample::AtHand)) << "never reported";
        reading.sample(*board, 1);
        Poll();
        EXPECT_EQ(TReading::Of(1), reading.read(*driver, TSample::AtHand)) << "recent sample";
        Age();
        EXPECT_EQ(TReading::Failed(kHwNoReply), reading.read(*driver, TSample::AtHand)) << "aged sample";
        EXPECT_TRUE(told.heads.empty()) << "a reading at hand waited for the board";
        // Control: a reading that may wait does, and names the head.
        EXPECT_EQ(TReading::Failed(kHwNoReply), reading.read(*driver, TSample::Recent));
        EXPECT_EQ(std::vector<std::u16string>{driver->HeadName()}, told.heads);
        driver.reset();
    }
}

std::string ModelName(const ::testing::TestParamInfo<Model>& info) { return info.param.name; }

std::vector<Model> NumberedModels() {
    std::vector<Model> numbered;
    std::copy_if(std::begin(kModels), std::end(kModels), std::back_inserter(numbered),
                 [](const Model& m) { return std::string(m.name) != "QTX50"; });
    return numbered;
}

std::vector<Model> ModelsWithAnExtension() {
    std::vector<Model> models;
    std::copy_if(std::begin(kModels), std::end(kModels), std::back_inserter(models),
                 [](const Model& m) { return !m.mixed.empty(); });
    return models;
}

INSTANTIATE_TEST_SUITE_P(EveryModel, RecentReading, ::testing::ValuesIn(kModels), ModelName);
INSTANTIATE_TEST_SUITE_P(EveryModel, RangeWord, ::testing::ValuesIn(kModels), ModelName);
INSTANTIATE_TEST_SUITE_P(ModelsWithAnExtension, MixedRange, ::testing::ValuesIn(ModelsWithAnExtension()), ModelName);
INSTANTIATE_TEST_SUITE_P(NumberedModels, RangeReading, ::testing::ValuesIn(NumberedModels()), ModelName);

}  // namespace
}  // namespace calvex::test
