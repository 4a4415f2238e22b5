// A QTX80 driver against the simulated QTX80 over a pseudo-terminal, with
// the packets on the simulator's wire and the host callbacks recorded; and
// the helpers the tests without a board share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Qtx80Model.h"
#include "Recorder.h"
#include "ScopedSeam.h"
#include "SimBoard.h"
#include "SimEntry.h"
#include "qtx80/Qtx80.h"

namespace calvex::test {

using qtxsim::Bytes;

// The longest a board wait lasts in a test whose board never answers it.
inline constexpr uint32_t kQuickWaitMs = 50;

// A payload with its checksum byte, as the link hands it to the driver.
inline Bytes WithChecksum(Bytes payload) { return qtxsim::FrameContent(payload, true); }

// One driver operation of a table of cases, giving its result.
using Op = std::function<int32_t(TQtx80&)>;

// Packets that reached the simulator, in order; a wait wakes as each comes.
class Wire {
public:
    void Add(const Bytes& packet) { packets_.Add(packet); }
    size_t Count() const { return packets_.Count(); }
    // The first packet from index `from` on that `match` accepts.
    std::optional<Bytes> WaitFor(size_t from, const std::function<bool(const Bytes&)>& match, int ms = 2000) const {
        std::optional<Bytes> found;
        packets_.WaitUntil(
            [&](const std::vector<Bytes>& packets) {
                for (size_t i = from; i < packets.size(); ++i)
                    if (match(packets[i])) return found = packets[i], true;
                return false;
            },
            ms);
        return found;
    }
    // True once `count` packets from index `from` on that `match` accepts
    // have come within `ms`.
    bool WaitForCount(size_t from, const std::function<bool(const Bytes&)>& match, size_t count, int ms = 2000) const {
        return packets_.WaitUntil(
            [&](const std::vector<Bytes>& packets) {
                const auto first = packets.begin() + static_cast<std::ptrdiff_t>(std::min(from, packets.size()));
                return static_cast<size_t>(std::count_if(first, packets.end(), match)) >= count;
            },
            ms);
    }
    std::vector<Bytes> Since(size_t from, const std::function<bool(const Bytes&)>& match) const {
        const std::vector<Bytes> packets = packets_.Items();
        std::vector<Bytes> out;
        for (size_t i = from; i < packets.size(); ++i)
            if (match(packets[i])) out.push_back(packets[i]);
        return out;
    }

private:
    mutable testsupport::Recorder<Bytes> packets_;
};

inline std::function<bool(const Bytes&)> Letter(uint8_t letter, int sub = -1) {
    return [=](const Bytes& p) { return p[0] == letter && (sub < 0 || (p.size() > 1 && p[1] == sub)); };
}

// The host callbacks the serial paths use, one item each.
struct SerialEvents {
    testsupport::Recorder<int> received;
    testsupport::Recorder<int> sent;
    std::atomic<bool> running{true};
    // What the host does on the driver's thread as it is told a packet went
    // out; set before the driver starts.
    std::function<void()> onSent;

    static SerialEvents& Of(void* c) { return *static_cast<SerialEvents*>(c); }
    static void Received(void* c) { Of(c).received.Add(1); }
    static void Sent(void* c) {
        if (Of(c).onSent) Of(c).onSent();
        Of(c).sent.Add(1);
    }
    static bool Running(void* c) { return Of(c).running.load(); }
};

// Two threads (the window's output control and the script) set one output
// at once. Each round: `reset`, then `first` and `second` at once (or one
// after the other: the control); `perRound` packets that `match` takes
// reach the board, and `agrees` compares the last with what the driver
// holds. The rounds whose last packet disagreed; -1 when packets never came.
struct OutputRace {
    std::function<void()> reset, first, second;
    std::function<bool(const Bytes&)> match;
    size_t perRound;
    std::function<bool(const Bytes& last)> agrees;
};

inline int RoundsDisagreeing(const Wire& wire, const OutputRace& race, bool atOnce) {
    constexpr int kRounds = 200;
    int disagreeing = 0;
    for (int round = 0; round < kRounds; ++round) {
        const size_t mark = wire.Count();
        race.reset();
        std::atomic<bool> go{false};
        std::thread other;
        if (atOnce)
            other = std::thread([&] {
                while (!go.load()) std::this_thread::yield();
                race.second();
            });
        go.store(true);
        race.first();
        if (atOnce)
            other.join();
        else
            race.second();
        if (!wire.WaitForCount(mark, race.match, race.perRound)) return -1;
        if (!race.agrees(wire.Since(mark, race.match).back())) ++disagreeing;
    }
    return disagreeing;
}

class Qtx80Board : public ::testing::Test {
protected:
    Qtx80Board() : model(new qtxsim::Qtx80Model), board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) { wire.Add(p.bytes); });
        callbacks.serialReceived = &SerialEvents::Received;
        callbacks.serialSent = &SerialEvents::Sent;
        callbacks.testRunning = &SerialEvents::Running;
        callbacks.context = &events;
    }
    void SetUp() override {
        const std::string path = board.OpenPty();
        ASSERT_FALSE(path.empty());
        entry = testsupport::PtyEntry(path, 1);
        driver = std::make_unique<TQtx80>(&callbacks, &entry);
        ASSERT_TRUE(driver->LinkOpen());
    }
    void TearDown() override {
        if (driver) driver->Abort(false);
        driver.reset();
    }

    Wire wire;                   // outlives the board's thread, which feeds it
    qtxsim::Qtx80Model* model;   // owned by the board
    qtxsim::SimBoard board;
    SerialEvents events;
    TQtxDriverCallbacks callbacks;
    TesterConfigEntry entry{};
    std::unique_ptr<TQtx80> driver;
};

}  // namespace calvex::test
