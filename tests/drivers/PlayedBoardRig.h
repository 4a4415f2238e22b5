// A driver on the board's side rig (BoardSide.h), with the drivers' clock
// the test moves on and every wait capped short, so that a wait's own
// time-out stands for a deadline a host stall passed; what the board's
// record tells of lost links is kept. The tests of the verdict's check and
// of host stalls derive their fixtures from it with their own rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "BoardSide.h"
#include "CardModel.h"
#include "ScopedSeam.h"
#include "ToldHeads.h"
#include "base/BoardClock.h"
#include "jigbox/QtxCard.h"
#include "qtx50/Qtx50.h"

namespace calvex::test {

// A model's driver on its rig, and its simulated board.
struct PlayedModel {
    bool checksum;  // the board's packets end in their own checksum byte
    std::function<std::pair<std::unique_ptr<TQtxDriver>, BoardSide*>(const TQtxDriverCallbacks*)> driver;
    std::function<std::unique_ptr<qtxsim::SimModel>()> board;
};

// A lettered board. The QTX50's packets carry no checksum byte of their own.
template <class Driver, class Sim>
PlayedModel LetteredPlayed() {
    return {!std::is_base_of_v<TQtx50, Driver>,
            [](const TQtxDriverCallbacks* c) { return MakeOnBoardSide<Driver>(c, nullptr); },
            [] { return std::make_unique<Sim>(); }};
}

// The first card of a Jigbox, which numbers its objects from 101.
inline PlayedModel Qtx21Played() {
    return {true,
            [](const TQtxDriverCallbacks* c) { return MakeOnBoardSide<TQtxCard>(kQtx21Shape, c, false, nullptr); },
            [] { return std::make_unique<qtxsim::CardModel>(1); }};
}

class PlayedBoardRig : public ::testing::Test {
protected:
    explicit PlayedBoardRig(uint32_t waitCapMs) : quickWaits{BoardWaitCapMs(), waitCapMs} {
        callbacks.interrupted = &ToldHeads::Told;
        callbacks.context = &told;
        boardSideNowMs.store(1000);
    }

    // A new driver of `model` on `made`, its board, polled once with the
    // replies handled at once; no head told yet. The rig hands each reply
    // over before the wait that asked goes on.
    void Start(const PlayedModel& model, std::unique_ptr<qtxsim::SimModel> made) {
        told.heads.clear();
        board = std::move(made);
        auto [driven, played] = model.driver(&callbacks);
        driver = std::move(driven);
        link = played;
        BoardSide::Options options;
        options.checksum = model.checksum;
        link->Attach(*driver, *board, options);
        link->Poll();
    }
    void Start(const PlayedModel& model) { Start(model, model.board()); }

    testsupport::ScopedSeam<TTickSource> clock{BoardClock(), &BoardSideTick};
    testsupport::ScopedSeam<uint32_t> quickWaits;
    ToldHeads told;
    TQtxDriverCallbacks callbacks;
    std::unique_ptr<qtxsim::SimModel> board;
    std::unique_ptr<TQtxDriver> driver;
    BoardSide* link = nullptr;
};

}  // namespace calvex::test
