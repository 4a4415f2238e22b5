// The QTX50 driver without a board, for tests that play the scheduler and
// the host: they say whether replies still wait for the host, and start a
// waiting operation only once it waits, so that what it marked is in place.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ThreadAsleep.h"
#include "qtx50/Qtx50.h"

namespace calvex::test {

using Bytes = std::vector<uint8_t>;

inline void Receive(TQtx50& d, const Bytes& reply) { d.OnLinkPacket(reply.data(), static_cast<int32_t>(reply.size())); }

// A QTX50 whose host may hold replies back: `drained` false while the test
// has replies the board sent that the host has not handled yet.
class HostedQtx50 : public TQtx50 {
public:
    HostedQtx50() : TQtx50(nullptr, nullptr) {}
    bool LinkDrained() override { return drained.load(); }
    std::atomic<bool> drained{true};
};

// The board's replies, a batch per scheduler tick, queued for a host that
// may handle them ticks late; the driver is told whether any still wait.
class ReplyQueue {
public:
    explicit ReplyQueue(HostedQtx50& d) : d_(d) {}
    // One scheduler tick: each packet handed out gets the replies `answer`
    // gives it. Returns the packets' letters, "-" for none.
    std::string Tick(const std::function<std::vector<Bytes>(const Bytes& packet)>& answer) {
        d_.drained =
            linkHolds_ || std::all_of(ticks_.begin(), ticks_.end(), [](const auto& tick) { return tick.empty(); });
        std::string letters;
        std::vector<Bytes> replies;
        const uint8_t* packet = nullptr;
        int32_t length = 0;
        while ((length = d_.GetNextPacket(&packet)) > 0) {
            letters += static_cast<char>(packet[0]);
            for (Bytes& reply : answer(Bytes(packet, packet + length))) replies.push_back(std::move(reply));
        }
        ticks_.push_back(std::move(replies));
        return letters.empty() ? "-" : letters;
    }
    // The host handles the replies of all ticks but the last `behind`.
    void HandleAllBut(size_t behind) {
        for (; ticks_.size() > behind; ticks_.pop_front())
            for (const Bytes& reply : ticks_.front()) Receive(d_, reply);
    }
    // The replies not handled yet are lost on the way.
    void Drop() { ticks_.clear(); }
    // The replies not handled yet are still on a late link, where the host
    // cannot see them: it finds its link drained.
    void LinkHolds(bool holds) { linkHolds_ = holds; }

private:
    HostedQtx50& d_;
    std::deque<std::vector<Bytes>> ticks_;
    bool linkHolds_ = false;
};

// Runs `operation` on a thread of its own and returns once that thread
// waits: whatever the operation marks before its wait is marked then. An
// operation that ends without waiting returns too, so that its result
// fails the test instead of hanging it.
template <class Operation>
auto StartWaiting(Operation operation) {
    auto tid = std::make_shared<std::atomic<long>>(0);
    auto result = std::async(std::launch::async, [tid, operation] {
        tid->store(static_cast<long>(syscall(SYS_gettid)));
        return operation();
    });
    const auto done = [&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    AwaitAsleep(*tid, done);
    return result;
}

}  // namespace calvex::test
