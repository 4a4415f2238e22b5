// A board driver without its link, for tests that play its scheduler, its
// board and a host that may stall: the test says when the scheduler's
// packets go to the simulated board, and the board's replies wait on the
// link until the host handles them. While the host is stalled they are
// handled only when a wait asks the link whether it holds any (its
// deadline passed while the replies waited), as a receive thread that
// resumes with the host hands them over; the drivers' clock is the test's.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "SimModel.h"
#include "base/QtxDriver.h"

namespace calvex::test {

using qtxsim::Bytes;

// The drivers' clock, which only the tests move on.
inline std::atomic<uint32_t> playedNowMs{0};
inline uint32_t PlayedTick() { return playedNowMs.load(); }

// The link between a driver and its simulated board.
class PlayedLink {
public:
    virtual ~PlayedLink() = default;

    void Attach(TQtxDriver& driver, qtxsim::SimModel& board, bool checksum) {
        driver_ = &driver;
        board_ = &board;
        checksum_ = checksum;
    }
    // The board stops answering (or answers again).
    void SetSilent(bool silent) { silent_ = silent; }
    // The board stays silent until the link has told a stalled host it
    // holds nothing, and answers from the next ask on: it resumed after the
    // wait that asked had nothing more to take.
    void SetSilentUntilDrained() {
        silent_ = true;
        resumesOnceDrained_ = true;
    }
    // The host stalls: the board's replies wait on the link until a wait asks.
    void SetStalled(bool stalled) { stalled_ = stalled; }
    // One scheduler round: the queued packets, then two poll cycles; the
    // board's replies wait on the link.
    void Exchange() {
        std::vector<uint8_t> packet;
        while (TakeQueued(packet)) ToBoard(packet);
        for (int phase = 0; phase < kPhasesPerRound; ++phase) {
            const uint8_t* poll = nullptr;
            for (int32_t length = driver_->GetNextPacket(&poll); length > 0; length = driver_->GetNextPacket(&poll))
                ToBoard(Bytes(poll, poll + length));
        }
    }
    // The host handles every reply waiting on the link; false when none waited.
    bool HandOver() {
        if (waiting_.empty()) return false;
        for (; !waiting_.empty(); waiting_.pop_front())
            driver_->OnLinkPacket(waiting_.front().data(), static_cast<int32_t>(waiting_.front().size()));
        return true;
    }
    // A round the host handles at once.
    void Poll() {
        Exchange();
        HandOver();
    }

protected:
    virtual bool TakeQueued(std::vector<uint8_t>& packet) = 0;
    // The driver asks whether the link holds replies not handled yet: a
    // stalled host's receive thread hands over what the board sent meanwhile.
    bool Drained() {
        if (!stalled_ || asking_) return waiting_.empty();
        asking_ = true;
        Exchange();
        const bool handed = HandOver();
        asking_ = false;
        if (!handed && resumesOnceDrained_) silent_ = resumesOnceDrained_ = false;
        return !handed;
    }

private:
    static constexpr int kPhasesPerRound = 10;

    void ToBoard(Bytes packet) {
        if (checksum_) packet.pop_back();
        for (Bytes reply : board_->OnPacket(packet)) {
            if (silent_) continue;
            if (checksum_) reply.push_back(static_cast<uint8_t>(-std::accumulate(reply.begin(), reply.end(), 0u)));
            waiting_.push_back(std::move(reply));
        }
    }

    TQtxDriver* driver_ = nullptr;
    qtxsim::SimModel* board_ = nullptr;
    bool checksum_ = true;
    bool silent_ = false;
    bool stalled_ = false;
    bool asking_ = false;
    bool resumesOnceDrained_ = false;
    std::deque<Bytes> waiting_;
};

template <class Driver>
class Played final : public Driver, public PlayedLink {
public:
    using Driver::Driver;
    ~Played() override = default;
    bool LinkDrained() override { return Drained(); }

private:
    bool TakeQueued(std::vector<uint8_t>& packet) override { return this->DequeuePacket(packet) > 0; }
};

// A driver of `Driver` made from `args`, with its played link.
template <class Driver, class... Args>
std::pair<std::unique_ptr<TQtxDriver>, PlayedLink*> MakePlayed(Args&&... args) {
    auto driver = std::make_unique<Played<Driver>>(std::forward<Args>(args)...);
    PlayedLink* link = driver.get();
    return {std::move(driver), link};
}

}  // namespace calvex::test
