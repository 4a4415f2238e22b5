// A fresh reading is a sample the board took after everything sent before
// it, however late its replies reach the host. Each row puts one stimulus
// and one fresh reading to a model behind a link: replies at once, late in
// order, or held by a stalling board that then sends its backlog. On a
// wired-back unit the input follows the output the stimulus sets, so a
// sample from before the stimulus reads the old value; beside it the clean
// unit, whose input holds its value, must read it behind the same link.
// LateLinkRig plays the link and counts its lateness in the board's time.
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
    const WiredModel* model;
    size_t reading;
    const Link* link;
    bool wiredBack;  // else the clean unit, whose input holds its value
    const Reading& Read() const { return model->readings[reading]; }
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const WiredModel& model : kModels)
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

class FreshReading : public LateLinkRig, public ::testing::WithParamInterface<Row> {
protected:
    FreshReading() : LateLinkRig(*GetParam().model, GetParam().Read(), GetParam().wiredBack) {}

    // Every reply late by the link's lateness, or held until the stall ends.
    uint32_t DueAt(uint32_t sentMs) const override {
        if (sentMs >= stallFrom && sentMs < stallUntil) return stallUntil;
        return sentMs + GetParam().link->lateMs;
    }

    uint32_t stallFrom = 0;
    uint32_t stallUntil = 0;
};

TEST_P(FreshReading, TakesASampleFromAfterItsStimulus) {
    const Row& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(Settle());
    if (row.link->stallMs > 0) {
        stallFrom = NowMs() + Interval();
        stallUntil = stallFrom + row.link->stallMs;
    }
    Tick();
    ASSERT_EQ(kHwOk, Stimulate());
    const TReading reading = ReadWhilePolling();
    if (row.wiredBack) {
        EXPECT_NE(TReading::Of(kBefore), reading) << "a fresh reading took a sample from before its stimulus";
    }
    EXPECT_EQ(TReading::Of(kAfter), reading);
}

INSTANTIATE_TEST_SUITE_P(EveryModelReadingAndLink, FreshReading, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
}  // namespace calvex::test
