// Attacks on the fresh reading, beside their controls: a wired-back unit,
// whose input follows the output a stimulus sets, must never read the old
// value however its board's replies reach the host, and a clean unit,
// whose input holds its value, must read it behind the same link.
//  - A supply other than the first: the supplies share one report kind,
//    each supply its own poll and reply.
//  - A stimulus followed by many more packets before the reading: the
//    reply's sequence byte wraps at 256 packets.
// The driver runs without a link; the test plays its scheduler, its
// receive thread and its clock, a poll interval a tick, as the fresh
// reading table does, so a link's lateness is counted in board time.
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

std::atomic<uint32_t> attackNowMs{0};
uint32_t AttackTick() { return attackNowMs.load(); }

struct QueueTaker : TQtxDriver {
    static int32_t Take(TQtxDriver& d, std::vector<uint8_t>& packet) { return (d.*&QueueTaker::DequeuePacket)(packet); }
};

constexpr uint8_t kSupplyPollLetter = 'j';

struct Model {
    const char* name;
    std::function<std::unique_ptr<TQtxDriver>()> driver;
    std::function<std::unique_ptr<qtxsim::SimModel>()> board;
    std::function<void(TQtxDriver&)> prepare;
    std::function<ThwError_t(TQtxDriver&, int value)> stimulus;
    std::vector<Reading> readings;
};

void NothingToPrepare(TQtxDriver&) {}
bool ReadsExtension(const Reading& reading) { return std::string_view(reading.what) == "extension input"; }

template <class Driver>
std::unique_ptr<TQtxDriver> Lettered() {
    return std::make_unique<Driver>(nullptr, nullptr);
}
ThwError_t FirstGroup(TQtxDriver& d, int value) { return d.SetDigital(1, 1, 4, value, false); }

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
std::unique_ptr<qtxsim::SimModel> CardBoard() {
    return std::make_unique<qtxsim::CardModel>(kCard, qtxsim::CardModel::InfoMode::Never);
}

// The supply current of each supply of a lettered board.
std::vector<Reading> SupplyReadings(int supplies) {
    static const char* const kNames[] = {"supply 1 current", "supply 2 current", "supply 3 current"};
    std::vector<Reading> readings;
    for (int supply = 1; supply <= supplies; ++supply)
        readings.push_back(
            {kNames[supply - 1],
             [supply](qtxsim::SimModel& b, int v) { As<qtxsim::Qtx80Model>(b).SetSupply(supply, v, true, false); },
             [supply](TQtxDriver& d, TSample sample) { return d.TestSupplyCurrent(supply, sample); }});
    return readings;
}

std::vector<Model> SupplyModels() {
    return {
        {"QTX80", Lettered<TQtx80>, [] { return std::make_unique<qtxsim::Qtx80Model>(); }, NothingToPrepare, FirstGroup,
         SupplyReadings(3)},
        {"QTX80U", Lettered<TQtx80u>, [] { return std::make_unique<qtxsim::Qtx80uModel>(); }, NothingToPrepare,
         FirstGroup, SupplyReadings(3)},
        {"QTX80E", Lettered<TQtx80e>, [] { return std::make_unique<qtxsim::Qtx80eModel>(); }, NothingToPrepare,
         FirstGroup, SupplyReadings(3)},
        {"QTX60", Lettered<TQtx60>, [] { return std::make_unique<qtxsim::Qtx60Model>(); }, NothingToPrepare, FirstGroup,
         SupplyReadings(TQtx60::kSupplies)},
    };
}

std::vector<Model> NumberedModels() {
    return {
        {"QTX80", Lettered<TQtx80>, [] { return std::make_unique<qtxsim::Qtx80Model>(); }, NothingToPrepare, FirstGroup,
         LetteredReadings(true)},
        {"QTX80U", Lettered<TQtx80u>, [] { return std::make_unique<qtxsim::Qtx80uModel>(); }, NothingToPrepare,
         FirstGroup, LetteredReadings(true)},
        {"QTX80E", Lettered<TQtx80e>, [] { return std::make_unique<qtxsim::Qtx80eModel>(); }, NothingToPrepare,
         FirstGroup, LetteredReadings(true)},
        {"QTX60", Lettered<TQtx60>, [] { return std::make_unique<qtxsim::Qtx60Model>(); }, NothingToPrepare, FirstGroup,
         LetteredReadings(false)},
        {"QTX21", Card<TQtx21>, CardBoard<1>, CardSupplyOn<1>, CardFirstGroup<1>, CardReadings(1)},
        {"QTX22", Card<TQtx22>, CardBoard<2>, CardSupplyOn<2>, CardFirstGroup<2>, CardReadings(2)},
        {"QTX23", Card<TQtx23>, CardBoard<3>, CardSupplyOn<3>, CardFirstGroup<3>, CardReadings(3)},
    };
}

const std::vector<Model>& Models(bool supplies) {
    static const std::vector<Model> supplyModels = SupplyModels();
    static const std::vector<Model> numberedModels = NumberedModels();
    return supplies ? supplyModels : numberedModels;
}

struct Link {
    const char* name;
    uint32_t lateMs;  // every reply this late, in order
};
const Link kLinks[] = {{"AtOnce", 0}, {"Late30ms", 30}, {"Late60ms", 60}, {"Late150ms", 150}, {"Late400ms", 400}};

struct Row {
    bool supplies;  // else the numbered models' every reading
    size_t model;
    size_t reading;
    const Link* link;
    int fillers;        // packets the script queues after the stimulus, before the reading
    bool dropOwnReply;  // the reply to the reading's own supply poll after the stimulus is lost
    bool wiredBack;
    const Model& ModelOf() const { return Models(supplies)[model]; }
    const Reading& Read() const { return ModelOf().readings[reading]; }
};

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    const Row& row = info.param;
    std::string name = std::string(row.ModelOf().name) + "_" + row.Read().what + "_" + row.link->name + "_" +
                       std::to_string(row.fillers) + "Fillers" + (row.dropOwnReply ? "_OwnReplyDropped" : "") +
                       (row.wiredBack ? "_WiredBack" : "_Clean");
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

class FreshReadingAttack : public ::testing::TestWithParam<Row> {
protected:
    static constexpr int kBefore = 0;
    static constexpr int kAfter = 1;
    static constexpr int kSettleTicks = 10;

    FreshReadingAttack() {
        attackNowMs.store(1000);
        board = Board().board();
        driver = Board().driver();
    }
    ~FreshReadingAttack() override { driver.reset(); }
    static const Model& Board() { return GetParam().ModelOf(); }
    uint32_t Interval() const { return static_cast<uint32_t>(driver->GetPollInterval()); }

    void Tick() {
        attackNowMs.fetch_add(Interval());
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
        if (outputFollows) {
            outputFollows = false;
            GetParam().Read().sample(*board, kAfter);
        }
        ASSERT_EQ(0, static_cast<uint8_t>(std::accumulate(packet.begin(), packet.end(), 0u)));
        packet.pop_back();
        const bool lost = TakeDrop(packet);
        for (Bytes reply : board->OnPacket(packet)) {
            reply.push_back(static_cast<uint8_t>(-std::accumulate(reply.begin(), reply.end(), 0u)));
            if (!lost) inFlight.push_back({attackNowMs.load() + GetParam().link->lateMs, std::move(reply)});
        }
        DeliverDue();
    }
    // The first poll of the read supply after the stimulus loses its reply.
    bool TakeDrop(const Bytes& packet) {
        if (!dropArmed || packet.size() < 3 || packet[0] != kSupplyPollLetter) return false;
        if (packet[2] != static_cast<uint8_t>(GetParam().reading + 1)) return false;
        dropArmed = false;
        return true;
    }
    void DeliverDue() {
        for (; !inFlight.empty() && inFlight.front().due <= attackNowMs.load(); inFlight.pop_front()) {
            driver->OnLinkPacket(inFlight.front().bytes.data(), static_cast<int32_t>(inFlight.front().bytes.size()));
            AwaitReaderIdle();
        }
    }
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
    void AwaitReaderIdle() const {
        while (!ReaderDone() && (readerTid.load() == 0 || !Sleeping(readerTid.load()))) {}
    }

    struct InFlight {
        uint32_t due;
        Bytes bytes;
    };
    testsupport::ScopedSeam<TTickSource> clock{BoardClock(), &AttackTick};
    std::unique_ptr<qtxsim::SimModel> board;
    std::unique_ptr<TQtxDriver> driver;
    std::deque<InFlight> inFlight;
    bool outputFollows = false;
    bool dropArmed = false;
    std::future<TReading> result;
    std::atomic<long> readerTid{0};
};

TEST_P(FreshReadingAttack, NeverReadsTheValueFromBeforeItsStimulus) {
    const auto& row = GetParam();
    Board().prepare(*driver);
    if (ReadsExtension(row.Read())) {
        ASSERT_EQ(kHwOk, driver->ConfigExtIo(1, 0, false));
    }
    ASSERT_EQ(kHwOk, Board().stimulus(*driver, 0));
    row.Read().sample(*board, row.wiredBack ? kBefore : kAfter);
    for (int tick = 0; tick < kSettleTicks; ++tick) Tick();
    Tick();
    outputFollows = row.wiredBack;
    dropArmed = row.dropOwnReply;
    ASSERT_EQ(kHwOk, Board().stimulus(*driver, 15));
    // The same output again: the unit sees nothing new.
    for (int filler = 0; filler < row.fillers; ++filler) {
        ASSERT_EQ(kHwOk, Board().stimulus(*driver, 15));
    }
    const TReading reading = ReadWhilePolling();
    if (row.wiredBack) {
        EXPECT_NE(TReading::Of(kBefore), reading)
            << "FALSE PASS: a fresh reading took a sample from before its stimulus";
    }
    EXPECT_EQ(TReading::Of(kAfter), reading);
}

std::vector<Row> SupplyRows() {
    std::vector<Row> rows;
    const auto& models = Models(true);
    for (size_t m = 0; m < models.size(); ++m)
        for (size_t r = 0; r < models[m].readings.size(); ++r)
            for (const Link& link : kLinks)
                for (bool drop : {false, true})
                    for (bool wired : {true, false}) rows.push_back({true, m, r, &link, 0, drop, wired});
    return rows;
}

std::vector<Row> WrapRows() {
    std::vector<Row> rows;
    const auto& models = Models(false);
    for (size_t m = 0; m < models.size(); ++m)
        for (size_t r = 0; r < models[m].readings.size(); ++r)
            for (const Link& link : kLinks)
                for (int fillers : {0, 240, 248, 252, 254, 300})
                    for (bool wired : {true, false}) rows.push_back({false, m, r, &link, fillers, false, wired});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EachSupply, FreshReadingAttack, ::testing::ValuesIn(SupplyRows()), RowName);
INSTANTIATE_TEST_SUITE_P(ManyPacketsBetween, FreshReadingAttack, ::testing::ValuesIn(WrapRows()), RowName);

}  // namespace
}  // namespace calvex::test
