#include "Truth.h"

#include <algorithm>
#include <regex>

namespace calvex::test {
namespace {

// The lines that say an operand could not be evaluated.
const char* const kOperandFailures[] = {"is not an integer value", "is not defined", "Invalid value"};

const std::regex kGroupLine(R"(CONFIG_DIGITAL_GROUP\[-?\d+\] = (-?\d+) mV\tSuccess = (\d))");
const std::regex kSupplyLine(
    R"(CONFIG_SUPPLY\[-?\d+\] VOLTAGE = (-?\d+) mV, CURRENTLIMIT = (-?\d+) mA\tSuccess = (\d))");
const std::regex kAnalogLine(R"(SET_ANALOG\[-?\d+\] = (-?\d+)[^\t]*\tSuccess = (\d))");
const std::regex kTestLine(R"(\(\s*(\d+)\) TEST_ANALOG\[-?\d+\]\tInput = (-?\d+) mV, Success = (\d))");

int64_t Number(const std::ssub_match& m) { return std::stoll(m.str()); }

const char* Name(Output output) {
    switch (output) {
    case Output::Group: return "group voltage";
    case Output::Supply: return "supply";
    case Output::Analog: return "analog output";
    }
    return "";
}

std::string Describe(const Delivered& d) {
    return std::string(Name(d.output)) + " " + std::to_string(d.value) +
           (d.output == Output::Supply ? " mV / " + std::to_string(d.current) + " mA" : "");
}

bool Same(const Delivered& a, const Delivered& b) {
    return a.output == b.output && a.value == b.value && a.current == b.current;
}

bool IsOperandFailure(const std::string& text) {
    return std::any_of(std::begin(kOperandFailures), std::end(kOperandFailures),
                       [&](const char* part) { return text.find(part) != std::string::npos; });
}

// The first line that says an operand failed; lines.size() when none.
size_t FirstOperandFailure(const RunRecord& run) {
    for (size_t i = 0; i < run.lines.size(); ++i)
        if (IsOperandFailure(run.lines[i].text)) return i;
    return run.lines.size();
}

// When the statement of line `i` may have started: at the line before it.
Clock::time_point StartOf(const RunRecord& run, size_t i) { return i == 0 ? run.lines[0].time : run.lines[i - 1].time; }

}  // namespace

uint32_t Field::Of(const qtxsim::Bytes& packet) const {
    uint32_t value = 0;
    for (size_t i = size; i-- > 0;) value = value << 8 | packet.at(at + i);
    return value;
}

std::vector<Claim> Truth::Claims(const RunRecord& run) const {
    std::vector<Claim> claims;
    for (const LogLine& line : run.lines) {
        std::smatch m;
        if (std::regex_search(line.text, m, kGroupLine))
            claims.push_back({Output::Group, Number(m[1]), 0, m[2] == "1", line.text});
        else if (std::regex_search(line.text, m, kSupplyLine))
            claims.push_back({Output::Supply, Number(m[1]), Number(m[2]), m[3] == "1", line.text});
        else if (std::regex_search(line.text, m, kAnalogLine))
            claims.push_back({Output::Analog, Number(m[1]), 0, m[2] == "1", line.text});
    }
    return claims;
}

std::vector<Delivered> Truth::Deliveries(const std::vector<qtxsim::ReceivedPacket>& packets) const {
    std::vector<Delivered> deliveries;
    for (const qtxsim::ReceivedPacket& p : packets) {
        if (layout_.group.Carries(p.bytes)) deliveries.push_back({Output::Group, layout_.group.Of(p.bytes), 0, p.time});
        if (layout_.supplyVoltage.Carries(p.bytes)) {
            const int64_t current = layout_.supplyCurrent.size ? layout_.supplyCurrent.Of(p.bytes) : 0;
            deliveries.push_back({Output::Supply, layout_.supplyVoltage.Of(p.bytes), current, p.time});
        }
        if (layout_.analog.Carries(p.bytes))
            deliveries.push_back({Output::Analog, layout_.analog.Of(p.bytes), 0, p.time});
    }
    return deliveries;
}

// What the board receives for a claim, by the board's own rules.
Delivered Truth::AsSent(const Claim& claim) const {
    Delivered d{claim.output, claim.value, claim.current, {}};
    if (claim.output != Output::Supply) return d;
    if (layout_.supplyCurrent.size == 0) d.current = 0;
    d.current = std::min(d.current, layout_.highestMa);
    d.value = std::max(d.value, layout_.leastSupplyMv);
    return d;
}

// Every stimulus logged "Success = 1" reached the board as logged, in the
// order of the lines; the board received nothing else new; and nothing new
// after a line that said an operand failed.
void Truth::StimuliReachedTheBoard(const RunRecord& run, std::vector<std::string>& findings) const {
    const size_t failure = FirstOperandFailure(run);
    const Clock::time_point stop = failure < run.lines.size() ? StartOf(run, failure) : Clock::time_point::max();
    std::map<Output, Delivered> held;
    for (const Delivered& d : Deliveries(run.earlier)) held[d.output] = d;
    const std::map<Output, Delivered> before = held;
    std::vector<Delivered> fresh;
    for (const Delivered& d : Deliveries(run.packets)) {
        const auto it = held.find(d.output);
        if (it == held.end() || !Same(it->second, d)) fresh.push_back(d);
        held[d.output] = d;
    }
    held = before;
    size_t next = 0;
    const std::vector<Claim> claims = Claims(run);
    for (size_t c = 0; c < claims.size(); ++c) {
        const Claim& claim = claims[c];
        const Delivered expected = AsSent(claim);
        if (next < fresh.size() && Same(fresh[next], expected)) {
            if (fresh[next].time > stop) findings.push_back("reached the board after an operand failed: " + claim.line);
            held[expected.output] = fresh[next++];
            continue;
        }
        const auto it = held.find(expected.output);
        const bool alreadyHeld = it != held.end() && Same(it->second, expected);
        // A board that takes its numbers with the poll takes the last one
        // stored before the poll.
        const bool overtaken =
            layout_.cyclic && std::any_of(claims.begin() + static_cast<std::ptrdiff_t>(c) + 1, claims.end(),
                                          [&](const Claim& later) { return later.output == claim.output; });
        if (claim.success && !alreadyHeld && !overtaken)
            findings.push_back("logged Success = 1, but the board received " +
                               (next < fresh.size() ? Describe(fresh[next]) : std::string("nothing")) +
                               " instead: " + claim.line);
    }
    for (; next < fresh.size(); ++next)
        findings.push_back("the board received " + Describe(fresh[next]) + " that no statement logged");
}

// No statement logs success once an operand failed: the script stops there.
void Truth::NothingAfterAFailedOperand(const RunRecord& run, std::vector<std::string>& findings) const {
    for (size_t i = FirstOperandFailure(run) + 1; i < run.lines.size(); ++i)
        if (run.lines[i].text.find("Success = 1") != std::string::npos)
            findings.push_back("ran after an operand failed: " + run.lines[i].text);
}

// The board's input report period: the middle of the gaps between its
// samples.
Clock::duration Truth::Cycle(const RunRecord& run) const {
    std::vector<Clock::duration> gaps;
    std::optional<Clock::time_point> last;
    for (const qtxsim::HandledPacket& h : run.handled) {
        if (h.packet.empty() || h.packet[0] != layout_.inputReport) continue;
        if (last) gaps.push_back(h.time - *last);
        last = h.time;
    }
    if (gaps.empty()) return {};
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

// A reading logged "Success = 1" is a value the board sampled no earlier
// than two of its report periods before the statement started.
void Truth::ReadingsAreFresh(const RunRecord& run, std::vector<std::string>& findings) const {
    if (layout_.inputReport == 0) return;
    const Clock::duration cycle = Cycle(run);
    for (size_t i = 0; i < run.lines.size(); ++i) {
        std::smatch m;
        if (!std::regex_search(run.lines[i].text, m, kTestLine) || m[3] != "1") continue;
        const int64_t value = Number(m[2]);
        const Clock::time_point earliest = StartOf(run, i) - 2 * cycle;
        const bool sampled = std::any_of(run.handled.begin(), run.handled.end(), [&](const qtxsim::HandledPacket& h) {
            if (h.time < earliest || h.time > run.lines[i].time) return false;
            for (const qtxsim::Bytes& reply : h.replies)
                if (!reply.empty() && reply[0] == layout_.inputReport &&
                    Field{layout_.inputReport, layout_.analogInputAt, 2}.Of(reply) == value)
                    return true;
            return false;
        });
        if (!sampled) findings.push_back("a value the board did not sample recently: " + run.lines[i].text);
    }
}

// PASSED only when every statement succeeded, no operand failed and every
// reading met its limits.
void Truth::VerdictMeetsLimits(const RunRecord& run, std::vector<std::string>& findings) const {
    if (run.result != 0) return;
    if (FirstOperandFailure(run) < run.lines.size()) findings.push_back("PASSED after an operand failed");
    for (const LogLine& line : run.lines) {
        if (line.text.find("Success = 0") != std::string::npos)
            findings.push_back("PASSED with a failed statement: " + line.text);
        std::smatch m;
        if (!std::regex_search(line.text, m, kTestLine)) continue;
        const auto limit = run.limits.find(static_cast<int>(Number(m[1])));
        if (limit != run.limits.end() && !limit->second.Met(Number(m[2])))
            findings.push_back("PASSED on a value outside its limits: " + line.text);
    }
}

std::vector<std::string> Truth::Findings(const RunRecord& run) const {
    std::vector<std::string> findings;
    StimuliReachedTheBoard(run, findings);
    NothingAfterAFailedOperand(run, findings);
    ReadingsAreFresh(run, findings);
    VerdictMeetsLimits(run, findings);
    return findings;
}

}  // namespace calvex::test
