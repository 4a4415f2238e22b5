// Attacks on the fresh reading, beside their controls: a wired-back unit,
// whose input follows the output a stimulus sets, must never read the old
// value however its board's replies reach the host, and a clean unit,
// whose input holds its value, must read it behind the same link.
//  - A supply other than the first: the supplies share one report kind,
//    each supply its own poll and reply.
//  - A stimulus followed by many more packets before the reading: the
//    reply's sequence byte wraps at 256 packets.
// LateLinkRig plays the link, as for the fresh reading table, so a link's
// lateness is counted in board time.
#include <gtest/gtest.h>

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

constexpr uint8_t kSupplyPollLetter = 'j';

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

std::vector<WiredModel> SupplyModels() {
    return {
        LetteredWired<TQtx80, qtxsim::Qtx80Model>("QTX80", SupplyReadings(3)),
        LetteredWired<TQtx80u, qtxsim::Qtx80uModel>("QTX80U", SupplyReadings(3)),
        LetteredWired<TQtx80e, qtxsim::Qtx80eModel>("QTX80E", SupplyReadings(3)),
        LetteredWired<TQtx60, qtxsim::Qtx60Model>("QTX60", SupplyReadings(TQtx60::kSupplies)),
    };
}

std::vector<WiredModel> NumberedModels() {
    return {
        LetteredWired<TQtx80, qtxsim::Qtx80Model>("QTX80", LetteredReadings(true)),
        LetteredWired<TQtx80u, qtxsim::Qtx80uModel>("QTX80U", LetteredReadings(true)),
        LetteredWired<TQtx80e, qtxsim::Qtx80eModel>("QTX80E", LetteredReadings(true)),
        LetteredWired<TQtx60, qtxsim::Qtx60Model>("QTX60", LetteredReadings(false)),
        CardWired<TQtx21, 1>("QTX21", CardReadings(1)),
        CardWired<TQtx22, 2>("QTX22", CardReadings(2)),
        CardWired<TQtx23, 3>("QTX23", CardReadings(3)),
    };
}

const std::vector<WiredModel>& Models(bool supplies) {
    static const std::vector<WiredModel> supplyModels = SupplyModels();
    static const std::vector<WiredModel> numberedModels = NumberedModels();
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
    const WiredModel& ModelOf() const { return Models(supplies)[model]; }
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

class FreshReadingAttack : public LateLinkRig, public ::testing::WithParamInterface<Row> {
protected:
    FreshReadingAttack() : LateLinkRig(GetParam().ModelOf(), GetParam().Read(), GetParam().wiredBack) {}

    uint32_t DueAt(uint32_t sentMs) const override { return sentMs + GetParam().link->lateMs; }
    // The first poll of the read supply after the stimulus loses its reply.
    bool Loses(const Bytes& packet) override {
        if (!dropArmed || packet.size() < 3 || packet[0] != kSupplyPollLetter) return false;
        if (packet[2] != static_cast<uint8_t>(GetParam().reading + 1)) return false;
        dropArmed = false;
        return true;
    }

    bool dropArmed = false;
};

TEST_P(FreshReadingAttack, NeverReadsTheValueFromBeforeItsStimulus) {
    const auto& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Settle());
    Tick();
    dropArmed = row.dropOwnReply;
    ASSERT_EQ(kHwOk, Stimulate());
    for (int filler = 0; filler < row.fillers; ++filler) {
        ASSERT_EQ(kHwOk, StimulateAgain());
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
