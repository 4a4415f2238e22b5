#include "PeerScriptGenerator.h"

#include <algorithm>
#include <cstdio>

namespace calvex::test {
namespace {

constexpr int kRoundsPerScript = 6;
constexpr int kCanFramesPerScript = 10;
constexpr int kPortsPerScript = 8;
constexpr int kFieldsPerScript = 6;
// The share of receives that take their line against a pattern.
constexpr int kPatternPercent = 60;
// A 2-byte transmit field takes a count or a number in two's complement.
constexpr int64_t kLowestField = -32768;
constexpr int64_t kHighestField = 65535;
constexpr size_t kLongestChunks = 6;
constexpr size_t kLongestPadding = 40;
// Half a line is longer than its name, so a line's start names the line.
constexpr size_t kShortestLine = 16;
// A receive that must take a line the peer sent at once has this long.
constexpr int kCleanTimeoutMs = 3000;
constexpr int kShortestTimeoutMs = 100;
constexpr int kLongestTimeoutMs = 400;
// The lines of a peer that keeps sending are long enough that a board
// line's receive takes some in parts.
constexpr size_t kLongestStreamLine = 240;
constexpr int64_t kHighestStandardId = 0x7FF;
constexpr int64_t kHighestExtendedId = 0x1FFFFFFF;
constexpr int64_t kTwoTo31 = int64_t{1} << 31;
constexpr int64_t kTcpPortSpan = 65536;
// The share of scripts that begin with a drop at a part's edge, and in them
// the share whose line's rest is dropped (the others: the control).
constexpr int kEdgeDropPercent = 45;
constexpr int kEdgeDroppedPercent = 85;
// The bytes of the edge line past what the ring holds.
constexpr size_t kEdgeCut = 5;
constexpr char kEol[] = "\r\n";
constexpr size_t kEolBytes = 2;

std::string Hex(int64_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(n));
    return text;
}

}  // namespace

int64_t PeerScriptGenerator::Uniform(int64_t lowest, int64_t highest) {
    return std::uniform_int_distribution<int64_t>(lowest, highest)(random_);
}

std::string PeerScriptGenerator::Letters(size_t count) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    for (size_t i = 0; i < count; ++i) text += kLetters[Uniform(0, sizeof kLetters - 2)];
    return text;
}

// Every line is unique: its round and index lead, so a capture names the
// one line it could be.
std::string PeerScriptGenerator::Line(int round, int index, size_t length) {
    std::string line = "L" + std::to_string(round) + "x" + std::to_string(index) + "y";
    if (line.size() < length) line += Letters(length - line.size());
    return line;
}

std::vector<size_t> PeerScriptGenerator::Chunks(size_t total) {
    std::vector<size_t> cuts{0, total};
    for (auto n = Uniform(0, kLongestChunks - 1); n > 0 && total > 1; --n)
        cuts.push_back(static_cast<size_t>(Uniform(1, static_cast<int64_t>(total) - 1)));
    std::sort(cuts.begin(), cuts.end());
    std::vector<size_t> chunks;
    for (size_t i = 1; i < cuts.size(); ++i)
        if (cuts[i] > cuts[i - 1]) chunks.push_back(cuts[i] - cuts[i - 1]);
    return chunks;
}

PeerRound PeerScriptGenerator::Round(int id, size_t ring, size_t capture) {
    const int64_t pick = Uniform(1, 100);
    PeerRound round{id, PeerAct::Whole, {}, {}, 1, kCleanTimeoutMs};
    round.act = pick <= 22   ? PeerAct::Whole
                : pick <= 44 ? PeerAct::Chunks
                : pick <= 56 ? PeerAct::Flood
                : pick <= 66 ? PeerAct::HalfThenPause
                : pick <= 74 ? PeerAct::LongLine
                : pick <= 86 ? PeerAct::KeepsSending
                : pick <= 93 ? PeerAct::HalfThenClose
                             : PeerAct::Close;
    const auto timeout = [&] { return static_cast<int>(Uniform(kShortestTimeoutMs, kLongestTimeoutMs)); };
    auto count = static_cast<int>(Uniform(1, 3));
    size_t bytes = 0;
    if (round.act == PeerAct::Flood) {
        // Past the ring, by up to its size again.
        const size_t flood = ring + static_cast<size_t>(Uniform(1, static_cast<int64_t>(ring)));
        for (int index = 1; bytes < flood; ++index) {
            round.lines.push_back(Line(id, index, static_cast<size_t>(Uniform(kShortestLine, 60))));
            bytes += round.lines.back().size() + 2;
        }
        round.receives = static_cast<int>(Uniform(1, 4));
        round.timeoutMs = timeout();
    } else if (round.act == PeerAct::KeepsSending) {
        KeepsSending(round, ring, capture);
        round.timeoutMs = timeout();
    } else if (round.act == PeerAct::LongLine) {
        round.lines.push_back(Line(id, 1, capture + static_cast<size_t>(Uniform(1, 300))));
        round.lines.push_back(Line(id, 2, static_cast<size_t>(Uniform(kShortestLine, kLongestPadding))));
        round.receives = static_cast<int>(Uniform(1, 2));
        round.timeoutMs = timeout();
    } else if (round.act != PeerAct::Close) {
        for (int index = 1; index <= count; ++index)
            round.lines.push_back(Line(id, index, static_cast<size_t>(Uniform(kShortestLine, kLongestPadding))));
        // A clean round's receives take lines that came: none waits out its time.
        round.receives = round.Clean() ? static_cast<int>(Uniform(1, count)) : static_cast<int>(Uniform(1, 2));
        if (!round.Clean()) round.timeoutMs = timeout();
    } else {
        round.timeoutMs = timeout();
    }
    for (const std::string& line : round.lines) bytes += line.size() + 2;
    round.chunks = round.act == PeerAct::Chunks ? Chunks(bytes) : std::vector<size_t>{bytes};
    // The second wave goes out on its own.
    if (round.act == PeerAct::KeepsSending) round.chunks.clear();
    return round;
}

// The first wave goes past the ring; the receives read through what it
// holds, a line's parts each, and on into the second wave, so that one
// meets the bytes dropped between them.
void PeerScriptGenerator::KeepsSending(PeerRound& round, size_t ring, size_t capture) {
    const size_t flood = ring + static_cast<size_t>(Uniform(1, static_cast<int64_t>(ring)));
    size_t bytes = 0;
    size_t held = 0;  // the parts the receives take from the bytes the ring holds
    for (int index = 1; bytes < flood; ++index) {
        round.lines.push_back(Line(round.id, index, static_cast<size_t>(Uniform(kShortestLine, kLongestStreamLine))));
        const size_t length = round.lines.back().size();
        if (bytes < ring) held += (length + capture - 1) / capture;
        bytes += length + 2;
    }
    round.firstWave = round.lines.size();
    const auto more = static_cast<int>(Uniform(1, 3));
    for (int index = 1; index <= more; ++index)
        round.lines.push_back(Line(round.id, static_cast<int>(round.firstWave) + index,
                                   static_cast<size_t>(Uniform(kShortestLine, kLongestPadding))));
    round.receives = static_cast<int>(held) + more + 1;
}

Steps<PeerRound> PeerScriptGenerator::Rounds(size_t ring, size_t capture) {
    Steps<PeerRound> script;
    // A peer that closed sends nothing more, and a capture across a drop
    // ends the run: such a round is the last.
    for (int id = 1; id <= kRoundsPerScript; ++id) {
        script.steps.push_back(Round(id, ring, capture));
        const PeerAct act = script.steps.back().act;
        if (act == PeerAct::Close || act == PeerAct::HalfThenClose || act == PeerAct::KeepsSending) break;
    }
    return script;
}

Steps<CanStep> PeerScriptGenerator::CanFrames(bool extended) {
    const int64_t highest = extended ? kHighestExtendedId : kHighestStandardId;
    Steps<CanStep> script;
    for (int n = 0; n < kCanFramesPerScript; ++n) {
        CanStep step;
        step.data = Letters(static_cast<size_t>(Uniform(1, 8)));
        const int64_t pick = Uniform(1, 100);
        int64_t value = Uniform(0, highest);
        if (pick <= 50) {
            step.written = Chance(50) ? std::to_string(value) : Hex(value);
        } else if (pick <= 58) {
            value = highest;
            step.written = Hex(value);
        } else if (pick <= 62) {
            value = 0;
            step.written = "0";
        } else if (pick <= 70) {
            value = highest + 1;
            step.written = Hex(value);
        } else if (pick <= 76) {
            value = extended ? kHighestStandardId + 1 : kHighestExtendedId;
            step.written = Hex(value);
        } else if (pick <= 82) {
            value = -Uniform(1, highest);
            step.written = std::to_string(value);
        } else if (pick <= 86) {
            // Wraps to -2^31 in the script's arithmetic.
            value = -kTwoTo31;
            step.written = "65536*32768";
        } else if (pick <= 90) {
            value = kTwoTo31;
            step.written = std::to_string(kTwoTo31);
        } else if (pick <= 95) {
            step.written = "\"" + Letters(3) + "\"";
            step.value = std::nullopt;
            script.steps.push_back(step);
            continue;
        } else {
            // An expression that wraps back into the field.
            step.written = "65536*65536+" + std::to_string(value);
        }
        step.value = value;
        script.steps.push_back(step);
    }
    return script;
}

Steps<PortStep> PeerScriptGenerator::Ports() {
    Steps<PortStep> script;
    for (int n = 0; n < kPortsPerScript; ++n) {
        const int64_t pick = Uniform(1, 100);
        PortStep step;
        if (pick <= 35) {
            step.offset = 0;  // the listener's own
        } else if (pick <= 45) {
            step.offset = kTcpPortSpan;
        } else if (pick <= 55) {
            step.offset = 2 * kTcpPortSpan;
        } else if (pick <= 65) {
            step.offset = -kTcpPortSpan;
        } else if (pick <= 72) {
            step.absolute = 0;
        } else if (pick <= 78) {
            step.absolute = kTcpPortSpan;
        } else if (pick <= 84) {
            step.absolute = 107436;
        } else if (pick <= 90) {
            step.absolute = -Uniform(1, kTcpPortSpan);
        } else if (pick <= 95) {
            step.absolute = kTwoTo31;
        } else {
            step.text = true;
        }
        script.steps.push_back(step);
    }
    return script;
}

Steps<FieldStep> PeerScriptGenerator::Fields() {
    Steps<FieldStep> script;
    for (int n = 0; n < kFieldsPerScript; ++n) {
        FieldStep step{};
        const int64_t pick = Uniform(1, 100);
        int64_t value = Uniform(0, kHighestField);
        if (pick <= 60) {
            step.written = std::to_string(value);
        } else if (pick <= 66) {
            value = kHighestField;
        } else if (pick <= 72) {
            value = kLowestField;
        } else if (pick <= 78) {
            value = Uniform(kLowestField, -1);
        } else if (pick <= 84) {
            value = kHighestField + 1;
        } else if (pick <= 88) {
            value = kLowestField - 1;
        } else if (pick <= 92) {
            value = kTwoTo31;
        } else {
            step.written = "\"" + Letters(3) + "\"";
        }
        if (step.written.empty()) step.written = std::to_string(value);
        if (step.written[0] != '"') step.value = value;
        step.answers = Chance(60);
        step.answer = static_cast<uint16_t>(Uniform(0, 0x7FFF));
        step.expectAnswer = Chance(80);
        step.configureAgain = Chance(20);
        script.steps.push_back(step);
    }
    return script;
}

namespace {

// The bytes of the edge line the ring holds for a drop `beyond` a part's
// edge. The lead fills the ring in front of them: nothing, or a line after
// an end of line, which ends any line an earlier run left to skip. None
// where the ring cannot hold the line that far, or where the receives
// before the second wave leave no room for it.
std::optional<size_t> EdgeHeld(size_t ring, size_t capture, int beyond) {
    const size_t holds = ring - 1;
    const size_t edge = holds / capture * capture;
    if (edge == 0 || (beyond > 0 && edge == holds)) return std::nullopt;
    const size_t held = beyond < 0 ? edge - 1 : edge + static_cast<size_t>(beyond);
    const size_t lead = holds - held;
    if (lead > 0 && lead < 2 * kEolBytes + kShortestLine) return std::nullopt;
    const size_t longestSecond = kEdgeCut + kLongestPadding + 2 * kEolBytes;
    if (lead + held / capture * capture < longestSecond) return std::nullopt;
    return held;
}

}  // namespace

std::vector<int> EdgePlacements(size_t ring, size_t capture) {
    std::vector<int> placements;
    for (int beyond = -1; beyond <= 1; ++beyond)
        if (EdgeHeld(ring, capture, beyond)) placements.push_back(beyond);
    return placements;
}

// The round's receives take the lead, then the parts the ring holds whole;
// then the second wave comes and the receives read on.
PeerRound PeerScriptGenerator::EdgeRound(size_t capture, size_t held, const std::string& lead, const std::string& line,
                                         const std::string& next, bool dropped) {
    PeerRound round{0, PeerAct::EdgeDrop, {}, {}, 0, kCleanTimeoutMs};
    round.dropped = dropped;
    round.secondBytes = (dropped ? std::string() : line.substr(held) + kEol) + next + kEol;
    if (!lead.empty()) {
        round.lines.push_back(lead);
        round.firstBytes = kEol + lead + kEol;
        round.edge.push_back({lead});
    }
    round.lines.push_back(line);
    round.lines.push_back(next);
    round.firstBytes += dropped ? line + kEol : line.substr(0, held);
    const size_t wholeParts = held / capture;
    for (size_t part = 0; part < wholeParts; ++part) round.edge.push_back({line.substr(part * capture, capture)});
    round.beforeSecond = static_cast<int>(round.edge.size());
    if (dropped) {
        // The read that reaches the drop fails, which ends the run.
        round.edge.push_back({"", true});
    } else {
        for (size_t at = wholeParts * capture; at < line.size(); at += capture)
            round.edge.push_back({line.substr(at, capture)});
    }
    round.edge.push_back({next});
    round.receives = static_cast<int>(round.edge.size());
    return round;
}

void PeerScriptGenerator::EdgeDrops(Steps<PeerRound>& rounds, size_t ring, size_t capture) {
    const std::vector<int> placements = EdgePlacements(ring, capture);
    if (placements.empty() || !Chance(kEdgeDropPercent)) return;
    // The seeds take the places in turn, so that a set of seeds in a row
    // meets each of them.
    const int beyond = placements[seed_ % placements.size()];
    const bool dropped = Chance(kEdgeDroppedPercent);
    const size_t held = *EdgeHeld(ring, capture, beyond);
    const size_t leadBytes = ring - 1 - held;
    const std::string lead = leadBytes > 0 ? Line(0, 1, leadBytes - 2 * kEolBytes) : "";
    const std::string line = Line(0, 2, held + kEdgeCut);
    const std::string next = Line(0, 3, static_cast<size_t>(Uniform(kShortestLine, kLongestPadding)));
    PeerRound round = EdgeRound(capture, held, lead, line, next, dropped);
    round.beyondEdge = beyond;
    // A drop ends the run: the rounds after it would never run.
    if (dropped) rounds.steps.clear();
    rounds.steps.insert(rounds.steps.begin(), round);
}

bool PatternMeets(const std::string& pattern, const std::string& line) {
    size_t at = 0;
    for (size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] == '*') {
            if (pattern.size() - p < 2) return true;
            at = line.find(pattern[p + 1], at);
            if (at == std::string::npos) return false;
            continue;  // the byte after it is compared as itself
        }
        if (at == line.size() || (pattern[p] != '?' && pattern[p] != line[at])) return false;
        ++at;
    }
    return at == line.size();
}

// A pattern for `line`: the line itself, with `?` for a byte, with `*` for
// a stretch, or ending in `*`; or one that names a byte more or less than
// the line has.
std::string PeerScriptGenerator::Pattern(const std::string& line) {
    const auto at = [&](size_t lowest) {
        return static_cast<size_t>(Uniform(lowest, static_cast<int64_t>(line.size()) - 1));
    };
    switch (Uniform(0, 7)) {
    case 0: return line;
    case 1: {
        std::string pattern = line;
        pattern[at(0)] = '?';
        return pattern;
    }
    case 2: {
        // A stretch from after its first byte up to a later byte, which
        // may also come earlier in the stretch.
        const size_t from = at(1);
        const size_t to = std::max(from, at(from));
        return line.substr(0, from) + "*" + line.substr(to);
    }
    case 3: return line.substr(0, at(1)) + "*";
    case 4: return line + (Chance(50) ? "?" : line.substr(line.size() - 1));
    case 5: return line.substr(0, line.size() - 1);
    case 6: return line.substr(0, line.size() - 1) + "?";
    default: return line.substr(0, line.size() - 1) + "??";
    }
}

void PeerScriptGenerator::Patterns(Steps<PeerRound>& rounds, size_t capture) {
    for (PeerRound& round : rounds.steps) {
        if (!round.Clean()) return;
        for (int n = 0; n < round.receives; ++n) {
            const bool named = static_cast<size_t>(n) < round.lines.size() && round.lines[n].size() < capture;
            round.patterns.push_back(named && Chance(kPatternPercent) ? Pattern(round.lines[n]) : "*");
        }
    }
}

}  // namespace calvex::test
