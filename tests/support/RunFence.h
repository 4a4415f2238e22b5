// The wait between two runs on one simulated board. A run returns with
// packets still on their way: the outputs its last statements queued and
// the reset packets of its end, whose outputs at 0 drop a programmer's reset
// line. A device made afresh for the next run, or a count cleared for it,
// must not take them for the next run's own; so the next run starts only
// once the board has handled the end of the run before, as its own record
// shows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "SimBoard.h"

namespace testsupport {

using PacketMatch = std::function<bool(const qtxsim::Bytes&)>;
// Makes, for each run, a match that is shown the board's packets in order
// and takes the one that ends the run.
using RunEnd = std::function<PacketMatch()>;

// A lettered board's or a card's end begins with the board reset, after
// every packet the run queued before it.
inline RunEnd BoardResetEnds(uint8_t reset) {
    return [reset] { return [reset](const qtxsim::Bytes& p) { return !p.empty() && p[0] == reset; }; };
}

// The QTX50's end: its supply switches, then the next status request.
inline RunEnd SwitchesThenStatusEnd(uint8_t switches, uint8_t status) {
    return [switches, status] {
        return [switches, status, switched = false](const qtxsim::Bytes& p) mutable {
            const bool end = switched && !p.empty() && p[0] == status;
            switched = switched || (!p.empty() && p[0] == switches);
            return end;
        };
    };
}

// The end of a run that sends `marker` first: the end that follows it. A
// card takes the reset its driver sends as a run starts, before any
// statement, for no end.
inline RunEnd AfterMarker(PacketMatch marker, RunEnd end) {
    return [marker = std::move(marker), end = std::move(end)] {
        return [marker, after = end(), marked = false](const qtxsim::Bytes& p) mutable {
            if (marked) return after(p);
            marked = marker(p);
            return false;
        };
    };
}

// A run's packets on the board's record: what came before the run's first
// packet (what the board held as the run began) and the run's own.
struct RunPackets {
    std::vector<qtxsim::ReceivedPacket> earlier;
    std::vector<qtxsim::ReceivedPacket> own;
    bool begun = false;  // the run's first packet came
};

class RunFence {
public:
    // `guardMs` bounds each wait: a guard against a hang, not the time an
    // end takes.
    RunFence(qtxsim::SimBoard& board, RunEnd end, int guardMs)
        : board_(board), end_(std::move(end)), guardMs_(guardMs) {}

    // A run starts: its end comes after what the board has received so far.
    void RunStarts() {
        start_ = board_.ReceivedCount();
        open_ = true;
    }

    // Waits on the board's record until the model has handled the first
    // end from index `from` on: the end's index; none when the guard passed
    // first.
    std::optional<size_t> AwaitEnd(size_t from) const {
        const std::optional<size_t> end = board_.WaitForPacket(from, end_(), guardMs_);
        if (!end || !board_.WaitForHandled(*end + 1, guardMs_)) return std::nullopt;
        return end;
    }

    // The end of the run that started last, which it closes.
    std::optional<size_t> AwaitRunEnd() {
        open_ = false;
        return AwaitEnd(start_);
    }

    // The end of the run that started last that follows its last statement
    // at `last`, which it closes: a run may send what also ends one (the
    // QTX50's supply switches) before then. Called once `last` has passed.
    std::optional<size_t> AwaitRunEndAfter(qtxsim::Clock::time_point last) {
        open_ = false;
        const size_t count = board_.ReceivedCount();
        const std::vector<qtxsim::ReceivedPacket> since = board_.Received(start_, count);
        const auto first =
            std::find_if(since.begin(), since.end(), [&](const qtxsim::ReceivedPacket& p) { return p.time >= last; });
        return AwaitEnd(start_ + static_cast<size_t>(first - since.begin()));
    }

    // The board's record up to index `end`, split at the first packet from
    // the run's start on that `begins` takes.
    RunPackets Split(const PacketMatch& begins, size_t end) const {
        RunPackets run;
        run.earlier = board_.Received(0, end);
        const auto first =
            std::find_if(run.earlier.begin() + static_cast<std::ptrdiff_t>(std::min(start_, end)), run.earlier.end(),
                         [&](const qtxsim::ReceivedPacket& p) { return begins(p.bytes); });
        run.begun = first != run.earlier.end();
        run.own.assign(std::make_move_iterator(first), std::make_move_iterator(run.earlier.end()));
        run.earlier.erase(first, run.earlier.end());
        return run;
    }

    // Before a run: the end of the run before it, if one is still open,
    // has been handled. False when it never came.
    bool Cross() {
        const bool ended = !open_ || AwaitRunEnd().has_value();
        RunStarts();
        return ended;
    }

    size_t RunStart() const { return start_; }

private:
    qtxsim::SimBoard& board_;
    const RunEnd end_;
    const int guardMs_;
    size_t start_ = 0;
    bool open_ = false;
};

}  // namespace testsupport
