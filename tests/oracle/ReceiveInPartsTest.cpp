// RECEIVE on every stream channel (TCP, COM, the board's UART and RS485)
// against its
// real peer: a line longer than the receive's buffer is read in parts, in
// order, each receive going on where the last ended; a line exactly the
// buffer is read whole; a capture that would cross bytes a full ring
// dropped fails with the overflow and captures nothing, and so does the
// receive that would go on with a line whose rest was dropped at a part's
// edge. The peer acts on
// the script's log lines; the oracle is what it sent. The script reads only
// once the peer's first bytes have reached the ring: it waits at a gate the
// test opens on that event.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "RingArrivals.h"
#include "ScriptGate.h"
#include "StreamPeerFixture.h"
#include "StreamPeers.h"

namespace calvex::test {
namespace {

constexpr char kEol[] = "\r\n";
constexpr size_t kRingHolds = 1023;
// Every byte a row's receives take comes: no receive waits this out, it
// only ends a run that went wrong.
constexpr int kNeverMs = 60000;
// How long the peer waits for its bytes to reach the ring.
constexpr int kArrivalMs = 60000;
constexpr char kOverflowText[] = "SERIAL receive buffer overflow";

struct Kind {
    const char* name;
    Stream stream;
    const char* keyword;
    const char* channel;
    size_t capture;  // the most a receive takes
};

const Kind kKinds[] = {
    {"TCP", Stream::Tcp, "TCP", "1", 1023},
    {"COM", Stream::Com, "COM", "4", 1023},
    {"QTX80_UART", Stream::Uart, "SERIAL", "1", 99},
    {"QTX22_RS485", Stream::Rs485, "RS485", "201", 99},
};

// What a receive logs: the capture with Success = 1, or the overflow.
struct Outcome {
    std::string capture;
    bool overflow = false;
};

// `line` as receives of `capture` bytes take it: its parts, in order.
std::vector<Outcome> Parts(const std::string& line, size_t capture) {
    std::vector<Outcome> parts;
    for (size_t at = 0; at < line.size(); at += capture) parts.push_back({line.substr(at, capture)});
    return parts;
}

// What the peer sends before the script reads and once it has read the
// first wave, and what the receives before and after that log.
struct Rounds {
    std::string first;
    std::string second;
    std::vector<Outcome> before;
    std::vector<Outcome> after;
};

std::vector<Outcome> Then(std::vector<Outcome> first, const std::vector<Outcome>& next) {
    first.insert(first.end(), next.begin(), next.end());
    return first;
}

const std::string kA(500, 'A');
const std::string kDropped(600, 'B');  // after kA, past the ring
const std::string kKept(400, 'B');     // after kA, within it

const std::string kNextLine = std::string("NEXT") + kEol;
const std::string kCut = "MMMMM";  // a line's rest, past what the ring holds

// A line whose first `held` bytes (the ring's last) end `beyond` bytes
// after the edge of its last part the ring holds whole (-1: one before
// it). End-of-line bytes in front of it, which no read delivers, fill the
// ring's start. The line's rest and end come in the first wave, which the
// full ring drops, or (`dropped` false, the control) in the second. The
// receive that reaches the drop fails, which ends the run (the channel
// rings' own test reads the line after it). None where the ring cannot
// hold the line that far, or where the receives before the second wave
// leave it no room.
std::optional<Rounds> NearAPartsEdge(size_t capture, int beyond, bool dropped) {
    const size_t edge = kRingHolds / capture * capture;
    const size_t held = edge + beyond;
    if (held > kRingHolds) return std::nullopt;
    const std::string line = std::string(held, 'L') + kCut;
    const std::string lead(kRingHolds - held, '\n');
    const size_t wholeParts = held / capture;
    const std::string second = (dropped ? std::string() : kCut + kEol) + kNextLine;
    if (lead.size() + wholeParts * capture < second.size()) return std::nullopt;
    const std::vector<Outcome> parts = Parts(dropped ? line.substr(0, held) : line, capture);
    std::vector<Outcome> before(parts.begin(), parts.begin() + wholeParts);
    std::vector<Outcome> after(parts.begin() + wholeParts, parts.end());
    if (!dropped) return Rounds{lead + line.substr(0, held), second, before, Then(after, {{"NEXT"}})};
    // A part short of the buffer at the drop is never delivered.
    if (held % capture != 0) after.pop_back();
    return Rounds{lead + line + kEol, second, before, Then(after, {{"", true}})};
}

struct Case {
    const char* name;
    // For a receive of `capture` bytes; none where the kind cannot have it.
    std::function<std::optional<Rounds>(size_t capture)> rounds;
};

const Case kCases[] = {
    {"a line longer than the buffer is read in parts, in order",
     [](size_t capture) {
         // No wave is more than the ring holds.
         const std::string line(capture + 500, 'L');
         const std::string rest = line.substr(capture);
         return Rounds{line.substr(0, capture),
                       rest + kEol + "NEXT" + kEol,
                       {{line.substr(0, capture)}},
                       Then(Parts(rest, capture), {{"NEXT"}})};
     }},
    {"a line exactly the buffer is read whole (control)",
     [](size_t capture) {
         const std::string full(capture, 'F');
         return Rounds{full, std::string(kEol) + "NEXT" + kEol, {{full}}, {{"NEXT"}}};
     }},
    {"a line one past the buffer leaves one byte for the next receive",
     [](size_t capture) {
         // No wave is more than the ring holds.
         const std::string line(capture + 1, 'P');
         return Rounds{line.substr(0, capture),
                       std::string("P") + kEol + "NEXT" + kEol,
                       {{line.substr(0, capture)}},
                       {{"P"}, {"NEXT"}}};
     }},
    {"a line one short of the buffer keeps its end of line whole across the parts' edge",
     [](size_t capture) {
         // Its CR is the buffer's last byte, its LF the first after it.
         const std::string line(capture - 1, 'S');
         return Rounds{line + "\r", std::string("\n") + "NEXT" + kEol, {{line}}, {{"NEXT"}}};
     }},
    {"a capture that would cross a drop fails",
     [](size_t capture) {
         // The ring held the second line's start: its whole parts are read,
         // the receive that would read on past it fails.
         const size_t held = kRingHolds - kA.size() - 2;
         return Rounds{kA + kEol + kDropped + kEol, std::string("OK") + kEol, Parts(kA, capture),
                       Then(Parts(kDropped.substr(0, held - held % capture), capture), {{"", true}})};
     }},
    {"the same lines without a drop (control)",
     [](size_t capture) {
         return Rounds{kA + kEol + kKept + kEol, std::string("OK") + kEol, Parts(kA, capture),
                       Then(Parts(kKept, capture), {{"OK"}})};
     }},
    {"a line's rest dropped with its end one before a part's edge: that part fails",
     [](size_t capture) { return NearAPartsEdge(capture, -1, true); }},
    {"the same line sent whole, one before a part's edge (control)",
     [](size_t capture) { return NearAPartsEdge(capture, -1, false); }},
    {"a line's rest dropped with its end at a part's edge: the receive going on fails",
     [](size_t capture) { return NearAPartsEdge(capture, 0, true); }},
    {"the same line sent whole, at a part's edge (control)",
     [](size_t capture) { return NearAPartsEdge(capture, 0, false); }},
    {"a line's rest dropped with its end one after a part's edge: the next part fails",
     [](size_t capture) { return NearAPartsEdge(capture, 1, true); }},
    {"the same line sent whole, one after a part's edge (control)",
     [](size_t capture) { return NearAPartsEdge(capture, 1, false); }},
};

// Every kind with every case it can have: on TCP and COM the ring holds
// one part, so a drop past its edge, or one before it with room for the
// line after, cannot be made there (the channel rings' own test has them).
std::vector<std::tuple<size_t, size_t>> KindsWithCases() {
    std::vector<std::tuple<size_t, size_t>> pairs;
    for (size_t kind = 0; kind < std::size(kKinds); ++kind)
        for (size_t c = 0; c < std::size(kCases); ++c)
            if (kCases[c].rounds(kKinds[kind].capture)) pairs.emplace_back(kind, c);
    return pairs;
}

class ReceiveInParts : public StreamPeerFixture, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {
protected:
    const Kind& kind = kKinds[std::get<0>(GetParam())];
    const Case& row = kCases[std::get<1>(GetParam())];

    ReceiveInParts() : StreamPeerFixture(kKinds[std::get<0>(GetParam())].stream) {}

    std::string Receive() const {
        return std::string("RECEIVE_") + kind.keyword + " [" + kind.channel +
               "] \"*\", TIMEOUT = " + std::to_string(kNeverMs) + " ELSE CONTINUE;\n";
    }
    std::string Head(int line) const {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "(%3d) ", line);
        return prefix + std::string("RECEIVE_") + kind.keyword + "[" + kind.channel + "] ";
    }

    RingArrivals arrivals;
};

TEST_P(ReceiveInParts, EachReceiveGoesOnWhereTheLastEndedAndNeverAcrossADrop) {
    SCOPED_TRACE(std::string(kind.name) + ": " + row.name);
    const Rounds waves = *row.rounds(kind.capture);
    const std::unique_ptr<StreamPeer> peer = MakePeer();
    ScriptGate gate;
    // Lines 1 and 2 configure, 3 requests, 4 holds until the first wave is
    // in the ring (a full ring has dropped its rest); the receives follow.
    std::string script = Config(*peer) + "\n" + gate.Config() + "\nTRANSMIT_" + kind.keyword + " [" + kind.channel +
                         "] \"GO;\";\n" + ScriptGate::Hold() + "\n";
    std::vector<std::pair<int, Outcome>> expected;
    int line = 5;
    for (const Outcome& o : waves.before) {
        script += Receive();
        expected.push_back({line++, o});
    }
    script += "LOG \"read on\";\n";
    ++line;
    for (const Outcome& o : waves.after) {
        script += Receive();
        expected.push_back({line++, o});
    }
    std::atomic<bool> ended{false};
    std::thread player([&] {
        const auto wait = [&](const std::string& part) { return recorder.WaitForLine(part, 600000) && !ended.load(); };
        if (!wait(std::string("TRANSMIT_") + kind.keyword + "[" + kind.channel + "] \"GO;\"\tSuccess = 1")) return;
        peer->Send(waves.first);
        // Opened also when the bytes never come, so that the run ends.
        EXPECT_TRUE(arrivals.WaitFor(waves.first, kArrivalMs)) << "the first wave never reached the ring";
        gate.Open();
        if (!wait("read on")) return;
        peer->Send(waves.second);
    });
    Run(script);
    ended.store(true);
    arrivals.End();
    HostRecorder::OnLogLine(u"the run ended: Success = 1 GO; read on", 0, 0);
    player.join();

    const std::vector<std::string> lines = StatementLines();
    bool overflowSeen = false;
    for (const auto& [at, outcome] : expected) {
        SCOPED_TRACE("line " + std::to_string(at));
        if (outcome.overflow) {
            EXPECT_THAT(lines, ::testing::Contains(Head(at) + "\"*\""))
                << "a read joined the two sides of a drop: the receive that meets it fails";
            overflowSeen = true;
            continue;
        }
        EXPECT_THAT(lines, ::testing::Contains(Head(at) + "\"" + outcome.capture + "\"\tSuccess = 1"))
            << "each receive takes the next part or line the peer sent";
    }
    bool reported = false;
    for (const LogLine& logged : recorder.Lines())
        reported = reported || logged.text.find(kOverflowText) != std::string::npos;
    EXPECT_EQ(overflowSeen, reported) << "the overflow is reported exactly where a capture met a drop";
}

INSTANTIATE_TEST_SUITE_P(KindsAndCases, ReceiveInParts, ::testing::ValuesIn(KindsWithCases()));

}  // namespace
}  // namespace calvex::test
