// A fresh reading is a sample the board took after everything sent before
// it, however late its replies reach the host. Each row puts one stimulus
// and one fresh reading to a model behind a link: replies at once, late in
// order, or held by a stalling board that then sends its backlog. On a
// wired-back unit the input follows the output the stimulus sets, so a
// sample from before the stimulus reads the old value; beside it the clean
// unit, whose input holds its value, must read it behind the same link.
// Further rows read each supply of a lettered board (the supplies share one
// report kind, each supply its own poll and reply), with the reply to the
// read supply's own poll lost or not, and queue many packets between the
// stimulus and its reading (the reply's sequence byte wraps at 256 packets).
// LateLinkRig plays the link and counts its lateness in the board's time;
// its receive thread hands each reply over once the reading waits again,
// or, on the slow receive link, on its own, a few milliseconds a reply.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "LateLinkRig.h"
#include "Qtx60Model.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "jigbox/JigboxCards.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

// A card's supply reports the unit's load while it is on.
template <int kCard>
std::vector<Reading> CardReadingsWithSupply() {
    std::vector<Reading> readings = CardReadings(kCard);
    readings.push_back({"supply current", [](qtxsim::SimModel& b, int v) { As<qtxsim::CardModel>(b).SetLoad(v); },
                        [](TQtxDriver& d, TSample sample) { return d.TestSupplyCurrent(kCard * 100 + 1, sample); }});
    return readings;
}

const WiredModel kModels[] = {
    LetteredWired<TQtx80, qtxsim::Qtx80Model>("QTX80", LetteredReadings(true)),
    LetteredWired<TQtx80u, qtxsim::Qtx80uModel>("QTX80U", LetteredReadings(true)),
    LetteredWired<TQtx80e, qtxsim::Qtx80eModel>("QTX80E", LetteredReadings(true)),
    LetteredWired<TQtx60, qtxsim::Qtx60Model>("QTX60", LetteredReadings(false)),
    LetteredWired<TQtx50, qtxsim::Qtx50Model>("QTX50", Qtx50Readings()),
    CardWired<TQtx21, 1>("QTX21", CardReadingsWithSupply<1>()),
    CardWired<TQtx22, 2>("QTX22", CardReadingsWithSupply<2>()),
    CardWired<TQtx23, 3>("QTX23", CardReadingsWithSupply<3>()),
};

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

const WiredModel kSupplyModels[] = {
    LetteredWired<TQtx80, qtxsim::Qtx80Model>("QTX80", SupplyReadings(3)),
    LetteredWired<TQtx80u, qtxsim::Qtx80uModel>("QTX80U", SupplyReadings(3)),
    LetteredWired<TQtx80e, qtxsim::Qtx80eModel>("QTX80E", SupplyReadings(3)),
    LetteredWired<TQtx60, qtxsim::Qtx60Model>("QTX60", SupplyReadings(TQtx60::kSupplies)),
};

// The models whose replies carry a sequence byte, each with its every reading.
const WiredModel kNumberedModels[] = {
    LetteredWired<TQtx80, qtxsim::Qtx80Model>("QTX80", LetteredReadings(true)),
    LetteredWired<TQtx80u, qtxsim::Qtx80uModel>("QTX80U", LetteredReadings(true)),
    LetteredWired<TQtx80e, qtxsim::Qtx80eModel>("QTX80E", LetteredReadings(true)),
    LetteredWired<TQtx60, qtxsim::Qtx60Model>("QTX60", LetteredReadings(false)),
    CardWired<TQtx21, 1>("QTX21", CardReadings(1)),
    CardWired<TQtx22, 2>("QTX22", CardReadings(2)),
    CardWired<TQtx23, 3>("QTX23", CardReadings(3)),
};

// How the board's replies reach the host.
struct Link {
    const char* name;
    uint32_t lateMs;   // every reply this late, in order
    uint32_t stallMs;  // from the tick before the stimulus the board holds its replies this long
    // The host's receive thread takes this long for each reply, the reading
    // not waiting for it: 0, the reading sees each reply before the next.
    uint32_t receiveMs = 0;
};

const Link kLinks[] = {
    {"AtOnce", 0, 0},     {"Late60ms", 60, 0},    {"Late150ms", 150, 0},
    {"Stall50ms", 0, 50}, {"Stall500ms", 0, 500}, {"SlowReceive", 0, 0, 2},
};

const Link kInOrderLinks[] = {
    {"AtOnce", 0, 0}, {"Late30ms", 30, 0}, {"Late60ms", 60, 0}, {"Late150ms", 150, 0}, {"Late400ms", 400, 0},
};

// The poll of one supply's report: the letter, then the supply's number in its third byte.
constexpr uint8_t kSupplyPollLetter = 'j';

struct Row {
    const WiredModel* model;
    size_t reading;
    const Link* link;
    bool wiredBack;             // else the clean unit, whose input holds its value
    int fillers = 0;            // packets the script queues after the stimulus, before the reading
    bool dropOwnReply = false;  // the reply to the reading's own supply poll after the stimulus is lost
    const Reading& Read() const { return model->readings[reading]; }
};

template <size_t kModelCount, size_t kLinkCount, class Add>
void ForEachReadingAndLink(const WiredModel (&models)[kModelCount], const Link (&links)[kLinkCount], Add add) {
    for (const WiredModel& model : models)
        for (size_t reading = 0; reading < model.readings.size(); ++reading)
            for (const Link& link : links) add(model, reading, link);
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    ForEachReadingAndLink(kModels, kLinks, [&](const WiredModel& model, size_t reading, const Link& link) {
        for (bool wiredBack : {true, false}) rows.push_back({&model, reading, &link, wiredBack});
    });
    return rows;
}

std::vector<Row> SupplyRows() {
    std::vector<Row> rows;
    ForEachReadingAndLink(kSupplyModels, kInOrderLinks, [&](const WiredModel& model, size_t reading, const Link& link) {
        for (bool drop : {false, true})
            for (bool wiredBack : {true, false}) rows.push_back({&model, reading, &link, wiredBack, 0, drop});
    });
    return rows;
}

std::vector<Row> WrapRows() {
    std::vector<Row> rows;
    ForEachReadingAndLink(kNumberedModels, kInOrderLinks,
                          [&](const WiredModel& model, size_t reading, const Link& link) {
                              for (int fillers : {0, 240, 248, 252, 254, 300})
                                  for (bool wiredBack : {true, false})
                                      rows.push_back({&model, reading, &link, wiredBack, fillers});
                          });
    return rows;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    const Row& row = info.param;
    std::string name = std::string(row.model->name) + "_" + row.Read().what + "_" + row.link->name +
                       (row.fillers > 0 ? "_" + std::to_string(row.fillers) + "Fillers" : "") +
                       (row.dropOwnReply ? "_OwnReplyDropped" : "") + (row.wiredBack ? "_WiredBack" : "_Clean");
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

class FreshReading : public LateLinkRig, public ::testing::WithParamInterface<Row> {
protected:
    FreshReading() : LateLinkRig(*GetParam().model, GetParam().Read(), GetParam().wiredBack, Receiving()) {}

    static BoardSide::Options Receiving() {
        BoardSide::Options options;
        options.lockstep = GetParam().link->receiveMs == 0;
        options.receiveLag = std::chrono::milliseconds(GetParam().link->receiveMs);
        return options;
    }

    // Every reply late by the link's lateness, or held until the stall ends.
    uint32_t DueAt(uint32_t sentMs) const override {
        if (sentMs >= stallFrom && sentMs < stallUntil) return stallUntil;
        return sentMs + GetParam().link->lateMs;
    }

    // The first poll of the read supply after the stimulus loses its reply.
    bool Loses(const Bytes& packet) override {
        if (!dropArmed || packet.size() < 3 || packet[0] != kSupplyPollLetter) return false;
        if (packet[2] != static_cast<uint8_t>(GetParam().reading + 1)) return false;
        dropArmed = false;
        return true;
    }

    uint32_t stallFrom = 0;
    uint32_t stallUntil = 0;
    bool dropArmed = false;
};

TEST_P(FreshReading, TakesASampleFromAfterItsStimulus) {
    const Row& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Settle());
    if (row.link->stallMs > 0) {
        stallFrom = NowMs() + Interval();
        stallUntil = stallFrom + row.link->stallMs;
    }
    side.Tick();
    dropArmed = row.dropOwnReply;
    ASSERT_EQ(kHwOk, Stimulate());
    for (int filler = 0; filler < row.fillers; ++filler) {
        ASSERT_EQ(kHwOk, StimulateAgain());
    }
    const TReading reading = ReadWhilePolling();
    if (row.wiredBack) {
        EXPECT_NE(TReading::Of(kBefore), reading) << "a fresh reading took a sample from before its stimulus";
    }
    EXPECT_EQ(TReading::Of(kAfter), reading);
}

INSTANTIATE_TEST_SUITE_P(EveryModelReadingAndLink, FreshReading, ::testing::ValuesIn(Rows()), RowName);
INSTANTIATE_TEST_SUITE_P(EachSupply, FreshReading, ::testing::ValuesIn(SupplyRows()), RowName);
INSTANTIATE_TEST_SUITE_P(ManyPacketsBetween, FreshReading, ::testing::ValuesIn(WrapRows()), RowName);

}  // namespace
}  // namespace calvex::test
