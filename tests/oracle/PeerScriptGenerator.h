// Scripts for the script's peers from a seed, with the peer's part in each
// step: what a TCP, COM or board UART peer sends (whole, in chunks, a flood
// past the ring, a flood it goes on with once the script has read a line,
// half a line then a pause or a close, a line longer than the capture, a
// line whose rest the full ring drops at, one before or one after the
// edge of a part a receive reads), the CAN identifiers a script transmits and the TCP ports
// it connects to. A script is a list of steps so that a failing one can be
// shrunk by dropping steps.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace calvex::test {

// What the peer does when the script asks for a round.
// KeepsSending: a flood past the ring, then, once the script has read its
// first line, more lines while the ring is still full.
// EdgeDrop: a wave that fills the ring to a line's held bytes, which end
// at, one before or one after the edge of a part; the line's rest and end
// are dropped, or (the control) come in the second wave, with the next
// line, once the script has read the parts the ring holds whole.
enum class PeerAct { Whole, Chunks, Flood, HalfThenPause, HalfThenClose, Close, LongLine, KeepsSending, EdgeDrop };

// What a receive of an EdgeDrop round logs: its capture with Success = 1,
// or the overflow of a read that meets the drop.
struct EdgeReceive {
    std::string capture;
    bool overflow = false;
};

struct PeerRound {
    int id;  // names the round's request, so a shrunk script keeps its names
    PeerAct act;
    std::vector<std::string> lines;  // without their line end
    std::vector<size_t> chunks;      // the sizes the bytes go out in, in turn
    int receives;                    // the script's receives in the round
    int timeoutMs;                   // each receive's
    size_t firstWave = 0;            // KeepsSending: the lines sent before the script reads
    // Each receive's pattern ("*" when none is given): one that names the
    // line the receive takes, or one byte more or less than it.
    std::vector<std::string> patterns = {};
    // EdgeDrop: the bytes of each wave, the receives before the second,
    // where the held bytes end against a part's edge (-1, 0, 1), whether
    // the rest was dropped, and what each receive logs.
    std::string firstBytes = {};
    std::string secondBytes = {};
    int beforeSecond = 0;
    int beyondEdge = 0;
    bool dropped = false;
    std::vector<EdgeReceive> edge = {};
    // Only whole lines in chunks: every receive must take the next line.
    bool Clean() const { return act == PeerAct::Whole || act == PeerAct::Chunks; }
};

// A CAN transmission: the identifier as written and the number it stands
// for (none: a text or an operand that cannot be evaluated).
struct CanStep {
    std::string written;
    std::optional<int64_t> value;
    std::string data;  // the frame's text, 0..8 bytes
};

// A TCP port as written, relative to the listener's: `offset` is added to
// the listener's port unless `absolute` holds the number itself.
struct PortStep {
    std::optional<int64_t> absolute;
    int64_t offset = 0;
    bool text = false;  // written as a text
};

// A serial-field exchange: the transmit field's operand and the number it
// stands for (none when it cannot be evaluated), whether the unit answers
// and with what, the receive test's expected value, and whether the
// channel is configured again before it.
struct FieldStep {
    std::string written;
    std::optional<int64_t> value;
    bool answers;
    uint16_t answer;
    bool expectAnswer;  // the test expects the last answer; else another value
    bool configureAgain;
};

// Whether `line` meets `pattern` as a receive judges it: `?` is any one
// byte, `*` skips to the first byte that equals the pattern's next one (a
// `*` that ends the pattern takes the rest), every other byte is itself,
// and the line must end where the pattern does.
bool PatternMeets(const std::string& pattern, const std::string& line);

// Where against a part's edge (-1, 0, 1) a channel whose ring holds `ring`
// bytes and whose receives take `capture` can have a line's rest dropped.
std::vector<int> EdgePlacements(size_t ring, size_t capture);

template <typename Step>
struct Steps {
    std::vector<Step> steps;
    Steps Without(size_t index) const {
        Steps shorter = *this;
        shorter.steps.erase(shorter.steps.begin() + static_cast<std::ptrdiff_t>(index));
        return shorter;
    }
};

class PeerScriptGenerator {
public:
    // `ring`: the bytes the channel's ring holds; `capture`: the longest
    // line a receive takes.
    explicit PeerScriptGenerator(uint32_t seed) : random_(seed), seed_(seed) {}
    Steps<PeerRound> Rounds(size_t ring, size_t capture);
    // `extended`: the channel takes 29-bit identifiers.
    Steps<CanStep> CanFrames(bool extended);
    Steps<PortStep> Ports();
    Steps<FieldStep> Fields();
    // Patterns for the receives of clean rounds while every round before
    // was clean, each taking the next line; drawn after the rounds, so that
    // the rounds of a seed stay as they were.
    void Patterns(Steps<PeerRound>& rounds, size_t capture);
    // Now and then a round that meets a drop at a part's edge, first in the
    // script (no earlier round's late bytes shift what the ring holds);
    // drawn after the patterns, so that the other rounds stay as they were.
    void EdgeDrops(Steps<PeerRound>& rounds, size_t ring, size_t capture);

private:
    int64_t Uniform(int64_t lowest, int64_t highest);
    bool Chance(int percent) { return Uniform(1, 100) <= percent; }
    std::string Letters(size_t count);
    std::string Line(int round, int index, size_t length);
    std::vector<size_t> Chunks(size_t total);
    PeerRound Round(int id, size_t ring, size_t capture);
    void KeepsSending(PeerRound& round, size_t ring, size_t capture);
    std::string Pattern(const std::string& line);
    static PeerRound EdgeRound(size_t capture, size_t held, const std::string& lead, const std::string& line,
                               const std::string& next, bool dropped);

    std::mt19937 random_;
    uint32_t seed_;
};

}  // namespace calvex::test
