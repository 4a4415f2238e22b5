// A board driver without its link on the board's side rig (BoardSide.h),
// for the tests that put one stimulus and one fresh reading to a model: a
// unit wired back (its input follows the output the stimulus sets) or a
// clean unit (its input holds its value). The drivers' clock moves a poll
// interval a tick, so a link's lateness is counted in the board's time, not
// slept; each test says when a reply reaches the host and which replies the
// link loses.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "BoardSide.h"
#include "ModelReadings.h"
#include "ScopedSeam.h"
#include "base/BoardClock.h"
#include "qtx50/Qtx50.h"

namespace calvex::test {

// A model, its simulated board, and the output a wired-back unit's inputs
// follow.
struct WiredModel {
    const char* name;
    bool checksum;  // the board's packets end in their own checksum byte
    std::function<std::unique_ptr<TQtxDriver>()> driver;
    std::function<std::unique_ptr<qtxsim::SimModel>()> board;
    std::function<void(TQtxDriver&)> prepare;  // before the first poll
    std::function<ThwError_t(TQtxDriver&, int value)> stimulus;
    std::vector<Reading> readings;
};

// A lettered board: the stimulus sets its first digital group. The QTX50's
// packets carry no checksum byte of their own.
template <class Driver, class Sim>
WiredModel LetteredWired(const char* name, std::vector<Reading> readings) {
    return {name,
            !std::is_base_of_v<TQtx50, Driver>,
            [] { return std::make_unique<Driver>(nullptr, nullptr); },
            [] { return std::make_unique<Sim>(); },
            [](TQtxDriver&) {},
            [](TQtxDriver& d, int value) { return d.SetDigital(1, 1, 4, value, false); },
            std::move(readings)};
}

// A card numbers its objects from card * 100 + 1; its supply is on before
// the first poll.
template <class CardDriver, int kCard>
WiredModel CardWired(const char* name, std::vector<Reading> readings) {
    static constexpr int32_t kFirst = kCard * 100 + 1;
    return {name,
            true,
            [] { return std::make_unique<CardDriver>(nullptr, false, nullptr); },
            [] { return std::make_unique<qtxsim::CardModel>(kCard, qtxsim::CardModel::InfoMode::Never); },
            [](TQtxDriver& d) { ASSERT_EQ(kHwOk, d.SetSupply(kFirst, true, false)); },
            [](TQtxDriver& d, int value) { return d.SetDigital(kFirst, 1, 4, value, false); },
            std::move(readings)};
}

// The driver, its board and the rig between them; a test derives its
// fixture from it with its own rows.
class LateLinkRig : public ::testing::Test {
protected:
    // What the input reads before the stimulus and after it; the clean
    // unit's reads `kAfter` all along.
    static constexpr int kBefore = 0;
    static constexpr int kAfter = 1;
    // The output the stimulus sets.
    static constexpr int kOutput = 15;
    // Ticks before the stimulus: the board is known and replies are in
    // flight on a late link.
    static constexpr int kSettleTicks = 10;

    // `options`: the rig's receive thread; the checksum is the model's.
    LateLinkRig(const WiredModel& model, const Reading& reading, bool wiredBack, BoardSide::Options options)
        : model_(model), reading_(reading), wiredBack_(wiredBack) {
        boardSideNowMs.store(1000);
        board = model.board();
        driver = model.driver();
        side.beforeBoard = [this] {
            if (outputFollows.exchange(false)) reading_.sample(*board, kAfter);
        };
        side.dueAt = [this](uint32_t sentMs) { return DueAt(sentMs); };
        side.loses = [this](const Bytes& packet) { return Loses(packet); };
        options.checksum = model.checksum;
        side.Attach(*driver, *board, options);
    }
    ~LateLinkRig() override { side.Detach(); }

    // When a reply the board sent at `sentMs` reaches the host.
    virtual uint32_t DueAt(uint32_t sentMs) const = 0;
    // Whether the link loses the board's replies to `packet`.
    virtual bool Loses(const Bytes& /*packet*/) { return false; }

    static uint32_t NowMs() { return BoardSide::NowMs(); }
    uint32_t Interval() const { return static_cast<uint32_t>(driver->GetPollInterval()); }

    // The unit's output set before the stimulus and its input sampled, then
    // the board polled until it is known.
    void Settle() {
        model_.prepare(*driver);
        if (std::string_view(reading_.what) == "extension input") {
            ASSERT_EQ(kHwOk, driver->ConfigExtIo(1, 0, false));
        }
        ASSERT_EQ(kHwOk, model_.stimulus(*driver, 0));
        reading_.sample(*board, wiredBack_ ? kBefore : kAfter);
        for (int tick = 0; tick < kSettleTicks; ++tick) side.Tick();
    }

    // The stimulus: a wired-back unit's input follows it with the first
    // packet the board gets after it.
    ThwError_t Stimulate() {
        outputFollows = wiredBack_;
        return model_.stimulus(*driver, kOutput);
    }
    // The same output again: the unit sees nothing new.
    ThwError_t StimulateAgain() { return model_.stimulus(*driver, kOutput); }

    // The fresh reading on another thread while the board is polled, as the
    // scheduler would, until it ends.
    TReading ReadWhilePolling() {
        const std::shared_future<TReading> result =
            side.StartWaiter<TReading>([this] { return reading_.read(*driver, TSample::Fresh); });
        while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) side.Tick();
        side.EndWaiter();
        return result.get();
    }

private:
    const WiredModel& model_;
    const Reading& reading_;
    const bool wiredBack_;
    testsupport::ScopedSeam<TTickSource> clock{BoardClock(), &BoardSideTick};

protected:
    std::unique_ptr<qtxsim::SimModel> board;
    std::unique_ptr<TQtxDriver> driver;
    BoardSide side;

private:
    std::atomic<bool> outputFollows{false};  // the stimulus waits for its packet
};

}  // namespace calvex::test
