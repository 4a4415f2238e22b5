// A QTX80 driver against the simulated QTX80 over a pseudo-terminal, with
// the packets on the simulator's wire and the host callbacks recorded; and
// the helpers the tests without a board share.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Qtx80Model.h"
#include "ScopedSeam.h"
#include "SimBoard.h"
#include "platform/Text.h"
#include "qtx80/Qtx80.h"

namespace calvex::test {

using qtxsim::Bytes;

// The longest a board wait lasts in a test whose board never answers it.
inline constexpr uint32_t kQuickWaitMs = 50;

// A payload with its checksum byte, as the link hands it to the driver.
inline Bytes WithChecksum(Bytes payload) { return qtxsim::FrameContent(payload, true); }

// One driver operation of a table of cases, giving its result.
using Op = std::function<int32_t(TQtx80&)>;

// Packets that reached the simulator, waited for with a condition variable.
class Wire {
public:
    void Add(const Bytes& packet) {
        std::lock_guard<std::mutex> g(lock_);
        packets_.push_back(packet);
        changed_.notify_all();
    }
    size_t Count() const {
        std::lock_guard<std::mutex> g(lock_);
        return packets_.size();
    }
    // The first packet from index `from` on that `match` accepts.
    std::optional<Bytes> WaitFor(size_t from, const std::function<bool(const Bytes&)>& match, int ms = 2000) const {
        std::unique_lock<std::mutex> g(lock_);
        std::optional<Bytes> found;
        changed_.wait_for(g, std::chrono::milliseconds(ms), [&] {
            for (size_t i = from; i < packets_.size(); ++i)
                if (match(packets_[i])) return found = packets_[i], true;
            return false;
        });
        return found;
    }
    std::vector<Bytes> Since(size_t from, const std::function<bool(const Bytes&)>& match) const {
        std::lock_guard<std::mutex> g(lock_);
        std::vector<Bytes> out;
        for (size_t i = from; i < packets_.size(); ++i)
            if (match(packets_[i])) out.push_back(packets_[i]);
        return out;
    }

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<Bytes> packets_;
};

inline std::function<bool(const Bytes&)> Letter(uint8_t letter, int sub = -1) {
    return [=](const Bytes& p) { return p[0] == letter && (sub < 0 || (p.size() > 1 && p[1] == sub)); };
}

// Counts of the host callbacks the serial paths use.
struct SerialEvents {
    std::mutex lock;
    std::condition_variable changed;
    int received = 0;
    int sent = 0;
    std::atomic<bool> running{true};

    bool WaitFor(int& counter, int atLeast, int ms) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return counter >= atLeast; });
    }
    static SerialEvents& Of(void* c) { return *static_cast<SerialEvents*>(c); }
    static void Received(void* c) {
        std::lock_guard<std::mutex> g(Of(c).lock);
        ++Of(c).received;
        Of(c).changed.notify_all();
    }
    static void Sent(void* c) {
        std::lock_guard<std::mutex> g(Of(c).lock);
        ++Of(c).sent;
        Of(c).changed.notify_all();
    }
    static bool Running(void* c) { return Of(c).running.load(); }
};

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
        entry.connectionKind = ConnectionComPort;
        entry.boardType = 1;
        platform::CopyTerminated(entry.address, 100, platform::ToUtf16(path));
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
