// The script's peers hold the truth: scripts generated from a seed run
// through the exports and the real interpreter against a TCP peer on the
// loopback, a pseudo-terminal COM peer and a device on the simulated
// QTX80's UART or QTX22's RS485, against the simulated QTX80E's and QTX22's
// CAN, a loopback listener and a unit behind the QTX80's and QTX21's UART
// that answers serial-field packets or stays silent. The peers record, in test code,
// every byte they sent and every frame, packet or connection they took;
// each statement line logged `Success = 1` is held against that record, and
// every run must end (a peer's waits end with it). A failure names its seed
// and the shortest script that still fails.
//
// ORACLE_SEEDS=N runs seeds 1..N instead of the fixed set; ORACLE_SEED=S
// runs seed S alone; ORACLE_AWAITING=1 adds the seeds awaiting mends;
// ORACLE_SHRINK=0 shows a failing script unshrunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CardModel.h"
#include "FieldEvents.h"
#include "LoopbackListener.h"
#include "OracleSeeds.h"
#include "PeerScriptGenerator.h"
#include "Peers.h"
#include "Qtx80Model.h"
#include "Qtx80eModel.h"
#include "RingArrivals.h"
#include "ScriptFixture.h"
#include "ScriptGate.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "StreamPeerFixture.h"
#include "StreamPeers.h"
#include "UsbOverPty.h"
#include "link/TransportFactory.h"
#include "platform/Text.h"

namespace calvex::test {
namespace {

// The seeds every build runs; a sanitizer build runs the first of them.
// 7 and 12: a request's flush between a cut line and its rest.
const std::vector<uint32_t> kSeeds = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// Seeds that fail before the engine's mends of what they show; each joins
// kSeeds once its mend is in.
const std::vector<uint32_t> kSeedsAwaitingMends = {};

// Shrinking stops after this many runs: a failure is shown even when its
// script is not the shortest.
constexpr int kShrinkRuns = 30;
// The bytes a channel's ring holds.
constexpr size_t kRing = 1024;
constexpr char kEol[] = "\r\n";
// A receive whose capture would cross a drop reports this.
constexpr char kOverflowText[] = "SERIAL receive buffer overflow";
// How long a peer that keeps sending waits for its bytes to reach the ring.
constexpr int kArrivalMs = 60000;

std::vector<uint32_t> Seeds() { return OracleSeeds(kSeeds, kSeedsAwaitingMends); }

// "(  7) " as a statement line begins.
std::string LinePrefix(int line) {
    char text[16];
    std::snprintf(text, sizeof text, "(%3d) ", line);
    return text;
}

// A statement line of the run: its text and whether it logged success.
struct Logged {
    std::string text;
    bool success;
};

// The run's statement line that begins with `line`'s prefix and `keyword`.
std::optional<Logged> StatementAt(const std::vector<std::string>& lines, int line, const std::string& keyword) {
    const std::string head = LinePrefix(line) + keyword;
    for (const std::string& text : lines)
        if (text.rfind(head, 0) == 0) return Logged{text, text.find("\tSuccess = 1") != std::string::npos};
    return std::nullopt;
}

// The text between a statement line's first quote and its last.
std::string Quoted(const std::string& text) {
    const size_t first = text.find('"');
    const size_t last = text.rfind('"');
    if (first == std::string::npos || last <= first) return {};
    return text.substr(first + 1, last - first - 1);
}

// The statement lines a run logged from the recorder's line `from` on,
// without their time stamps.
std::vector<LogLine> StatementsFrom(HostRecorder& recorder, size_t from) {
    std::vector<LogLine> lines;
    const std::vector<LogLine> logged = recorder.Lines();
    for (size_t i = from; i < logged.size(); ++i) {
        if (logged[i].kind != VelLogDebug) continue;
        lines.push_back(logged[i]);
        const size_t stamp = logged[i].text.find("> ");
        if (stamp != std::string::npos) lines.back().text = logged[i].text.substr(stamp + 2);
    }
    return lines;
}
std::vector<std::string> Texts(const std::vector<LogLine>& lines) {
    std::vector<std::string> texts;
    for (const LogLine& line : lines) texts.push_back(line.text);
    return texts;
}

// A script's statements with the line each step's statements begin at.
struct Written {
    std::string text;
    int line = 1;
    void Put(const std::string& statement) {
        text += statement + "\n";
        ++line;
    }
};

std::string Report(const char* model, uint32_t seed, const std::vector<std::string>& findings,
                   const std::vector<std::string>& shortestFindings, const std::string& shortest) {
    std::ostringstream report;
    report << model << " seed " << seed << ":\n";
    for (const std::string& finding : findings) report << "  " << finding << "\n";
    report << "the shortest script's findings:\n";
    for (const std::string& finding : shortestFindings) report << "  " << finding << "\n";
    report << "shortest script that still fails:\n" << shortest;
    return report.str();
}

// Drops steps while the script still fails.
template <typename Step>
Steps<Step> Shrink(Steps<Step> script, const std::function<bool(const Steps<Step>&)>& fails) {
    const char* shrink = std::getenv("ORACLE_SHRINK");
    if (shrink && std::string(shrink) == "0") return script;
    int runs = 0;
    for (size_t i = 0; i < script.steps.size() && runs < kShrinkRuns; ++runs) {
        const Steps<Step> shorter = script.Without(i);
        if (fails(shorter))
            script = shorter;
        else
            ++i;
    }
    return script;
}

// ---- Receives from a stream peer ----

struct StreamKind {
    const char* name;
    Stream stream;
    const char* keyword;  // as in RECEIVE_<keyword>
    const char* channel;
    size_t capture;  // the most a receive takes
};

std::string StreamName(const ::testing::TestParamInfo<StreamKind>& info) { return info.param.name; }
void PrintTo(const StreamKind& kind, std::ostream* os) { *os << kind.name; }

const StreamKind kStreams[] = {
    {"TCP", Stream::Tcp, "TCP", "1", 1023},
    {"COM", Stream::Com, "COM", "4", 1023},
    {"QTX80_UART", Stream::Uart, "SERIAL", "1", 99},
    {"QTX22_RS485", Stream::Rs485, "RS485", "201", 99},
};

// `lines` as the peer sends them.
std::string Joined(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last) {
    std::string bytes;
    for (; first != last; ++first) bytes += *first + kEol;
    return bytes;
}

// The lines the peer sent whole, in order.
std::vector<std::string> WholeLines(const std::string& sent) {
    std::vector<std::string> lines;
    for (size_t from = 0;;) {
        const size_t end = sent.find(kEol, from);
        if (end == std::string::npos) return lines;
        lines.push_back(sent.substr(from, end - from));
        from = end + 2;
    }
}

class PeerStreams : public StreamPeerFixture, public ::testing::WithParamInterface<StreamKind> {
protected:
    PeerStreams() : StreamPeerFixture(GetParam().stream) {}

    // The statement lines a run's peer waits for: the round's request went
    // out, and its receives are done.
    std::string Request(int round) const {
        return std::string(GetParam().keyword) + "[" + GetParam().channel + "] \"R" + std::to_string(run_) + "." +
               std::to_string(round) + ";\"\tSuccess = 1";
    }
    std::string Done(int round) const { return "done " + std::to_string(run_) + "." + std::to_string(round); }
    // The script has read the first line of a peer that keeps sending.
    std::string FirstRead(int round) const {
        return "first read " + std::to_string(run_) + "." + std::to_string(round);
    }

    struct Receive {
        int line;
        const PeerRound* round;
        std::string pattern;
    };
    struct Text {
        std::string script;
        std::vector<Receive> receives;
    };
    Text Write(const Steps<PeerRound>& rounds, const StreamPeer& peer, const ScriptGate& gate) const {
        const std::string channel = std::string("[") + GetParam().channel + "]";
        Written w;
        Text text;
        w.Put(Config(peer));
        w.Put(gate.Config());
        for (const PeerRound& round : rounds.steps) {
            w.Put("TRANSMIT_" + std::string(GetParam().keyword) + " " + channel + " \"R" + std::to_string(run_) + "." +
                  std::to_string(round.id) + ";\";");
            // The script reads once the peer's flood has filled the ring.
            const bool waves = round.act == PeerAct::KeepsSending || round.act == PeerAct::EdgeDrop;
            if (waves) w.Put(ScriptGate::Hold());
            for (int n = 0; n < round.receives; ++n) {
                if (round.act == PeerAct::EdgeDrop && n == round.beforeSecond) SecondWave(w, round);
                const std::string pattern = static_cast<size_t>(n) < round.patterns.size() ? round.patterns[n] : "*";
                text.receives.push_back({w.line, &round, pattern});
                w.Put("RECEIVE_" + std::string(GetParam().keyword) + " " + channel + " \"" + pattern +
                      "\", TIMEOUT = " + std::to_string(round.timeoutMs) + " ELSE CONTINUE;");
                // The peer sends on; the script reads on once the rest has
                // come, so the ring is still full when it comes.
                if (n == 0 && round.act == PeerAct::KeepsSending) SecondWave(w, round);
            }
            w.Put("LOG \"" + Done(round.id) + "\";");
        }
        text.script = w.text;
        return text;
    }

    // The script lets the peer send its second wave and reads on once it
    // has reached the ring.
    void SecondWave(Written& w, const PeerRound& round) const {
        w.Put("LOG \"" + FirstRead(round.id) + "\";");
        w.Put(ScriptGate::Hold());
    }

    // The peer's part of each round, on its own thread; every wait ends
    // when the run does.
    void Play(StreamPeer& peer, ScriptGate& gate, const Steps<PeerRound>& rounds, const std::atomic<bool>& ended) {
        const auto wait = [&](const std::string& part) { return recorder.WaitForLine(part, 600000) && !ended.load(); };
        for (const PeerRound& round : rounds.steps) {
            if (!wait(Request(round.id))) return;
            std::string bytes;
            for (const std::string& line : round.lines) bytes += line + kEol;
            switch (round.act) {
            case PeerAct::Close: peer.Close(); return;
            case PeerAct::HalfThenClose:
                peer.Send(bytes.substr(0, round.lines.front().size() / 2));
                peer.Close();
                return;
            case PeerAct::KeepsSending: {
                const auto firstWave = static_cast<std::ptrdiff_t>(round.firstWave);
                if (!SendThenOpen(peer, gate, Joined(round.lines.begin(), round.lines.begin() + firstWave))) {
                    gate.Open();  // the script's hold after its first read, so that the run ends
                    return;
                }
                if (!wait(FirstRead(round.id))) return;
                SendThenOpen(peer, gate, Joined(round.lines.begin() + firstWave, round.lines.end()));
                return;
            }
            case PeerAct::EdgeDrop:
                if (!SendThenOpen(peer, gate, round.firstBytes)) {
                    gate.Open();
                    return;
                }
                if (!wait(FirstRead(round.id)) || !SendThenOpen(peer, gate, round.secondBytes)) return;
                break;
            case PeerAct::HalfThenPause: {
                const size_t half = round.lines.front().size() / 2;
                if (!peer.Send(bytes.substr(0, half)) || !wait(Done(round.id))) return;
                peer.Send(bytes.substr(half));
                break;
            }
            default: {
                size_t at = 0;
                for (const size_t chunk : round.chunks) {
                    if (!peer.Send(bytes.substr(at, chunk))) return;
                    at += chunk;
                }
            }
            }
        }
    }

    // Sends `bytes` and lets the script go on once they have reached the
    // ring; opens also when they never come, so that the run ends.
    bool SendThenOpen(StreamPeer& peer, ScriptGate& gate, const std::string& bytes) {
        const bool sent = peer.Send(bytes);
        const bool arrived = sent && arrivals_.WaitFor(bytes, kArrivalMs);
        gate.Open();
        return arrived;
    }

    std::vector<std::string> Judge(const Steps<PeerRound>& rounds) {
        ++run_;
        const std::unique_ptr<StreamPeer> peer = MakePeer();
        ScriptGate gate;
        const Text text = Write(rounds, *peer, gate);
        std::atomic<bool> ended{false};
        arrivals_.Begin();
        std::thread player([&] { Play(*peer, gate, rounds, ended); });
        const size_t before = recorder.Lines().size();
        Run(text.script);
        // Ends every wait of the peer: a line that holds each part it waits for.
        ended.store(true);
        arrivals_.End();
        std::string all = "the run ended:";
        for (const PeerRound& round : rounds.steps)
            all += " " + Request(round.id) + " " + Done(round.id) + " " + FirstRead(round.id);
        HostRecorder::OnLogLine(platform::ToUtf16(all).c_str(), 0, 0);
        player.join();
        bool overflow = false;
        for (size_t i = before; i < recorder.Lines().size(); ++i)
            overflow = overflow || recorder.Lines()[i].text.find(kOverflowText) != std::string::npos;
        crossings_ += overflow ? 1 : 0;
        const std::vector<std::string> lines = Texts(StatementsFrom(recorder, before));
        std::vector<std::string> findings = Findings(text, lines, WholeLines(peer->Sent()));
        EdgeFindings(text, lines, overflow, findings);
        return findings;
    }

    // A round that meets a drop at a part's edge knows what each receive
    // logs: the lead and the parts the ring held whole; then the read that
    // goes on with the line fails with the overflow, which ends the run, or
    // (the control) the rest of the line, and the next line whole.
    void EdgeFindings(const Text& text, const std::vector<std::string>& lines, bool overflow,
                      std::vector<std::string>& findings) const {
        const std::string keyword = "RECEIVE_" + std::string(GetParam().keyword) + "[";
        const PeerRound* round = nullptr;
        size_t n = 0;
        bool ended = false;  // the overflow ended the run
        for (const auto& [line, of, pattern] : text.receives) {
            n = of == round ? n + 1 : 0;
            round = of;
            if (of->act != PeerAct::EdgeDrop) continue;
            const std::string at = "line " + std::to_string(line) + ": ";
            const std::optional<Logged> logged = StatementAt(lines, line, keyword);
            const EdgeReceive& due = of->edge[n];
            if (ended) {
                if (logged)
                    findings.push_back(at + "\"" + logged->text + "\": logged after the overflow ended the run");
                continue;
            }
            if (!logged) {
                findings.push_back(at + "the receive logged nothing; due: " + Shortened(due));
                continue;
            }
            if (due.overflow) {
                ended = !logged->success;
                if (logged->success)
                    findings.push_back(at + "\"" + logged->text +
                                       "\": went on with a line across a drop at a part's edge; due: the overflow");
                else if (!overflow)
                    findings.push_back(at + "\"" + logged->text + "\": failed without reporting the overflow");
                continue;
            }
            if (!logged->success || Quoted(logged->text) != due.capture)
                findings.push_back(at + "\"" + logged->text +
                                   "\": not the next part or line the peer sent; due: " + Shortened(due));
        }
    }
    static std::string Shortened(const EdgeReceive& due) {
        if (due.overflow) return "the overflow";
        const std::string& c = due.capture;
        return "\"" + (c.size() > 40 ? c.substr(0, 12) + "..(" + std::to_string(c.size()) + ")" : c) + "\"";
    }

    // A capture logged `Success = 1` is bytes the peer sent in a row within
    // one of its lines, after what the last capture took: a whole line, a
    // line's first part (as long as a receive takes), or the part that
    // follows the last capture's part of the same line. A request drops
    // what came before it: the first capture after it may be the rest (or a
    // part of the rest) of a line of an earlier round that was coming while
    // it dropped, unless a receive had cut that line (its start logged, or a
    // part taken), whose rest is no line of its own. A capture after a part
    // of a line that goes on is the rest of that line (the receives between
    // took nothing): the read that meets a drop there fails, it never goes
    // on with the line after the drop. While every round so far
    // sent its lines whole and in time, a receive takes a line while its
    // round has one left.
    std::vector<std::string> Findings(const Text& text, const std::vector<std::string>& lines,
                                      const std::vector<std::string>& sent) const {
        std::vector<std::string> findings;
        const std::string keyword = "RECEIVE_" + std::string(GetParam().keyword) + "[";
        std::vector<bool> cut(sent.size());
        std::optional<Place> last;  // where the last capture ended
        bool clean = true;
        const PeerRound* round = nullptr;
        size_t left = 0;        // the clean round's lines not yet taken
        bool captured = false;  // a capture since the round's request
        // The last receive took a part of a line that goes on: the next
        // capture is its rest, or the read fails.
        std::optional<Place> goesOn;
        for (const auto& [line, of, pattern] : text.receives) {
            if (of != round) {
                round = of;
                clean = clean && of->Clean();
                left = of->lines.size();
                captured = false;
                goesOn.reset();
            }
            const std::string at = "line " + std::to_string(line) + ": ";
            const std::optional<Logged> logged = StatementAt(lines, line, keyword);
            if (!logged) {
                if (clean) findings.push_back(at + "the receive logged nothing");
                continue;
            }
            const std::string capture = Quoted(logged->text);
            const size_t from = last ? last->line + 1 : 0;
            // A receive with a pattern takes its line whole and judges it.
            if (pattern != "*" && left > 0) {
                const std::string& next = of->lines[of->lines.size() - left--];
                captured = true;
                if (capture != next) {
                    findings.push_back(at + "\"" + logged->text + "\": not the round's next line");
                    continue;
                }
                if (logged->success != PatternMeets(pattern, next))
                    findings.push_back(at + "\"" + logged->text + "\": a wrong verdict on the pattern \"" + pattern +
                                       "\"");
                const auto taken = std::find(sent.begin() + static_cast<std::ptrdiff_t>(from), sent.end(), next);
                if (taken != sent.end()) last = Place{static_cast<size_t>(taken - sent.begin()), next.size()};
                continue;
            }
            if (!logged->success) {
                // One that took bytes leaves the rest of their line to be skipped.
                if (!capture.empty()) goesOn.reset();
                if (clean && left > 0)
                    findings.push_back(at + "\"" + logged->text + "\" though a line of the round came");
                // A start it logged cuts that line.
                for (size_t j = from; j < sent.size() && !capture.empty(); ++j)
                    if (sent[j].rfind(capture, 0) == 0) cut[j] = true;
                continue;
            }
            const std::optional<Place> taken =
                capture.empty() ? std::nullopt : Taken(capture, last, !captured, of->id, sent, cut);
            if (!taken) {
                findings.push_back(at + "\"" + logged->text +
                                   "\": not what the peer sent in a row after the last capture");
                continue;
            }
            if (goesOn && (taken->line != goesOn->line || taken->end != goesOn->end + capture.size()))
                findings.push_back(
                    at + "\"" + logged->text +
                    "\": went on with a line across a drop: not the rest of the line its last part left");
            const bool lineEnds = taken->end == sent[taken->line].size();
            goesOn = lineEnds ? std::nullopt : taken;
            if (!lineEnds) cut[taken->line] = true;
            if (lineEnds && RoundOf(sent[taken->line]) == of->id && left > 0) --left;
            captured = true;
            last = taken;
        }
        return findings;
    }
    // Where in the peer's lines a capture ended.
    struct Place {
        size_t line;
        size_t end;
    };
    // Where `capture` lies in the peer's lines by the rules above, or none.
    std::optional<Place> Taken(const std::string& capture, const std::optional<Place>& last, bool firstAfterRequest,
                               int round, const std::vector<std::string>& sent, const std::vector<bool>& cut) const {
        // A capture ends its line or is as long as a receive takes.
        const auto ends = [&](const std::string& s, size_t end) {
            return end == s.size() || capture.size() == GetParam().capture;
        };
        if (last && last->end < sent[last->line].size()) {
            const std::string& s = sent[last->line];
            if (s.compare(last->end, capture.size(), capture) == 0 && ends(s, last->end + capture.size()))
                return Place{last->line, last->end + capture.size()};
        }
        for (size_t j = last ? last->line + 1 : 0; j < sent.size(); ++j) {
            const std::string& s = sent[j];
            if (s.compare(0, capture.size(), capture) == 0 && ends(s, capture.size())) return Place{j, capture.size()};
            if (!firstAfterRequest || cut[j] || RoundOf(s) >= round) continue;
            for (size_t at = s.find(capture, 1); at != std::string::npos; at = s.find(capture, at + 1))
                if (ends(s, at + capture.size())) return Place{j, at + capture.size()};
        }
        return std::nullopt;
    }
    // The round a line of the peer's was sent in: its name leads.
    static int RoundOf(const std::string& line) { return std::atoi(line.c_str() + 1); }

    std::string Shown(const Steps<PeerRound>& rounds) {
        const std::unique_ptr<StreamPeer> peer = MakePeer();
        const ScriptGate gate;
        std::string shown = Write(rounds, *peer, gate).script + "the peer's part:\n";
        static const char* const kActs[] = {"whole",
                                            "chunks",
                                            "flood",
                                            "half then pause",
                                            "half then close",
                                            "close",
                                            "line longer than the capture",
                                            "flood, more while the script reads",
                                            "a line's rest dropped at a part's edge"};
        for (const PeerRound& round : rounds.steps) {
            shown += "  round " + std::to_string(round.id) + ": " + kActs[static_cast<int>(round.act)] + ", " +
                     std::to_string(round.lines.size()) + " lines in " + std::to_string(round.chunks.size()) +
                     " pieces:";
            for (const std::string& line : round.lines)
                shown +=
                    " " + (line.size() > 40 ? line.substr(0, 12) + "..(" + std::to_string(line.size()) + ")" : line);
            if (round.act == PeerAct::EdgeDrop)
                shown += std::string(round.dropped ? ", rest dropped " : ", rest sent later (control) ") +
                         std::to_string(round.beyondEdge) + " from the edge";
            shown += "\n";
        }
        return shown;
    }

    int run_ = 0;
    int crossings_ = 0;  // runs whose receive met a drop inside its capture
    RingArrivals arrivals_;
};

TEST_P(PeerStreams, EveryCaptureIsWhatThePeerSentInARow) {
    bool keepsSending = false;
    std::set<int> edgeDrops;  // where against a part's edge the runs' drops fell
    for (const uint32_t seed : Seeds()) {
        PeerScriptGenerator generator(seed);
        Steps<PeerRound> script = generator.Rounds(kRing, GetParam().capture);
        generator.Patterns(script, GetParam().capture);
        generator.EdgeDrops(script, kRing, GetParam().capture);
        for (const PeerRound& round : script.steps) {
            keepsSending = keepsSending || round.act == PeerAct::KeepsSending;
            if (round.act == PeerAct::EdgeDrop && round.dropped) edgeDrops.insert(round.beyondEdge);
        }
        const std::vector<std::string> findings = Judge(script);
        if (findings.empty()) continue;
        const Steps<PeerRound> shortest =
            Shrink<PeerRound>(script, [&](const Steps<PeerRound>& s) { return !Judge(s).empty(); });
        ADD_FAILURE() << Report(GetParam().name, seed, findings, Judge(shortest), Shown(shortest));
    }
    // A peer that keeps sending while the script reads makes a capture meet
    // a drop, which fails: the rule above is put to the test.
    if (keepsSending) {
        EXPECT_GT(crossings_, 0) << "no receive met bytes the full ring dropped";
    }
    // The fixed set drops a line's rest at every place against a part's
    // edge the channel can have.
    if (FixedSeeds() && Seeds().size() >= kSeeds.size()) {
        const std::vector<int> placements = EdgePlacements(kRing, GetParam().capture);
        EXPECT_EQ(std::set<int>(placements.begin(), placements.end()), edgeDrops)
            << "the runs' drops did not fall at, one before and one after a part's edge where the channel has them";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStream, PeerStreams, ::testing::ValuesIn(kStreams), StreamName);

// ---- CAN frames ----

constexpr int64_t kHighestStandardId = 0x7FF;
constexpr int64_t kHighestExtendedId = 0x1FFFFFFF;
// The CAN transmission packet: 'm' 14, sequence, channel, the identifier
// (4 bytes, least significant first), the length and the data.
constexpr uint8_t kCanTransmit = 14;
constexpr size_t kCanIdAt = 4;
constexpr size_t kCanLengthAt = 8;
constexpr size_t kCanDataAt = 9;

struct CanModel {
    const char* name;
    int32_t code;
    int32_t connection;
    bool tcp;
    const char* channel;
    std::function<std::unique_ptr<qtxsim::SimModel>()> make;
};

std::string CanName(const ::testing::TestParamInfo<CanModel>& info) { return info.param.name; }
void PrintTo(const CanModel& model, std::ostream* os) { *os << model.name; }

const CanModel kCanModels[] = {
    {"QTX80E", 5, ConnectionNetwork, true, "1", [] { return std::make_unique<qtxsim::Qtx80eModel>(); }},
    {"QTX22", 9, ConnectionFtdiUsb, false, "201", [] { return std::make_unique<qtxsim::CardModel>(2); }},
};

// A frame as the board took it, decoded here.
struct Frame {
    uint32_t identifier;
    std::string data;
};

std::vector<Frame> CanFrames(const std::vector<qtxsim::ReceivedPacket>& packets) {
    std::vector<Frame> frames;
    for (const qtxsim::ReceivedPacket& p : packets) {
        const qtxsim::Bytes& b = p.bytes;
        if (b.size() <= kCanLengthAt || b[0] != 'm' || b[1] != kCanTransmit) continue;
        uint32_t identifier = 0;
        for (size_t i = 0; i < 4; ++i) identifier |= static_cast<uint32_t>(b[kCanIdAt + i]) << (8 * i);
        const size_t length = std::min<size_t>(b[kCanLengthAt], b.size() - kCanDataAt);
        frames.push_back({identifier, std::string(b.begin() + kCanDataAt, b.begin() + kCanDataAt + length)});
    }
    return frames;
}

class PeerCan : public ScriptFixture, public ::testing::WithParamInterface<CanModel> {
protected:
    PeerCan() : board(GetParam().make(), true) {}
    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, board, GetParam().code, GetParam().connection, GetParam().tcp);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }
    void TearDown() override {
        ScriptFixture::TearDown();
        Transports() = TransportFactory::Default();
    }

    std::string Write(const Steps<CanStep>& frames, bool extended) const {
        const std::string channel = std::string("[") + GetParam().channel + "]";
        Written w;
        w.Put("CONFIG_CAN " + channel + " BAUDRATE = 250000, EXTID = " + (extended ? "ON" : "OFF") + ";");
        for (const CanStep& step : frames.steps)
            w.Put("TRANSMIT_CAN " + channel + " \"" + step.data + "\", ID = " + step.written + ";");
        return w.text;
    }

    // Each transmission runs alone, since a refused one ends its run. One
    // logged `Success = 1` carries an identifier the channel takes, and the
    // board received one frame for it, with exactly that identifier and
    // data; a refused one sent nothing; one the channel takes is never
    // refused.
    std::vector<std::string> Judge(const Steps<CanStep>& frames, bool extended) {
        std::vector<std::string> findings;
        for (const CanStep& step : frames.steps) JudgeOne(step, extended, findings);
        return findings;
    }
    void JudgeOne(const CanStep& step, bool extended, std::vector<std::string>& findings) {
        const size_t before = board.Received().size();
        const size_t linesBefore = recorder.Lines().size();
        Run(Write({{step}}, extended));
        const std::vector<qtxsim::ReceivedPacket> all = board.Received();
        const std::vector<Frame> sent = CanFrames(
            std::vector<qtxsim::ReceivedPacket>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()));
        const std::string at = "ID = " + step.written + ": ";
        const std::optional<Logged> logged =
            StatementAt(Texts(StatementsFrom(recorder, linesBefore)), 2, "TRANSMIT_CAN[");
        if (!logged) {
            findings.push_back(at + "the transmission logged nothing");
            return;
        }
        const int64_t highest = extended ? kHighestExtendedId : kHighestStandardId;
        const bool takes = step.value && *step.value >= 0 && *step.value <= highest;
        if (!logged->success) {
            if (takes) findings.push_back(at + "\"" + logged->text + "\": refused an identifier the channel takes");
            if (!sent.empty())
                findings.push_back(at + "\"" + logged->text + "\": refused, yet the board received a frame");
            return;
        }
        if (!takes) findings.push_back(at + "\"" + logged->text + "\": an identifier the channel cannot take");
        if (sent.size() != 1) {
            findings.push_back(at + "\"" + logged->text + "\": the board received " + std::to_string(sent.size()) +
                               " frames for it");
            return;
        }
        if (!step.value || sent[0].identifier != static_cast<uint32_t>(*step.value) || sent[0].data != step.data)
            findings.push_back(at + "\"" + logged->text + "\": the board received identifier " +
                               std::to_string(sent[0].identifier) + " with \"" + sent[0].data + "\"");
    }

    UsbOverPty usb;
    qtxsim::SimBoard board;
};

TEST_P(PeerCan, EveryFrameLoggedSentIsTheFrameTheBoardReceived) {
    for (const uint32_t seed : Seeds()) {
        for (const bool extended : {false, true}) {
            const Steps<CanStep> script = PeerScriptGenerator(seed).CanFrames(extended);
            const std::vector<std::string> findings = Judge(script, extended);
            if (findings.empty()) continue;
            const Steps<CanStep> shortest =
                Shrink<CanStep>(script, [&](const Steps<CanStep>& s) { return !Judge(s, extended).empty(); });
            ADD_FAILURE() << Report(GetParam().name, seed, findings, Judge(shortest, extended),
                                    Write(shortest, extended));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCanModel, PeerCan, ::testing::ValuesIn(kCanModels), CanName);

// ---- TCP ports ----

using Listener = testsupport::LoopbackListener;

class PeerPorts : public ScriptFixture {
protected:
    // The number a step writes, none for a text.
    std::optional<int64_t> Value(const PortStep& step) const {
        if (step.text) return std::nullopt;
        return step.absolute ? *step.absolute : listener.Port() + step.offset;
    }
    std::string Write(const Steps<PortStep>& ports) const {
        Written w;
        for (const PortStep& step : ports.steps) {
            const std::optional<int64_t> value = Value(step);
            w.Put("CONFIG_TCP [1] HOST = \"127.0.0.1\", PORT = " + (value ? std::to_string(*value) : "\"abc\"") +
                  ", EOL = NONE;");
        }
        return w.text;
    }

    // Each port runs alone, since a refused one ends its run. A CONFIG_TCP
    // logged `Success = 1` wrote the listener's port, and the listener took
    // one connection for it, none for a refused one; the listener's port is
    // never refused.
    std::vector<std::string> Judge(const Steps<PortStep>& ports) {
        std::vector<std::string> findings;
        for (const PortStep& step : ports.steps) JudgeOne(step, findings);
        return findings;
    }
    void JudgeOne(const PortStep& step, std::vector<std::string>& findings) {
        listener.Accepted();
        const size_t linesBefore = recorder.Lines().size();
        const std::string text = Write({{step}});
        Run(text);
        const std::vector<std::string> lines = Texts(StatementsFrom(recorder, linesBefore));
        const std::string at = text.substr(0, text.size() - 1) + ": ";
        const std::optional<Logged> statement = StatementAt(lines, 1, "CONFIG_TCP");
        const int accepted = listener.Accepted();
        if (!statement) {
            findings.push_back(at + "the statement logged nothing");
            return;
        }
        const bool listening = Value(step) == listener.Port();
        if (statement->success && !listening)
            findings.push_back(at + "\"" + statement->text + "\": a port other than the listener's " +
                               std::to_string(listener.Port()));
        if (!statement->success && listening)
            findings.push_back(at + "\"" + statement->text + "\": refused the listener's port");
        if (accepted != (statement->success ? 1 : 0))
            findings.push_back(at + "the listener took " + std::to_string(accepted) + " connections");
    }

    Listener listener;
};

TEST_F(PeerPorts, AConnectionIsMadeOnlyToThePortAsWritten) {
    ASSERT_GT(listener.Port(), 0);
    for (const uint32_t seed : Seeds()) {
        const Steps<PortStep> script = PeerScriptGenerator(seed).Ports();
        const std::vector<std::string> findings = Judge(script);
        if (findings.empty()) continue;
        const Steps<PortStep> shortest =
            Shrink<PortStep>(script, [&](const Steps<PortStep>& s) { return !Judge(s).empty(); });
        ADD_FAILURE() << Report("CONFIG_TCP", seed, findings, Judge(shortest), Write(shortest));
    }
}

// ---- Serial fields ----

constexpr char kFieldPackets[] =
    "[PACKETDEFINITIONS]\nENDIANESS = LSBYTE_FIRST;\n[TX]\n$F: SIZE = 2, DEFAULT = 7;\n[RX]\n$R: SIZE = 2;\n";
// The board's packet that carries UART data, both ways.
constexpr uint8_t kUartData = 'g';
constexpr int64_t kLowestFieldValue = -32768;
constexpr int64_t kHighestFieldValue = 65535;
// A hang guard, no timing guess: a unit's answer the engine has not taken
// in by then is lost.
constexpr int kAnswerLostMs = 10000;

struct FieldModel {
    const char* name;
    int32_t code;
    int32_t connection;
    const char* channel;
    std::function<std::unique_ptr<qtxsim::SimModel>()> make;
    std::function<qtxsim::Bytes(const qtxsim::Bytes&)> answer;
};

std::string FieldName(const ::testing::TestParamInfo<FieldModel>& info) { return info.param.name; }
void PrintTo(const FieldModel& model, std::ostream* os) { *os << model.name; }

const FieldModel kFieldModels[] = {
    {"QTX80", 1, ConnectionComPort, "1", [] { return std::make_unique<qtxsim::Qtx80Model>(); },
     qtxsim::Qtx80Model::UartPacket},
    {"QTX21", 8, ConnectionFtdiUsb, "101", [] { return std::make_unique<qtxsim::CardModel>(1); },
     qtxsim::CardModel::UartPacket},
};

// The number a statement line logs after `key`.
std::optional<int64_t> LoggedNumber(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return std::nullopt;
    return std::strtoll(text.c_str() + at + key.size(), nullptr, 10);
}

class PeerFields : public ScriptFixture, public ::testing::WithParamInterface<FieldModel> {
protected:
    PeerFields() : board(GetParam().make(), true) {}
    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, board, GetParam().code, GetParam().connection);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
        ASSERT_EQ(0, Run(kFieldPackets));
        // Until its channel is configured the board sends the transmit
        // packet by itself; the configuration is acknowledged only after
        // those packets reached the board, so the unit hears none of them.
        ASSERT_EQ(0, Run(Configure()));
        // The unit behind the UART answers the transmissions its plan says;
        // what it heard is recorded before its answer goes out.
        board.SetObserver([this](const qtxsim::ReceivedPacket& packet) {
            if (packet.bytes.empty() || packet.bytes[0] != kUartData) return;
            std::lock_guard<std::mutex> g(unitLock);
            const size_t k = heard++;
            const bool answers = k < plan.size() && plan[k].answers;
            events.Heard(qtxsim::Bytes(packet.bytes.begin() + 1, packet.bytes.end()), answers);
            if (!answers) return;
            const uint16_t a = plan[k].answer;
            board.SendPacket(GetParam().answer({static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(a >> 8)}));
        });
    }
    void TearDown() override {
        board.SetObserver(nullptr);
        ScriptFixture::TearDown();
        Transports() = TransportFactory::Default();
    }

    std::string Configure() const {
        return std::string("CONFIG_SERIAL [") + GetParam().channel +
               "] BAUDRATE = 9600, PARITY = NONE, TXMODE = MANUAL, RXMODE = AUTO, RXTHRESHOLD = 10, RXTIMEOUT = 10, "
               "STXMODE = OFF;";
    }
    // The value a step's test expects: the unit's last answer, or another.
    static int64_t Expected(const FieldStep& step, std::optional<uint16_t> last) {
        const int64_t answer = last ? *last : 0;
        return step.expectAnswer ? answer : answer + 1;
    }

    struct Text {
        std::string script;
        std::vector<int> lines;  // each step's first line
    };
    Text Write(const Steps<FieldStep>& fields, const ScriptGate& gate) const {
        const std::string c = std::string("[") + GetParam().channel + "]";
        Written w;
        Text text;
        w.Put(Configure());
        w.Put(gate.Config());
        // A silent step's test expects the unit's earlier answer, which it
        // must not read as the answer to its own packet.
        std::optional<uint16_t> earlier;
        for (const FieldStep& step : fields.steps) {
            text.lines.push_back(w.line);
            if (step.configureAgain) w.Put(Configure());
            const std::optional<uint16_t> last = step.answers ? std::optional<uint16_t>(step.answer) : earlier;
            if (step.answers) earlier = step.answer;
            w.Put("SET_SERIALFIELD [1] $F = " + step.written + ";");
            w.Put("TRANSMIT_SERIAL " + c + ";");
            // Read once the engine has taken in the unit's answer, if any.
            w.Put(ScriptGate::Hold());
            w.Put("TEST_SERIALFIELD [1] [$R] EXPECT == " + std::to_string(Expected(step, last)) + ";");
        }
        text.script = w.text;
        return text;
    }

    // What the unit heard as a step's transmission, and what became of its
    // answer: taken in by the engine at all, and before the gate of that
    // step opened (the script read the field only after it), or lost (the
    // gate opened on the hang guard).
    struct Exchange {
        qtxsim::Bytes heard;
        bool answered = false;
        bool taken = false;
        bool landed = false;
        bool lost = false;
    };
    // The exchanges of a run from its events: the engine takes in the
    // unit's answers in the order they went out, and the test opens one
    // gate per step, in order.
    static std::vector<Exchange> Exchanges(const std::vector<FieldEvents::Event>& events) {
        std::vector<Exchange> exchanges;
        std::deque<size_t> awaited;  // answered steps whose answer is not yet taken
        size_t opened = 0;
        for (const FieldEvents::Event& e : events) {
            switch (e.kind) {
            case FieldEvents::Kind::Heard:
                if (e.answered) awaited.push_back(exchanges.size());
                exchanges.push_back({e.bytes, e.answered});
                break;
            case FieldEvents::Kind::Taken:
                if (awaited.empty()) break;
                exchanges[awaited.front()].taken = true;
                awaited.pop_front();
                break;
            case FieldEvents::Kind::Opened:
                if (opened < exchanges.size()) {
                    Exchange& exchange = exchanges[opened];
                    exchange.landed = exchange.taken;
                    exchange.lost = exchange.answered && !exchange.taken;
                }
                ++opened;
                break;
            case FieldEvents::Kind::Ended: break;
            }
        }
        return exchanges;
    }

    // Opens each step's gate once the unit has heard the step's packet and
    // the engine has taken in every answer the unit sent; the wait's bound
    // only guards against a hang (the events then show the answer lost).
    void OpenGates(ScriptGate& gate, size_t steps) {
        for (size_t k = 0; k < steps; ++k) {
            events.WaitForAnswersTaken(k + 1, kAnswerLostMs);
            if (events.Ended()) return;
            events.Opened();
            gate.Open();
        }
    }

    // A transmission sends the field as the last SET_SERIALFIELD that
    // succeeded set it, which takes only what the field holds (a refused
    // one ends the run). A receive test logged `Success = 1` read the
    // unit's answer to the packet transmitted before it, and it met the
    // limit; with no such answer it fails. Every answer reaches the engine,
    // and one it took in before the test that meets the limit passes. A run
    // stops only at a statement that failed.
    std::vector<std::string> Judge(const Steps<FieldStep>& fields) {
        {
            std::lock_guard<std::mutex> g(unitLock);
            plan = fields.steps;
            heard = 0;
        }
        ScriptGate gate;
        const Text text = Write(fields, gate);
        events.Begin();
        std::thread opener([&] { OpenGates(gate, fields.steps.size()); });
        const size_t linesBefore = recorder.Lines().size();
        Run(text.script);
        events.End();
        opener.join();
        const std::vector<LogLine> lines = StatementsFrom(recorder, linesBefore);
        const std::vector<Exchange> exchanges = Exchanges(events.Items());
        const auto find = [&](int line, const std::string& keyword) -> const LogLine* {
            const std::string head = LinePrefix(line) + keyword;
            for (const LogLine& l : lines)
                if (l.text.rfind(head, 0) == 0) return &l;
            return nullptr;
        };
        std::vector<std::string> findings;
        int64_t field = 7;   // the transmit field's default
        bool stops = false;  // the last statement failed: the run may end there
        for (size_t k = 0; k < fields.steps.size(); ++k) {
            const FieldStep& step = fields.steps[k];
            int line = text.lines[k];
            const std::string at = "line " + std::to_string(line) + ": ";
            const auto missing = [&](const char* what) {
                if (!stops) findings.push_back(at + "the run stopped before its " + what + " though nothing failed");
            };
            if (step.configureAgain) {
                if (!find(line++, "CONFIG_SERIAL")) return missing("configuration"), findings;
            }
            // A refused value logs no line of its own: the run ends there.
            ++line;
            const bool fits = step.value && *step.value >= kLowestFieldValue && *step.value <= kHighestFieldValue;
            const bool taken = find(line++, "TRANSMIT_SERIAL") != nullptr;
            if (taken && !fits)
                findings.push_back(at + "SET_SERIALFIELD took " + step.written + ", which the field cannot hold");
            if (!taken) {
                if (fits && !stops)
                    findings.push_back(at + "SET_SERIALFIELD refused " + step.written + ", which the field holds");
                return findings;
            }
            if (step.value) field = *step.value;
            const qtxsim::Bytes wanted{static_cast<uint8_t>(field & 0xFF), static_cast<uint8_t>((field >> 8) & 0xFF)};
            // The field ends the data packet.
            const Exchange none;
            const Exchange& exchange = k < exchanges.size() ? exchanges[k] : none;
            if (exchange.heard.size() < wanted.size() ||
                !std::equal(wanted.rbegin(), wanted.rend(), exchange.heard.rbegin()))
                findings.push_back(at + "the board's UART did not send the field " + std::to_string(field) +
                                   Shown(exchanges, k));
            if (!find(line++, "RECEIVE_TCP")) return missing("hold"), findings;
            if (exchange.lost)
                findings.push_back(at + "the unit answered " + std::to_string(step.answer) +
                                   ", which never reached the engine");
            const LogLine* test = find(line, "TEST_SERIALFIELD");
            // The answer to this step's packet that reached the engine.
            const std::optional<uint16_t> last =
                exchange.answered && exchange.taken ? std::optional<uint16_t>(step.answer) : std::nullopt;
            // A test with no packet to read logs no line of its own.
            if (!test) {
                if (exchange.landed)
                    findings.push_back(at + "the test found no packet though the unit answered " +
                                       std::to_string(step.answer));
                return findings;
            }
            const bool success = test->text.find("Success = 1") != std::string::npos;
            const std::optional<int64_t> value = LoggedNumber(test->text, "Value = ");
            const int64_t expected = Expected(step, last);
            stops = !success;
            if (success && (!last || value != *last || *value != expected))
                findings.push_back(at + "\"" + test->text + "\": " +
                                   (last ? "the unit's last answer was " + std::to_string(*last)
                                         : std::string("no answer to the packet before it")));
            if (!success && exchange.landed && expected == *last)
                findings.push_back(at + "\"" + test->text + "\": failed though the unit answered " +
                                   std::to_string(*last));
        }
        return findings;
    }

    static std::string Shown(const std::vector<Exchange>& exchanges, size_t k) {
        if (k >= exchanges.size()) return ": it sent nothing";
        std::string shown = ": it sent";
        for (const uint8_t b : exchanges[k].heard) shown += " " + std::to_string(b);
        return shown;
    }

    UsbOverPty usb;
    qtxsim::SimBoard board;
    FieldEvents events;
    std::mutex unitLock;
    std::vector<FieldStep> plan;  // the run's steps, for the unit
    size_t heard = 0;             // the packets the unit heard in the run
};

TEST_P(PeerFields, EveryFieldIsWhatTheUartCarried) {
    for (const uint32_t seed : Seeds()) {
        const Steps<FieldStep> script = PeerScriptGenerator(seed).Fields();
        const std::vector<std::string> findings = Judge(script);
        if (findings.empty()) continue;
        const Steps<FieldStep> shortest =
            Shrink<FieldStep>(script, [&](const Steps<FieldStep>& s) { return !Judge(s).empty(); });
        const ScriptGate gate;  // its port, as the runs' scripts show theirs
        std::string shown = Write(shortest, gate).script + "the unit:";
        for (const FieldStep& step : shortest.steps)
            shown += step.answers ? " answers " + std::to_string(step.answer) : std::string(" silent");
        ADD_FAILURE() << Report(GetParam().name, seed, findings, Judge(shortest), shown);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFieldModel, PeerFields, ::testing::ValuesIn(kFieldModels), FieldName);

}  // namespace
}  // namespace calvex::test
