// The board's side of a driver without its link, for the driver tests. The
// rig sends the driver's packets to a simulated board in the order the
// product's scheduler sends them (a command framed before a poll ahead of
// it, one framed after it behind it), and the board's replies reach the
// driver on the rig's own receive thread: each once the drivers' clock,
// which only the test moves on, reaches the time the link delivers it, and
// after a real-time lag of the receive thread's own. The link may hold the
// replies where the host cannot see them, lose them or carry them twice; a
// stalled host leaves them waiting until a wait asks whether the link holds
// any. Lockstep, an explicit option, makes the interleave deterministic:
// the sender goes on only once the replies due are handed over, each after
// the waiting thread the test named sleeps again. Without it the receive
// thread runs on its own and may be slower than the waiter.
#pragma once

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "SimModel.h"
#include "ThreadAsleep.h"
#include "base/QtxDriver.h"

namespace calvex::test {

using qtxsim::Bytes;

// The drivers' clock, which only the tests and the rig move on.
inline std::atomic<uint32_t> boardSideNowMs{0};
inline uint32_t BoardSideTick() { return boardSideNowMs.load(); }

class BoardSide {
public:
    struct Options {
        bool checksum = true;  // the board's packets end in their own checksum byte
        bool lockstep = true;  // a waiter sees each reply before the next comes
        // Real time the receive thread takes for each reply.
        std::chrono::milliseconds receiveLag{0};
        // The drivers' clock moves on this much as each reply is handed over.
        uint32_t clockPerReplyMs = 0;
        bool duplicating = false;  // the link carries every reply twice
    };

    // Each packet, before the board takes it.
    std::function<void()> beforeBoard;
    // Whether the link loses the board's replies to `packet`.
    std::function<bool(const Bytes& packet)> loses;
    // When a reply the board sent at `sentMs` reaches the host; at once
    // when unset.
    std::function<uint32_t(uint32_t sentMs)> dueAt;
    // Each reply the link carries.
    std::function<void(const Bytes& reply)> carried;
    // The link may keep the board's replies to `packet` back or put
    // replies kept earlier ahead of them (unframed).
    std::function<void(const Bytes& packet, std::vector<Bytes>& replies)> reorders;
    // After each reply the driver handled, on the receive thread.
    std::function<void()> handedOver;

    BoardSide() = default;
    BoardSide(const BoardSide&) = delete;
    BoardSide& operator=(const BoardSide&) = delete;
    ~BoardSide() { Detach(); }

    void Attach(TQtxDriver& driver, qtxsim::SimModel& board, Options options) {
        Detach();
        driver_ = &driver;
        board_ = &board;
        options_ = options;
        stopping_ = false;
        receiver_ = std::thread([this] { Receive(); });
    }
    // The receive thread ends; a reply still on the link is never handed over.
    void Detach() {
        if (!receiver_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        receiver_.join();
    }

    static uint32_t NowMs() { return boardSideNowMs.load(); }
    void Advance(uint32_t ms) {
        boardSideNowMs.fetch_add(ms);
        Wake();
    }

    // One poll interval on the drivers' clock: the replies due by then
    // reach the host, then the scheduler's tick.
    void Tick() {
        Advance(static_cast<uint32_t>(driver_->GetPollInterval()));
        AwaitHandedOver();
        const Scheduling scheduling(*this);
        SchedulerPass();
    }
    // A scheduler round without the clock moving: what is queued, then
    // `passes` poll cycles.
    void Exchange(int passes = kPassesPerExchange) {
        const Scheduling scheduling(*this);
        SendQueued();
        for (int pass = 0; pass < passes; ++pass) SchedulerPass();
    }
    // A round the host handles at once, stalled or not.
    void Poll() {
        Exchange();
        std::unique_lock<std::mutex> lock(mutex_);
        ReleaseWaiting();
        changed_.wait(lock, [this] { return Settled(); });
    }
    // The packets the driver framed so far.
    static uint32_t Framed(const TQtxDriver& d) { return SchedulerSide::Framed(d); }
    // The commands queued, in their order, as the queue's event brings the
    // scheduler to them.
    void SendQueued() {
        Bytes packet;
        while (SchedulerSide::Take(*driver_, packet) > 0) ToBoard(packet);
    }

    // The link holds the board's replies where the host cannot see them.
    void Hold() {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = true;
    }
    // The link hands what it held over; returns once the host handled it.
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            holding_ = false;
            for (Bytes& reply : held_) onLink_.push_back({NowMs(), std::move(reply)});
            held_.clear();
        }
        Wake();
        AwaitHandedOver();
    }
    // `replies` reach the host now, behind what is due; returns once the
    // host handled them.
    void Deliver(const std::vector<Bytes>& replies) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const Bytes& reply : replies) onLink_.push_back({NowMs(), reply});
        }
        Wake();
        AwaitHandedOver();
    }

    // The board stops answering (or answers again).
    void SetSilent(bool silent) {
        std::lock_guard<std::mutex> lock(mutex_);
        silent_ = silent;
    }
    // The board stays silent until the link has told a stalled host it
    // holds nothing, and answers from the next ask on: it resumed after the
    // wait that asked had nothing more to take.
    void SetSilentUntilDrained() {
        std::lock_guard<std::mutex> lock(mutex_);
        silent_ = true;
        resumesOnceDrained_ = true;
    }
    // The host stalls: the board's replies wait on the link until a wait
    // asks whether it holds any.
    void SetStalled(bool stalled) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stalled_ = stalled;
            released_ = 0;
        }
        Wake();
    }

    // The driver asks whether replies that reached the host wait to be
    // handled. A stalled host's receive thread, resuming, hands over what
    // the board sent meanwhile: the ask is a scheduler round and the
    // hand-over of what it brought.
    bool Drained() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!stalled_ || scheduling_) return !Deliverable(true) && !handing_;
        if (released_ > 0 || handing_) return false;
        lock.unlock();
        Exchange();
        lock.lock();
        if (!ReleaseWaiting()) {
            if (resumesOnceDrained_) silent_ = resumesOnceDrained_ = false;
            return true;
        }
        if (options_.lockstep) changed_.wait(lock, [this] { return Settled(); });
        return false;
    }

    // `operation` on a thread of its own, returned once that thread waits;
    // until EndWaiter, lockstep hands each reply over once it waits again.
    template <class Result>
    std::shared_future<Result> StartWaiter(std::function<Result()> operation) {
        auto tid = std::make_shared<std::atomic<long>>(0);
        std::shared_future<Result> result = std::async(std::launch::async, [tid, operation] {
                                                tid->store(static_cast<long>(syscall(SYS_gettid)));
                                                return operation();
                                            }).share();
        Waiter waiter{tid, [result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }};
        AwaitAsleep(*waiter.tid, waiter.done);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiter_ = waiter;
        }
        return result;
    }
    // No thread waits any more: the future StartWaiter gave is about to be
    // read.
    void EndWaiter() {
        std::lock_guard<std::mutex> lock(mutex_);
        waiter_ = {};
    }

    // Until every reply due reached the host and was handled.
    void AwaitHandedOver() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return Settled(); });
    }

private:
    static constexpr int kPassesPerExchange = 10;

    // The scheduler's side of the driver's transmit queue.
    struct SchedulerSide : TQtxDriver {
        static int32_t Take(TQtxDriver& d, Bytes& packet) { return (d.*&SchedulerSide::DequeuePacket)(packet); }
        static int32_t TakeFramedBefore(TQtxDriver& d, uint32_t place, Bytes& packet) {
            return (d.*&SchedulerSide::DequeueFramedBefore)(place, packet);
        }
        static uint32_t Place(const TQtxDriver& d) { return (d.*&SchedulerSide::HandedOutPlace)(); }
        static void Written(TQtxDriver& d) { (d.*&SchedulerSide::HandedOutWritten)(true); }
        static uint32_t Framed(const TQtxDriver& d) { return (d.*&SchedulerSide::FramedCount)(); }
    };
    // The scheduler's round going on: the driver's asks from within it
    // (a model's poll looks whether the link drained) are not a wait's.
    class Scheduling {
    public:
        explicit Scheduling(BoardSide& side) : side_(side) {
            std::lock_guard<std::mutex> lock(side_.mutex_);
            outer_ = std::exchange(side_.scheduling_, true);
        }
        ~Scheduling() {
            std::lock_guard<std::mutex> lock(side_.mutex_);
            side_.scheduling_ = outer_;
        }
        Scheduling(const Scheduling&) = delete;
        Scheduling& operator=(const Scheduling&) = delete;

    private:
        BoardSide& side_;
        bool outer_ = false;
    };
    struct OnLink {
        uint32_t due;
        Bytes bytes;
    };
    struct Waiter {
        std::shared_ptr<std::atomic<long>> tid;
        std::function<bool()> done;
    };

    // The tick's polls, each behind what was framed before it, then what
    // was framed after the last.
    void SchedulerPass() {
        const uint8_t* packet = nullptr;
        for (int32_t length = driver_->GetNextPacket(&packet); length > 0; length = driver_->GetNextPacket(&packet)) {
            const Bytes poll(packet, packet + length);
            Bytes queued;
            while (SchedulerSide::TakeFramedBefore(*driver_, SchedulerSide::Place(*driver_), queued) > 0)
                ToBoard(queued);
            ToBoard(poll);
            SchedulerSide::Written(*driver_);
        }
        SendQueued();
    }

    void ToBoard(Bytes packet) {
        if (beforeBoard) beforeBoard();
        if (options_.checksum) {
            EXPECT_EQ(0, static_cast<uint8_t>(std::accumulate(packet.begin(), packet.end(), 0u)));
            packet.pop_back();
        }
        const bool lost = loses && loses(packet);
        std::vector<Bytes> replies = board_->OnPacket(packet);
        if (reorders) reorders(packet, replies);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (Bytes& reply : replies) {
                if (silent_ || lost) continue;
                if (options_.checksum)
                    reply.push_back(static_cast<uint8_t>(-std::accumulate(reply.begin(), reply.end(), 0u)));
                if (carried) carried(reply);
                for (int copy = options_.duplicating ? 2 : 1; copy > 0; --copy) {
                    if (holding_)
                        held_.push_back(reply);
                    else
                        onLink_.push_back({dueAt ? dueAt(NowMs()) : NowMs(), reply});
                }
            }
        }
        Wake();
        if (options_.lockstep) AwaitHandedOver();
    }

    // The link's head has reached the host; `waiting`: whether or not the
    // stalled host's receive thread may hand it over yet.
    bool Deliverable(bool waiting = false) const {
        if (onLink_.empty() || onLink_.front().due > NowMs()) return false;
        return waiting || !stalled_ || released_ > 0;
    }
    bool Settled() const { return !handing_ && !Deliverable(); }
    // A stalled host's receive thread may hand over what reached the host;
    // false when nothing had.
    bool ReleaseWaiting() {
        size_t waiting = 0;
        while (waiting < onLink_.size() && onLink_[waiting].due <= NowMs()) ++waiting;
        if (stalled_) released_ = waiting;
        changed_.notify_all();
        return waiting > 0;
    }
    void Wake() {
        { std::lock_guard<std::mutex> lock(mutex_); }
        changed_.notify_all();
    }

    void Receive() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || Deliverable(); });
            if (stopping_) return;
            const Bytes reply = std::move(onLink_.front().bytes);
            onLink_.pop_front();
            if (released_ > 0) --released_;
            handing_ = true;
            const Waiter waiter = waiter_;
            lock.unlock();
            if (options_.receiveLag.count() > 0) std::this_thread::sleep_for(options_.receiveLag);
            if (options_.clockPerReplyMs > 0) boardSideNowMs.fetch_add(options_.clockPerReplyMs);
            driver_->OnLinkPacket(reply.data(), static_cast<int32_t>(reply.size()));
            if (handedOver) handedOver();
            if (options_.lockstep && waiter.tid) AwaitAsleep(*waiter.tid, waiter.done);
            lock.lock();
            handing_ = false;
            changed_.notify_all();
        }
    }

    TQtxDriver* driver_ = nullptr;
    qtxsim::SimModel* board_ = nullptr;
    Options options_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<OnLink> onLink_;  // in order: the host sees none before the one ahead of it
    std::vector<Bytes> held_;
    size_t released_ = 0;  // replies a stalled host's ask lets through
    bool holding_ = false;
    bool silent_ = false;
    bool stalled_ = false;
    bool scheduling_ = false;
    bool resumesOnceDrained_ = false;
    bool handing_ = false;
    bool stopping_ = false;
    Waiter waiter_;
    std::thread receiver_;
};

// A driver of `Driver` whose link is the rig: its waits ask the rig whether
// replies wait to be handled.
template <class Driver>
class OnBoardSide final : public Driver, public BoardSide {
public:
    using Driver::Driver;
    ~OnBoardSide() override { Detach(); }
    bool LinkDrained() override { return Drained(); }
};

// A driver of `Driver` made from `args`, on its rig.
template <class Driver, class... Args>
std::pair<std::unique_ptr<TQtxDriver>, BoardSide*> MakeOnBoardSide(Args&&... args) {
    auto driver = std::make_unique<OnBoardSide<Driver>>(std::forward<Args>(args)...);
    BoardSide* side = driver.get();
    return {std::move(driver), side};
}

}  // namespace calvex::test
