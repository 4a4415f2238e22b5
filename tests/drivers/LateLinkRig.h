// A board driver without its link behind a link the test plays, for the
// tests that put one stimulus and one fresh reading to a model: a unit
// wired back (its input follows the output the stimulus sets) or a clean
// unit (its input holds its value). The test plays the driver's scheduler,
// its receive thread and its clock, a poll interval a tick, so a link's
// lateness is counted in the board's time, not slept; each test says when
// a reply reaches the host and which replies the link loses.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ModelReadings.h"
#include "Qtx50Host.h"
#include "ScopedSeam.h"
#include "base/BoardClock.h"

namespace calvex::test {

// The drivers' clock, which only the test moves on.
inline std::atomic<uint32_t> lateLinkNowMs{0};
inline uint32_t LateLinkTick() { return lateLinkNowMs.load(); }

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

// The driver, its board and the replies on their way to the host; a test
// derives its fixture from it with its own rows.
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

    LateLinkRig(const WiredModel& model, const Reading& reading, bool wiredBack)
        : model_(model), reading_(reading), wiredBack_(wiredBack) {
        lateLinkNowMs.store(1000);
        board = model.board();
        driver = model.driver();
    }

    // When a reply the board sent at `sentMs` reaches the host.
    virtual uint32_t DueAt(uint32_t sentMs) const = 0;
    // Whether the link loses the board's replies to `packet`.
    virtual bool Loses(const Bytes& /*packet*/) { return false; }

    uint32_t NowMs() const { return lateLinkNowMs.load(); }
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
        for (int tick = 0; tick < kSettleTicks; ++tick) Tick();
    }

    // The stimulus: a wired-back unit's input follows it with the first
    // packet the board gets after it.
    ThwError_t Stimulate() {
        outputFollows = wiredBack_;
        return model_.stimulus(*driver, kOutput);
    }
    // The same output again: the unit sees nothing new.
    ThwError_t StimulateAgain() { return model_.stimulus(*driver, kOutput); }

    // One scheduler tick: the replies due reach the host, then the queued
    // commands and the tick's polls go to the board, each poll after what
    // was queued before it.
    void Tick() {
        lateLinkNowMs.fetch_add(Interval());
        DeliverDue();
        const uint8_t* packet = nullptr;
        for (int32_t length = driver->GetNextPacket(&packet); length > 0; length = driver->GetNextPacket(&packet)) {
            const Bytes poll(packet, packet + length);
            SendQueued();
            ToBoard(poll);
        }
        SendQueued();
    }

    // The fresh reading on another thread while the board is polled, as the
    // scheduler would, until it ends.
    TReading ReadWhilePolling() {
        result = std::async(std::launch::async, [this] {
            readerTid.store(static_cast<long>(syscall(SYS_gettid)));
            return reading_.read(*driver, TSample::Fresh);
        });
        AwaitReaderIdle();
        while (!ReaderDone()) Tick();
        return result.get();
    }

private:
    // The scheduler's side of the transmit queue, which the test plays.
    struct QueueTaker : TQtxDriver {
        static int32_t Take(TQtxDriver& d, Bytes& packet) { return (d.*&QueueTaker::DequeuePacket)(packet); }
    };
    struct InFlight {
        uint32_t due;
        Bytes bytes;
    };

    void SendQueued() {
        Bytes packet;
        while (QueueTaker::Take(*driver, packet) > 0) ToBoard(packet);
    }
    void ToBoard(Bytes packet) {
        if (outputFollows) {
            outputFollows = false;
            reading_.sample(*board, kAfter);
        }
        if (model_.checksum) {
            ASSERT_EQ(0, static_cast<uint8_t>(std::accumulate(packet.begin(), packet.end(), 0u)));
            packet.pop_back();
        }
        const bool lost = Loses(packet);
        for (Bytes reply : board->OnPacket(packet)) {
            if (model_.checksum)
                reply.push_back(static_cast<uint8_t>(-std::accumulate(reply.begin(), reply.end(), 0u)));
            if (!lost) inFlight.push_back({DueAt(NowMs()), std::move(reply)});
        }
        DeliverDue();
    }
    // Each reply the host handles, the reading handles too before the next
    // comes: a reading takes microseconds beside a poll interval.
    void DeliverDue() {
        for (; !inFlight.empty() && inFlight.front().due <= NowMs(); inFlight.pop_front()) {
            driver->OnLinkPacket(inFlight.front().bytes.data(), static_cast<int32_t>(inFlight.front().bytes.size()));
            AwaitReaderIdle();
        }
    }
    bool ReaderDone() const {
        return !result.valid() || result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // Until the reading waits again or has ended.
    void AwaitReaderIdle() const {
        AwaitAsleep(readerTid, [this] { return ReaderDone(); });
    }

    const WiredModel& model_;
    const Reading& reading_;
    const bool wiredBack_;
    testsupport::ScopedSeam<TTickSource> clock{BoardClock(), &LateLinkTick};

protected:
    std::unique_ptr<qtxsim::SimModel> board;
    std::unique_ptr<TQtxDriver> driver;

private:
    std::deque<InFlight> inFlight;
    bool outputFollows = false;  // the stimulus waits for its packet
    std::future<TReading> result;
    std::atomic<long> readerTid{0};
};

}  // namespace calvex::test
