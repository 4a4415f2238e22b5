// A fresh reading is a sample the board took after everything sent before
// it, however late its replies reach the host. Each row puts one stimulus
// and one fresh reading to a model behind a link: replies at once, late in
// order, or held by a stalling board that then sends its backlog. On a
// wired-back unit the input follows the output the stimulus sets, so a
// sample from before the stimulus reads the old value; beside it the clean
// unit, whose input holds its value, must read it behind the same link.
// The driver runs without a link: the test plays its scheduler and its
// receive thread and moves the drivers' clock on, a poll interval a tick,
// so the link's lateness is counted in the board's time, not slept.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "ModelReadings.h"
#include "Qtx50Host.h"
#include "Qtx60Model.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "ScopedSeam.h"
#include "base/BoardClock.h"
#include "jigbox/JigboxCards.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

// The drivers' clock, which only the test moves on.
std::atomic<uint32_t> testNowMs{0};
uint32_t TestTick() { return testNowMs.load(); }

// The scheduler's side of the transmit queue, which the test plays.
struct QueueTaker : TQtxDriver {
    static int32_t Take(TQtxDriver& d, std::vector<uint8_t>& packet) { return (d.*&QueueTaker::DequeuePacket)(packet); }
};

struct Model {
    const char* name;
    bool checksum;  // the board's packets end in their own checksum byte
    std::function<std::unique_ptr<TQtxDriver>()> driver;
    std::function<std::unique_ptr<qtxsim::SimModel>()> board;
    std::function<void(TQtxDriver&)> prepare;  // before the first poll
    // The output the unit's inputs are wired back to.
    std::function<ThwError_t(TQtxDriver&, int value)> stimulus;
    std::vector<Reading> readings;
};

void NothingToPrepare(TQtxDriver&) {}
// The extension bus is in use only on the rows that read it.
bool ReadsExtension(const Reading& reading) { return std::string_view(reading.what) == "extension input"; }

template <class Driver>
std::unique_ptr<TQtxDriver> Lettered() {
    return std::make_unique<Driver>(nullptr, nullptr);
}
ThwError_t FirstGroup(TQtxDriver& d, int value) { return d.SetDigital(1, 1, 4, value, false); }

// A card numbers its objects from card * 100 + 1; its supply reports the
// unit's load while it is on.
template <class CardDriver>
std::unique_ptr<TQtxDriver> Card() {
    return std::make_unique<CardDriver>(nullptr, false, nullptr);
}
template <int kCard>
void CardSupplyOn(TQtxDriver& d) {
    ASSERT_EQ(kHwOk, d.SetSupply(kCard * 100 + 1, true, false));
}
template <int kCard>
ThwError_t CardFirstGroup(TQtxDriver& d, int value) {
    return d.SetDigital(kCard * 100 + 1, 1, 4, value, false);
}
template <int kCard>
std::vector<Reading> CardReadingsWithSupply() {
    std::vector<Reading> readings = CardReadings(kCard);
    readings.push_back({"supply current", [](qtxsim::SimModel& b, int v) { As<qtxsim::CardModel>(b).SetLoad(v); },
                        [](TQtxDriver& d, TSample sample) { return d.TestSupplyCurrent(kCard * 100 + 1, sample); }});
    return readings;
}
template <int kCard>
std::unique_ptr<qtxsim::SimModel> CardBoard() {
    return std::make_unique<qtxsim::CardModel>(kCard, qtxsim::CardModel::InfoMode::Never);
}

const Model kModels[] = {
    {"QTX80", true, Lettered<TQtx80>, [] { return std::make_unique<qtxsim::Qtx80Model>(); }, NothingToPrepare,
     FirstGroup, LetteredReadings(true)},
    {"QTX80U", true, Lettered<TQtx80u>, [] { return std::make_unique<qtxsim::Qtx80uModel>(); }, NothingToPrepare,
     FirstGroup, LetteredReadings(true)},
    {"QTX80E", true, Lettered<TQtx80e>, [] { return std::make_unique<qtxsim::Qtx80eModel>(); }, NothingToPrepare,
     FirstGroup, LetteredReadings(true)},
    {"QTX60", true, Lettered<TQtx60>, [] { return std::make_unique<qtxsim::Qtx60Model>(); }, NothingToPrepare,
     FirstGroup, LetteredReadings(false)},
    {"QTX50", false, Lettered<TQtx50>, [] { return std::make_unique<qtxsim::Qtx50Model>(); }, NothingToPrepare,
     FirstGroup, Qtx50Readings()},
    {"QTX21", true, Card<TQtx21>, CardBoard<1>, CardSupplyOn<1>, CardFirstGroup<1>, CardReadingsWithSupply<1>()},
    {"QTX22", true, Card<TQtx22>, CardBoard<2>, CardSupplyOn<2>, CardFirstGroup<2>, CardReadingsWithSupply<2>()},
    {"QTX23", true, Card<TQtx23>, CardBoard<3>, CardSupplyOn<3>, CardFirstGroup<3>, CardReadingsWithSupply<3>()},
};

// How the board's replies reach the host.
struct Link {
    const char* name;
    uint32_t lateMs;   // every reply this late, in order
    uint32_t stallMs;  // from the tick before the stimulus the board holds its replies this long
};

const Link kLinks[] = {
    {"AtOnce", 0, 0}, {"Late60ms", 60, 0}, {"Late150ms", 150, 0}, {"Stall50ms", 0, 50}, {"Stall500ms", 0, 500},
};

struct Row {
    const Model* model;
    size_t reading;
    const Link* link;
    bool wiredBack;  // else the clean unit, whose input holds its value
    const Reading& Read() const { return model->readings[reading]; }
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const Model& model : kModels)
        for (size_t reading = 0; reading < model.readings.size(); ++reading)
            for (const Link& link : kLinks)
                for (bool wiredBack : {true, false}) rows.push_back({&model, reading, &link, wiredBack});
    return rows;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name = std::string(info.param.model->name) + "_" + info.param.Read().what + "_" +
                       info.param.link->name + (info.param.wiredBack ? "_WiredBack" : "_Clean");
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

class FreshReading : public ::testing::TestWithParam<Row> {
protected:
    // What the input reads before the stimulus and after it; the clean
    // unit's reads `kAfter` all along.
    static constexpr int kBefore = 0;
    static constexpr int kAfter = 1;
    // Ticks before the stimulus: the board is known and replies are in
    // flight on a late link.
    static constexpr int kSettleTicks = 10;

    FreshReading() {
        testNowMs.store(1000);
        board = GetParam().model->board();
        driver = GetParam().model->driver();
    }
    ~FreshReading() override { driver.reset(); }

    const Model& ModelOf() const { return *GetParam().model; }
    const Link& LinkOf() const { return *GetParam().link; }
    uint32_t Interval() const { return static_cast<uint32_t>(driver->GetPollInterval()); }

    // One scheduler tick: the replies due reach the host, then the queued
    // commands and the tick's polls go to the board, each poll after what
    // was queued before it.
    void Tick() {
        testNowMs.fetch_add(Interval());
        DeliverDue();
        const uint8_t* packet = nullptr;
        for (int32_t length = driver->GetNextPacket(&packet); length > 0; length = driver->GetNextPacket(&packet)) {
            const Bytes poll(packet, packet + length);
            SendQueued();
            ToBoard(poll);
        }
        SendQueued();
    }
    void SendQueued() {
        Bytes packet;
        while (QueueTaker::Take(*driver, packet) > 0) ToBoard(packet);
    }
    void ToBoard(Bytes packet) {
        // The unit wired back takes the output with the first packet the
        // board gets after the stimulus.
        if (outputFollows) {
            outputFollows = false;
            GetParam().Read().sample(*board, kAfter);
        }
        if (ModelOf().checksum) {
            ASSERT_EQ(0, static_cast<uint8_t>(std::accumulate(packet.begin(), packet.end(), 0u)));
            packet.pop_back();
        }
        for (Bytes reply : board->OnPacket(packet)) {
            if (ModelOf().checksum)
                reply.push_back(static_cast<uint8_t>(-std::accumulate(reply.begin(), reply.end(), 0u)));
            inFlight.push_back({DueAt(testNowMs.load()), std::move(reply)});
        }
        DeliverDue();
    }
    uint32_t DueAt(uint32_t sent) const {
        if (sent >= stallFrom && sent < stallUntil) return stallUntil;
        return sent + LinkOf().lateMs;
    }
    // Each reply the host handles, the reading handles too before the next
    // comes: a reading takes microseconds beside a poll interval.
    void DeliverDue() {
        for (; !inFlight.empty() && inFlight.front().due <= testNowMs.load(); inFlight.pop_front()) {
            driver->OnLinkPacket(inFlight.front().bytes.data(), static_cast<int32_t>(inFlight.front().bytes.size()));
            AwaitReaderIdle();
        }
    }

    // The reading on another thread while the board is polled, as the
    // scheduler would, until it ends.
    TReading ReadWhilePolling() {
        result = std::async(std::launch::async, [this] {
            readerTid.store(static_cast<long>(syscall(SYS_gettid)));
            return GetParam().Read().read(*driver, TSample::Fresh);
        });
        AwaitReaderIdle();
        while (!ReaderDone()) Tick();
        return result.get();
    }
    bool ReaderDone() const {
        return !result.valid() || result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // Until the reading waits again or has ended.
    void AwaitReaderIdle() const {
        while (!ReaderDone() && (readerTid.load() == 0 || !Sleeping(readerTid.load()))) {}
    }

    struct InFlight {
        uint32_t due;
        Bytes bytes;
    };
    testsupport::ScopedSeam<TTickSource> clock{BoardClock(), &TestTick};
    std::unique_ptr<qtxsim::SimModel> board;
    std::unique_ptr<TQtxDriver> driver;
    std::deque<InFlight> inFlight;
    uint32_t stallFrom = 0;
    uint32_t stallUntil = 0;
    bool outputFollows = false;  // the stimulus waits for its packet
    std::future<TReading> result;
    std::atomic<long> readerTid{0};
};

TEST_P(FreshReading, TakesASampleFromAfterItsStimulus) {
    const Row& row = GetParam();
    ModelOf().prepare(*driver);
    if (ReadsExtension(row.Read())) ASSERT_EQ(kHwOk, driver->ConfigExtIo(1, 0, false));
    ASSERT_EQ(kHwOk, ModelOf().stimulus(*driver, 0));
    row.Read().sample(*board, row.wiredBack ? kBefore : kAfter);
    for (int tick = 0; tick < kSettleTicks; ++tick) Tick();
    if (LinkOf().stallMs > 0) {
        stallFrom = testNowMs.load() + Interval();
        stallUntil = stallFrom + LinkOf().stallMs;
    }
    Tick();
    outputFollows = row.wiredBack;
    ASSERT_EQ(kHwOk, ModelOf().stimulus(*driver, 15));
    const TReading reading = ReadWhilePolling();
    if (row.wiredBack)
        EXPECT_NE(TReading::Of(kBefore), reading) << "a fresh reading took a sample from before its stimulus";
    EXPECT_EQ(TReading::Of(kAfter), reading);
}

INSTANTIATE_TEST_SUITE_P(EveryModelReadingAndLink, FreshReading, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
}  // namespace calvex::test
