#include "Truth.h"

#include "calvex/Calvex.h"

#include <algorithm>
#include <functional>
#include <iomanip>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace calvex::test {
namespace {

// Every text the engine writes when an operand cannot be evaluated, or
// the board refuses its value.
const std::regex kOperandFailures[] = {
    std::regex(R"(The text '[^']*' is not an integer value)"),
    std::regex(R"(The specified array entry '[^']*\[-?\d+\]' has never been initialized)"),
    std::regex(R"(No index specified for array variable '[^']*')"),
    std::regex(R"(The variable '#[^']*' is not defined\. Use a VAR command to do so)"),
    std::regex(R"(The (?:variable|function) '[^']*' is unknown \(names are case sensitive\))"),
    std::regex(R"(Expecting \d+ parameters for function '[^']*' \(\d+ were specified\))"),
    std::regex(R"(The '[^']*' operator cannot be applied to strings)"),
    std::regex(R"(Division by zero)"),
    std::regex(R"(The array index must be an integer value\.\n\(forgot '#' in front of the index name\?\))"),
    std::regex(R"(The array index must be a positive value\.\n\(actual value is -?\d+\))"),
    std::regex(R"(The specified index variable '[^']*' is not defined)"),
    std::regex(R"('\]' missing in array variable: '[^']*')"),
    std::regex(R"(Invalid value)"),
};

// The lines the rules judge end where their rule's pattern ends: a line
// whose format drifts matches none and is reported as unknown.
const std::regex kGroupLine(R"(CONFIG_DIGITAL_GROUP\[-?\d+\] = (-?\d+) mV\tSuccess = (\d)$)");
const std::regex kSupplyLine(
    R"(CONFIG_SUPPLY\[-?\d+\] VOLTAGE = (-?\d+) mV, CURRENTLIMIT = (-?\d+) mA\tSuccess = (\d)$)");
const std::regex kSwitchLine(R"(SET_SUPPLY\[-?\d+\] = (-?\d+)\tSuccess = (\d)$)");
const std::regex kAnalogLine(R"(SET_ANALOG\[-?\d+\] = (-?\d+) mV\tSuccess = (\d)$)");
const std::regex kPwmLine(R"(CONFIG_PWM\[1\] FREQUENCY = (-?\d+) Hz, DUTY = (-?\d+)%\tSuccess = (\d)$)");
// The PWM output the script drives, in the board's 'm' 1 packet.
constexpr uint8_t kPwmConfig = 1;
constexpr size_t kPwmChannelAt = 3, kPwmFrequencyAt = 4, kPwmDutyAt = 8;
const std::regex kDigitalLine(R"(SET_DIGITAL\[G(-?\d+) bit (\d+)(?:\.\.(\d+))?\] = 0x([0-9a-f]+)\tSuccess = (\d)$)");
// Each reading's lines as the engine logs them, field name, unit and
// separator exact, so that a drifted format is a line no rule knows. The
// verdict line: its script line, its inputs (the last empty but for the
// digital range), its value (a negative one too), its verdict. The failed
// line: the code that stands where the value would.
struct ReadingFormat {
    Reading kind;
    std::regex verdict;
    std::regex failed;
};
const ReadingFormat kReadingFormats[] = {
    {Reading::Analog, std::regex(R"(\(\s*(\d+)\) TEST_ANALOG\[(-?\d+)\]()\tInput = (-?\d+) mV, Success = (\d)$)"),
     std::regex(R"(\(\s*\d+\) TEST_ANALOG\[-?\d+\]\tInput = (-?\d+) mV$)")},
    {Reading::Digital,
     std::regex(R"(\(\s*(\d+)\) TEST_DIGITAL\[(-?\d+)\.\.(-?\d+)\]\tInput = (-?\d+), Success = (\d)$)"),
     std::regex(R"(\(\s*\d+\) TEST_DIGITAL\[-?\d+\.\.-?\d+\]\tInput = (-?\d+)$)")},
    {Reading::SupplyCurrent,
     std::regex(R"(\(\s*(\d+)\) TEST_SUPPLYCURRENT\[(-?\d+)\]()\t Current = (-?\d+) mA, Success = (\d)$)"),
     std::regex(R"(\(\s*\d+\) TEST_SUPPLYCURRENT\[-?\d+\], Current = (-?\d+) mA$)")},
    {Reading::Counter, std::regex(R"(\(\s*(\d+)\) TEST_COUNTER\[(-?\d+)\]()\tCount = (-?\d+), Success = (\d)$)"),
     std::regex(R"(\(\s*\d+\) TEST_COUNTER\[-?\d+\]\tSuccess = 0$)")},
};
const std::regex kLimitsLine(
    R"(\(\s*(\d+)\) TEST_LIMITS\[[^\]]*\] -?\d+ \(low\) <= (-?\d+) <= -?\d+ \(high\)\tSuccess = (\d)$)");
// A reading's failure text, with the value it logged.
const std::regex kReadingFailedText(
    R"((?:Test on (?:analog input|digital input|supply current|counter|'[^']*' limits) failed) \(actual value: (-?\d+)\))");

// Its line, whether its condition still held, whether it was aborted, its
// time-out and how long it ran.
const std::regex kWaitWhileLine(
    R"(\(\s*(\d+)\) WAITWHILE \((-?\d+)\)\tWaitCondition = (true|false), Abort = (\d+), Loop time = (\d+)$)");
// The line a WAITWHILE logs as it begins.
const std::regex kWaitWhileBegins(R"(\(\s*(\d+)\) WAITWHILE \(-?\d+\)$)");
const std::regex kOperandFailedNear(R"(Error occured near line (\d+) in "[^"]*")");
// The notice that names a silent board.
const std::regex kLinkLost(
    R"(Test head .*: the link to the board was lost during the test; what the test set on the board may be gone)");
// The notice that names a board that started afresh.
const std::regex kBoardWasReset(
    R"(Test head .*: the board was reset during the test; what the test set on the board is gone)");

// The statement lines no rule judges, after their time and script line.
const std::regex kKnownStatements[] = {
    std::regex(R"( VAR \w+(?:\[\])?(?: = .*)? ?)"),
    std::regex(R"(ASSIGN \w+(?:\[\d+\])? = .*)"),
    std::regex(R"((?:WHILE|ENDWHILE)\t\t)"),
    std::regex(R"(FOR: #\w+ = -?\d+)"),
    std::regex(R"((?:IF|ELIF)\t\tCondition = (?:true|false))"),
    std::regex(R"(WAITMS \d+ ms)"),
    std::regex(R"(WAITWHILE \(-?\d+\))"),
    std::regex(R"(CONFIG_LIMITS\['[^']*'\] LOW = -?\d+, HIGH = -?\d+\tSuccess = \d)"),
    std::regex(R"(CONFIG_EXTIO IN = \d+, OUT = \d+\tSuccess = \d)"),
};
// The other lines no rule judges, whole: the session's banners, time
// stamps and summary, and the errors that end a run.
const std::regex kKnownLines[] = {
    std::regex(R"(B\d+|T\d+\.script\.tdl|==== script\.tdl ====|=*|, Serial number .*)"),
    std::regex(R"(Calvex [\d.]+, \w+ V[\d.]+)"),
    std::regex(R"(\d{1,2}-\d{1,2}-\d{4}  \d{1,2}:\d\d:\d\d(?:   \(\d+ sec\))?)"),
    std::regex(R"(====\s+(?:One or more tests FAILED|All tests PASSED)\s+====)"),
    std::regex(R"(\n\*\*\*    (?:FAILED|PASSED)    \*\*\*\n)"),
    std::regex(R"(<\s*\d+> \*+|<\s*\d+> \*\*\* .*script\.tdl)"),
    std::regex(R"(Invalid channel or input/output port)"),
    std::regex(R"(The key-value pair is not stored in the database)"),
    std::regex(R"(WaitWhile command has timed out)"),
    std::regex(R"(A timeout occured while waiting on the tester hardware)"),
    std::regex(R"(\n.*\n *\^\nParse error in '[^']*', line \d+ column \d+: .*\n)"),
};
const std::regex kStatementStart(R"(<\s*\d+> (?:\(\s*\d+\) )?)");

// A reading's line, parsed.
struct ReadingLine {
    int line;
    Reading reading;
    int64_t first, last, value;
    bool success;
};

std::optional<ReadingLine> ParseReading(const std::string& text) {
    std::smatch m;
    for (const ReadingFormat& format : kReadingFormats) {
        if (!std::regex_search(text, m, format.verdict)) continue;
        const int64_t first = std::stoll(m[2].str());
        return ReadingLine{std::stoi(m[1].str()),  format.kind, first, m[3].length() ? std::stoll(m[3].str()) : first,
                           std::stoll(m[4].str()), m[5] == "1"};
    }
    return std::nullopt;
}

// A reading that ended in an error: its kind and, where its line shows one,
// the code that stands in place of its value.
struct FailedReading {
    Reading kind;
    std::optional<int64_t> code;
};

std::optional<FailedReading> ParseFailedReading(const std::string& text) {
    std::smatch m;
    for (const ReadingFormat& format : kReadingFormats) {
        if (!std::regex_search(text, m, format.failed)) continue;
        return FailedReading{format.kind, m.size() > 1 ? std::optional<int64_t>(std::stoll(m[1].str())) : std::nullopt};
    }
    return std::nullopt;
}

// The inputs a reading's line names: first and last (one channel: the same).
std::optional<std::pair<int64_t, int64_t>> InputsOf(const std::string& text) {
    static const std::regex kInputs(R"(TEST_[A-Z]+\[(-?\d+)(?:\.\.(-?\d+))?\])");
    std::smatch m;
    if (!std::regex_search(text, m, kInputs)) return std::nullopt;
    const int64_t first = std::stoll(m[1].str());
    return std::make_pair(first, m[2].matched ? std::stoll(m[2].str()) : first);
}

// A reading that found no reply: the silent board's code.
bool Unanswered(const std::string& text) {
    const std::optional<FailedReading> failed = ParseFailedReading(text);
    return failed && failed->code == -1;
}

const std::regex kHardwareTimeout(R"(A timeout occured while waiting on the tester hardware)");

// A reading that ended on its wait's time-out: the silent board's code, or
// a line without a value (the counter's) that the time-out's error follows.
bool TimedOut(const std::vector<LogLine>& lines, size_t i) {
    if (Unanswered(lines[i].text)) return true;
    return ParseFailedReading(lines[i].text) && i + 1 < lines.size() &&
           std::regex_match(lines[i + 1].text, kHardwareTimeout);
}

int64_t Number(const std::ssub_match& m) { return std::stoll(m.str()); }

const char* Name(Output output) {
    switch (output) {
    case Output::Group: return "group voltage";
    case Output::Supply: return "supply";
    case Output::Switch: return "supply switch";
    case Output::Analog: return "analog output";
    case Output::Digital: return "digital output word";
    case Output::Extension: return "extension output byte";
    case Output::Pwm: return "PWM";
    case Output::Reset: return "board reset";
    }
    return "";
}

std::string Describe(const Delivered& d) {
    return std::string(Name(d.output)) + " " + std::to_string(d.value) +
           (d.output == Output::Supply ? " mV / " + std::to_string(d.current) + " mA" : "") +
           (d.output == Output::Pwm ? " Hz / " + std::to_string(d.current) + "%" : "");
}

// A packet as the board took it: text, and any other byte in hex.
std::string Shown(const qtxsim::Bytes& packet) {
    std::ostringstream text;
    text << '"';
    for (const uint8_t byte : packet) {
        if (byte >= 0x20 && byte < 0x7F)
            text << static_cast<char>(byte);
        else
            text << "\\x" << std::hex << std::setw(2) << std::setfill('0') << int{byte} << std::dec;
    }
    text << '"';
    return text.str();
}

// A time of the run as its log tells it: from the run's first line.
std::string SinceFirstLine(const RunRecord& run, Clock::time_point at) {
    return "+" +
           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(at - run.lines.front().time).count()) +
           " ms";
}

bool Same(const Delivered& a, const Delivered& b) {
    return a.output == b.output && a.value == b.value && a.current == b.current;
}

// Whether what the board got or holds is what a claim expects: a digital
// claim is about its own bits of the group's word only.
bool Meets(const Delivered& got, const Delivered& expected) {
    if (expected.output != Output::Digital && expected.output != Output::Extension) return Same(got, expected);
    return got.output == expected.output && (got.value & expected.current) == expected.value;
}

// A SET_DIGITAL line's claim: the logged value is masked to its bits.
Claim DigitalClaim(const std::smatch& m, int64_t extensionGroup, bool refused, const std::string& text) {
    const Output output = extensionGroup != 0 && Number(m[1]) == extensionGroup ? Output::Extension : Output::Digital;
    const int64_t first = Number(m[2]);
    const int64_t last = m[3].matched ? Number(m[3]) : first;
    const int64_t bits = (int64_t{1} << (last - first + 1)) - 1;
    const int64_t value = std::stoll(m[4].str(), nullptr, 16);
    return {output, value << (first - 1), bits << (first - 1), m[5] == "1", refused, text};
}

bool IsOperandFailure(const std::string& text) {
    return std::any_of(std::begin(kOperandFailures), std::end(kOperandFailures),
                       [&](const std::regex& failure) { return std::regex_match(text, failure); });
}

// Whether line `i` is an operand failure followed by the error that names
// script line `line`.
bool FailureNaming(const RunRecord& run, size_t i, int line) {
    std::smatch m;
    return i + 1 < run.lines.size() && IsOperandFailure(run.lines[i].text) &&
           std::regex_match(run.lines[i + 1].text, m, kOperandFailedNear) && std::stoi(m[1].str()) == line;
}

// Whether the statement of line `i` is the one whose operand failed: the
// engine writes the failure and the error naming its script line right
// before or right after the statement's line.
bool OperandFailedAt(const RunRecord& run, size_t i) {
    static const std::regex kStatementLine(R"(\(\s*(\d+)\))");
    std::smatch m;
    if (!std::regex_search(run.lines[i].text, m, kStatementLine)) return false;
    const int line = std::stoi(m[1].str());
    return (i >= 2 && FailureNaming(run, i - 2, line)) || FailureNaming(run, i + 1, line);
}

// The first line that says an operand failed; lines.size() when none.
size_t FirstOperandFailure(const RunRecord& run) {
    for (size_t i = 0; i < run.lines.size(); ++i)
        if (IsOperandFailure(run.lines[i].text)) return i;
    return run.lines.size();
}

// When the statement of line `i` may have started: at the statement line
// before it. A notice another thread logs meanwhile (a lost link) says
// nothing of when the statement began.
Clock::time_point StartOf(const RunRecord& run, size_t i) {
    for (size_t j = i; j-- > 0;)
        if (run.lines[j].text.find("> (") != std::string::npos) return run.lines[j].time;
    return run.lines[0].time;
}

// When a reading that started at `from` and logged its line at `to` had
// its value: at its key-value report, which the host is handed before the
// line, or else at its line.
Clock::time_point Settled(const RunRecord& run, Clock::time_point from, Clock::time_point to) {
    Clock::time_point settled = to;
    for (const Clock::time_point report : run.reports)
        if (report >= from) settled = std::min(settled, report);
    return settled;
}

// When `span` of the host's running time from `from` has passed: a wait
// counts no time the host stood still.
Clock::time_point AfterHostRan(const std::vector<HostStop>& stops, Clock::time_point from, Clock::duration span) {
    Clock::time_point t = from;
    for (const HostStop& stop : stops) {
        if (stop.resumed <= t) continue;
        if (stop.stopped >= t + span) break;
        span -= std::max(Clock::duration{0}, stop.stopped - t);
        t = stop.resumed;
    }
    return t + span;
}

}  // namespace

uint32_t Field::Of(const qtxsim::Bytes& packet) const {
    uint32_t value = 0;
    for (size_t i = size; i-- > 0;) value = value << 8 | packet.at(at + i);
    return value;
}

std::vector<Claim> Truth::Claims(const RunRecord& run) const {
    std::vector<Claim> claims;
    for (size_t i = 0; i < run.lines.size(); ++i) {
        const std::string& text = run.lines[i].text;
        const bool refused = OperandFailedAt(run, i);
        std::smatch m;
        if (std::regex_search(text, m, kGroupLine))
            claims.push_back({Output::Group, Number(m[1]), 0, m[2] == "1", refused, text});
        else if (std::regex_search(text, m, kSupplyLine))
            claims.push_back({Output::Supply, Number(m[1]), Number(m[2]), m[3] == "1", refused, text});
        else if (std::regex_search(text, m, kSwitchLine))
            claims.push_back({Output::Switch, Number(m[1]) != 0 ? 1 : 0, 0, m[2] == "1", refused, text});
        else if (std::regex_search(text, m, kAnalogLine))
            claims.push_back({Output::Analog, Number(m[1]), 0, m[2] == "1", refused, text});
        else if (layout_.pwm && std::regex_search(text, m, kPwmLine))
            claims.push_back({Output::Pwm, Number(m[1]), Number(m[2]), m[3] == "1", refused, text});
        else if (std::regex_search(text, m, kDigitalLine))
            claims.push_back(DigitalClaim(m, layout_.extensionGroup, refused, text));
        else
            continue;
        claims.back().time = run.lines[i].time;
        claims.back().start = StartOf(run, i);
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
        if (layout_.reset != 0 && !p.bytes.empty() && p.bytes[0] == layout_.reset)
            deliveries.push_back({Output::Reset, 0, 0, p.time});
        const size_t switched = layout_.switchedAt;
        if (layout_.supplySwitch.Carries(p.bytes) &&
            p.bytes.size() >= layout_.supplySwitch.at + layout_.supplySwitch.size &&
            (switched == 0 || (p.bytes.size() > switched && p.bytes[switched] == 1)))
            deliveries.push_back({Output::Switch, layout_.supplySwitch.Of(p.bytes) & 1, 0, p.time});
        if (layout_.analog.Carries(p.bytes)) {
            // A board that takes its numbers with the poll has no reset
            // packet: the reset shows as the analog output going to 0, and
            // may come late, in the next run.
            const uint32_t mv = layout_.analog.Of(p.bytes);
            const Output output = layout_.cyclic && mv == 0 ? Output::Reset : Output::Analog;
            deliveries.push_back({output, mv, 0, p.time});
        }
        if (layout_.digital.Carries(p.bytes))
            deliveries.push_back({Output::Digital, layout_.digital.Of(p.bytes), 0, p.time});
        const bool pwm = p.bytes.size() > kPwmDutyAt && p.bytes[0] == 'm' && p.bytes[1] == kPwmConfig;
        if (layout_.pwm && pwm && p.bytes[kPwmChannelAt] == 1)
            deliveries.push_back(
                {Output::Pwm, Field{'m', kPwmFrequencyAt, 4}.Of(p.bytes), p.bytes[kPwmDutyAt], p.time});
        if (layout_.extension.Carries(p.bytes) && p.bytes.size() > layout_.extension.at + layout_.extension.size)
            deliveries.push_back({Output::Extension, layout_.extension.Of(p.bytes), 0, p.time});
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

// What the board holds when the run starts: an output it was never told
// holds 0, a supply it was never told to switch is off.
Truth::Held Truth::HeldBefore(const RunRecord& run) const {
    Held held{{Output::Switch, {Output::Switch, 0, 0, {}}},
              {Output::Analog, {Output::Analog, 0, 0, {}}},
              {Output::Digital, {Output::Digital, 0, 0, {}}},
              {Output::Extension, {Output::Extension, 0, 0, {}}},
              {Output::Pwm, {Output::Pwm, 0, 0, {}}}};
    for (const Delivered& d : Deliveries(run.earlier)) Hold(held, d);
    return held;
}

// A stimulus whose packet the board answers logged "Success = 1" was taken
// by the board before its line: by the packets the board took, it held the
// value at some time while the statement ran. A packet that came while the
// board was silent was not taken, and an acknowledgement that is not the
// stimulus's own says nothing of it. The board answers each configuration;
// the outputs only on a board that takes its numbers with the poll (the
// others' drivers send them without waiting).
void Truth::StimuliTakenBeforeTheirLines(const RunRecord& run, std::vector<std::string>& findings) const {
    std::vector<qtxsim::ReceivedPacket> took;
    std::copy_if(run.packets.begin(), run.packets.end(), std::back_inserter(took),
                 [](const qtxsim::ReceivedPacket& p) { return p.taken; });
    const std::vector<Delivered> deliveries = Deliveries(took);
    for (const Claim& claim : Claims(run)) {
        const bool answered = layout_.cyclic || claim.output == Output::Group || claim.output == Output::Supply ||
                              claim.output == Output::Switch || claim.output == Output::Pwm;
        if (!answered || !claim.success || claim.refused) continue;
        const Delivered expected = AsSent(claim);
        Held held = HeldBefore(run);
        const auto holds = [&] {
            const auto it = held.find(expected.output);
            return it != held.end() && Meets(it->second, expected);
        };
        bool taken = false;
        for (const Delivered& d : deliveries) {
            if (d.time > claim.time) break;
            if (d.time >= claim.start) taken = taken || holds();
            Hold(held, d);
        }
        if (!taken && !holds()) findings.push_back("logged Success = 1 before the board took it: " + claim.line);
    }
}

// Every stimulus logged "Success = 1" reached the board as logged, in the
// order of the lines (a board that takes its numbers with the poll: in the
// order of each output's lines); the board received nothing else new, nor
// the value of a statement next to an operand that failed.
void Truth::StimuliReachedTheBoard(const RunRecord& run, std::vector<std::string>& findings) const {
    const Held held = HeldBefore(run);
    std::vector<Delivered> fresh;
    Held now = held;
    for (const Delivered& d : Deliveries(run.packets)) {
        const auto it = now.find(d.output);
        if (d.output == Output::Reset || it == now.end() || !Same(it->second, d)) fresh.push_back(d);
        Hold(now, d);
    }
    const std::vector<Claim> claims = Claims(run);
    for (const Claim& claim : claims)
        if ((claim.output == Output::Digital || claim.output == Output::Extension) &&
            (claim.value & ~claim.current) != 0)
            findings.push_back("logged a value beyond its bits: " + claim.line);
    if (!layout_.cyclic) {
        Align(claims, fresh, held, findings);
        return;
    }
    for (const Output output : {Output::Group, Output::Supply, Output::Switch, Output::Analog, Output::Digital,
                                Output::Extension, Output::Pwm}) {
        std::vector<Claim> its;
        std::copy_if(claims.begin(), claims.end(), std::back_inserter(its),
                     [&](const Claim& c) { return c.output == output; });
        std::vector<Delivered> theirs;
        std::copy_if(fresh.begin(), fresh.end(), std::back_inserter(theirs), [&](const Delivered& d) {
            return d.output == output || (output == Output::Analog && d.output == Output::Reset);
        });
        Align(its, theirs, held, findings);
    }
}

// The board reset (and the PWM outputs switched off): on a board that takes its numbers with the poll, its
// digital outputs going to 0 as well, which may come late, and its supplies switched off, which its end
// sends before the run's end.
bool Truth::Resets(const Delivered& d) const {
    const bool digital = d.output == Output::Digital || d.output == Output::Extension;
    // The board's start switches its PWM outputs off.
    const bool pwmOff = d.output == Output::Pwm && d.value == 0 && d.current == 0;
    const bool off = (digital || d.output == Output::Switch) && d.value == 0;
    return d.output == Output::Reset || pwmOff || (layout_.cyclic && off);
}

// The board reset packet sets the analog and digital outputs to 0; on a
// board that takes its numbers with the poll the reset is the analog
// output's 0 alone.
void Truth::Hold(Held& held, const Delivered& d) const {
    if (d.output != Output::Reset || layout_.cyclic) {
        const Output output = d.output == Output::Reset ? Output::Analog : d.output;
        held[output] = {output, d.value, d.current, d.time};
        return;
    }
    for (const Output output : {Output::Analog, Output::Digital, Output::Extension})
        held[output] = {output, 0, 0, d.time};
}

void Truth::Align(const std::vector<Claim>& claims, const std::vector<Delivered>& fresh, Held held,
                  std::vector<std::string>& findings) const {
    size_t next = 0;
    for (size_t c = 0; c < claims.size(); ++c) {
        const Claim& claim = claims[c];
        const Delivered expected = AsSent(claim);
        const auto holds = [&] {
            const auto it = held.find(expected.output);
            return it != held.end() && Meets(it->second, expected);
        };
        // A reset after the line of a statement whose value the board held
        // came after it (the QTX50's end switches its supplies off).
        for (; next < fresh.size() && Resets(fresh[next]) && !Meets(fresh[next], expected) &&
               !(fresh[next].time > claim.time && holds());
             ++next)
            Hold(held, fresh[next]);
        // What the board holds already changes nothing: a later change that
        // happens to meet it is another statement's.
        if (holds()) continue;
        if (next < fresh.size() && Meets(fresh[next], expected)) {
            if (claim.refused) findings.push_back("reached the board next to an operand that failed: " + claim.line);
            Hold(held, fresh[next++]);
            continue;
        }
        // A board that takes its numbers with the poll takes the last one
        // stored before the poll.
        const bool overtaken =
            layout_.cyclic && std::any_of(claims.begin() + static_cast<std::ptrdiff_t>(c) + 1, claims.end(),
                                          [&](const Claim& later) { return later.output == claim.output; });
        if (claim.success && !overtaken)
            findings.push_back("logged Success = 1, but the board received " +
                               (next < fresh.size() ? Describe(fresh[next]) : std::string("nothing")) +
                               " instead: " + claim.line);
    }
    for (; next < fresh.size(); ++next)
        if (!Resets(fresh[next]))
            findings.push_back("the board received " + Describe(fresh[next]) + " that no statement logged");
}

// No statement logs success once an operand failed: the script stops there.
void Truth::NothingAfterAFailedOperand(const RunRecord& run, std::vector<std::string>& findings) const {
    for (size_t i = FirstOperandFailure(run) + 1; i < run.lines.size(); ++i)
        if (run.lines[i].text.find("Success = 1") != std::string::npos)
            findings.push_back("ran after an operand failed: " + run.lines[i].text);
}

// Whether a reply `h` produced reports inputs `first`..`last`, and with
// `value` when one is given.
bool Truth::Sampled(const qtxsim::HandledPacket& h, Reading reading, int64_t first, int64_t last,
                    std::optional<int64_t> value) const {
    return std::any_of(h.replies.begin(), h.replies.end(),
                       [&](const qtxsim::Bytes& reply) { return Carries(reply, reading, first, last, value); });
}

bool Truth::Carries(const qtxsim::Bytes& reply, Reading reading, int64_t first, int64_t last,
                    std::optional<int64_t> value) const {
    const std::optional<int64_t> got = layout_.sampled(reading, first, last, reply);
    return got && (!value || *got == *value);
}

namespace {
// The packet a written reply answers: the last one the model handled
// before it gave the reply.
std::optional<size_t> PacketOf(const RunRecord& run, const qtxsim::WrittenReply& w) {
    const auto after =
        std::upper_bound(run.handled.begin(), run.handled.end(), w.given,
                         [](Clock::time_point given, const qtxsim::HandledPacket& h) { return given < h.time; });
    if (after == run.handled.begin()) return std::nullopt;
    return static_cast<size_t>(after - run.handled.begin()) - 1;
}
}  // namespace

bool Truth::CarriedBy(const RunRecord& run, Reading reading, int64_t first, int64_t last, std::optional<int64_t> value,
                      Clock::time_point earliest, Clock::time_point by) const {
    return std::any_of(run.written.begin(), run.written.end(), [&](const qtxsim::WrittenReply& w) {
        const std::optional<size_t> h = PacketOf(run, w);
        return h && run.handled[*h].time >= earliest && w.written <= by &&
               Carries(w.reply, reading, first, last, value);
    });
}

// When each packet's replies reached the host, by the link's record: a
// reply is its packet's when the model gave it before it handled the next
// one. A packet none of whose replies reached the host has none.
std::vector<Truth::Arrival> Truth::Arrivals(const RunRecord& run) const {
    std::vector<Arrival> arrivals(run.handled.size());
    for (const qtxsim::WrittenReply& w : run.written) {
        const std::optional<size_t> h = PacketOf(run, w);
        if (!h) continue;
        Arrival& arrival = arrivals[*h];
        arrival = arrival ? std::max(*arrival, w.written) : w.written;
    }
    return arrivals;
}

std::optional<Clock::time_point> Truth::FirstBeyondLateBound(const RunRecord& run,
                                                             const std::vector<Arrival>& arrivals) const {
    if (layout_.lateBound.count() == 0 || run.lines.empty()) return std::nullopt;
    std::optional<Clock::time_point> first;
    for (size_t h = 0; h < run.handled.size(); ++h) {
        const Arrival& arrival = arrivals[h];
        // The board's record holds the runs before this one: a late reply
        // that came before this run's first line tells nothing of it.
        if (!arrival || *arrival < run.lines.front().time) continue;
        if (*arrival <= AfterHostRan(run.hostStops, run.handled[h].time, layout_.lateBound)) continue;
        first = first ? std::min(*first, *arrival) : *arrival;
    }
    return first;
}

namespace {
// Polls a board takes this close together are a backlog taken at once (the
// board's thread held while the host polled on), not its period.
constexpr auto kBacklogGap = std::chrono::milliseconds(10);

// The period of samples taken at `times`: the lower middle of the gaps
// between them, leaving out a backlog's; a board's silences and stops only
// lengthen gaps, so the lower middle holds where few samples were taken.
Clock::duration Period(const std::vector<Clock::time_point>& times) {
    std::vector<Clock::duration> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] - times[i - 1] >= kBacklogGap) gaps.push_back(times[i] - times[i - 1]);
    if (gaps.empty()) return {};
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>((gaps.size() - 1) / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    return *middle;
}
}  // namespace

// The board's report period for a reading: the period of the samples of
// its inputs.
Clock::duration Truth::Cycle(const RunRecord& run, Reading reading, int64_t first, int64_t last) const {
    std::vector<Clock::time_point> times;
    for (const qtxsim::HandledPacket& h : run.handled)
        if (Sampled(h, reading, first, last, std::nullopt)) times.push_back(h.time);
    return Period(times);
}

// When the board took the last stimulus logged before `start`; nothing
// when it changed nothing.
std::optional<Clock::time_point> Truth::LastStimulusBefore(const RunRecord& run, Clock::time_point start) const {
    const std::vector<Claim> claims = Claims(run);
    const Claim* last = nullptr;
    for (const Claim& claim : claims)
        if (claim.success && !claim.refused && claim.time <= start) last = &claim;
    if (last == nullptr) return std::nullopt;
    const Delivered expected = AsSent(*last);
    Held now;
    for (const Delivered& d : Deliveries(run.earlier)) Hold(now, d);
    bool started = false;
    for (const Delivered& d : Deliveries(run.packets)) {
        // A stimulus that re-sends what the board holds changes nothing.
        const auto held = now.find(expected.output);
        if (!started && d.time >= last->start && held != now.end() && Meets(held->second, expected))
            return std::nullopt;
        started = started || d.time >= last->start;
        const auto it = now.find(d.output);
        const bool changed = it == now.end() || !Same(it->second, d);
        Hold(now, d);
        // A change to 0 that the claim asks for is its stimulus, though a
        // board that takes its numbers with the poll also starts with it.
        if (changed && started && Meets(d, expected)) return d.time;
    }
    return std::nullopt;
}

// A reading's value is one a reply carried that reached the host before
// its line, to a poll the board took after the last stimulus it took
// before the statement began, and no earlier than two of the board's
// report periods before the statement (the log's times come late, never
// early). Where a model's inputs follow its outputs, a sample from before
// its stimulus shows by its value.
void Truth::ReadingsAreFresh(const RunRecord& run, std::vector<std::string>& findings) const {
    if (!layout_.sampled) return;
    for (size_t i = 0; i < run.lines.size(); ++i) {
        const std::optional<ReadingLine> r = ParseReading(run.lines[i].text);
        if (!r) continue;
        const Clock::time_point start = StartOf(run, i);
        const Clock::duration cycle = Cycle(run, r->reading, r->first, r->last);
        Clock::time_point earliest = start - 2 * cycle;
        if (const auto stimulus = LastStimulusBefore(run, start)) earliest = std::max(earliest, *stimulus);
        const bool sampled = CarriedBy(run, r->reading, r->first, r->last, r->value, earliest, run.lines[i].time);
        if (!sampled) findings.push_back("a value the board did not sample recently: " + run.lines[i].text);
    }
}

// Every reading that logged a value, passed or failed, logged one a reply
// of the board carried before it had its value (with the time rules, not
// while the board answered nothing for longer than three of its report
// periods, as a cached sample would): a reading no reply answered fails
// with its code instead. The host's time in a key-value report, after the
// value, is none of the reading's.
void Truth::ReadingsWereReplied(const RunRecord& run, std::vector<std::string>& findings) const {
    if (!layout_.sampled) return;
    const std::vector<Arrival> arrivals = Arrivals(run);
    const Clock::duration cycle = ReportPeriod(run);
    for (size_t i = 0; i < run.lines.size(); ++i) {
        const LogLine& line = run.lines[i];
        const std::optional<ReadingLine> r = ParseReading(line.text);
        if (!r) continue;
        const Clock::time_point from = StartOf(run, i);
        const Clock::time_point settled = Settled(run, from, line.time);
        const bool carried = CarriedBy(run, r->reading, r->first, r->last, r->value, Clock::time_point::min(), settled);
        const bool silent = run.timeRules && settled - from > 3 * cycle &&
                            std::none_of(arrivals.begin(), arrivals.end(),
                                         [&](const Arrival& a) { return a && *a >= from && *a <= settled; });
        if (!carried || silent) findings.push_back("a value no reply of the board carried: " + line.text);
    }
}

// The host takes a reply that reached its side of the link within this
// time: a reply that came this long before a reading's wait ended was
// there to be taken.
constexpr auto kReplyTakenWithin = std::chrono::milliseconds(100);

// A reading that ended without a reply (its time-out, the link told lost)
// had none within its wait: the board's report of its inputs, to a poll
// the board took after the statement began, reached the host no later
// than the wait's end less the time the host takes to take it, the wait
// counting only the time the host ran.
void Truth::AnsweredReadingsDoNotTimeOut(const RunRecord& run, std::vector<std::string>& findings) const {
    if (!layout_.sampled || layout_.readingWait.count() == 0) return;
    const std::vector<Arrival> arrivals = Arrivals(run);
    const std::optional<Clock::time_point> untold = FirstBeyondLateBound(run, arrivals);
    for (size_t i = 0; i < run.lines.size(); ++i) {
        if (untold && run.lines[i].time >= *untold) return;
        const std::optional<FailedReading> failed = ParseFailedReading(run.lines[i].text);
        if (!failed || !TimedOut(run.lines, i)) continue;
        const std::optional<std::pair<int64_t, int64_t>> inputs = InputsOf(run.lines[i].text);
        if (!inputs) continue;
        const Clock::time_point start = StartOf(run, i);
        const Clock::time_point due = AfterHostRan(run.hostStops, start, layout_.readingWait - kReplyTakenWithin);
        for (size_t h = 0; h < run.handled.size(); ++h) {
            if (run.handled[h].time < start || !arrivals[h] || *arrivals[h] > due) continue;
            if (!Sampled(run.handled[h], failed->kind, inputs->first, inputs->second, std::nullopt)) continue;
            findings.push_back(
                "timed out though the board's reply reached the host within its wait: " + run.lines[i].text +
                " (the board took " + Shown(run.handled[h].packet) + " at " + SinceFirstLine(run, run.handled[h].time) +
                ", its reply reached the host at " + SinceFirstLine(run, *arrivals[h]) + ")");
            break;
        }
    }
}

// The engine's clock counts whole milliseconds: a wait may end this much
// before the host's clock shows it whole.
constexpr auto kTickSlack = std::chrono::milliseconds(20);

// A reading times out only once its whole wait has run, unless the link
// was told lost before it and the board has not answered since (a lost
// board fails its waits at once): the statement began no later than the
// line before it, so a time-out logged sooner than the wait after that
// line ended its wait early.
void Truth::TimeOutsWaitTheirWait(const RunRecord& run, std::vector<std::string>& findings) const {
    if (layout_.readingWait.count() == 0) return;
    const std::vector<Arrival> arrivals = Arrivals(run);
    const std::optional<Clock::time_point> untold = FirstBeyondLateBound(run, arrivals);
    std::optional<Clock::time_point> lost;
    for (size_t i = 0; i < run.lines.size(); ++i) {
        if (untold && run.lines[i].time >= *untold) return;
        if (std::regex_match(run.lines[i].text, kLinkLost)) lost = run.lines[i].time;
        if (!TimedOut(run.lines, i)) continue;
        const Clock::time_point start = StartOf(run, i);
        if (lost && !AnsweredBetween(run, arrivals, *lost, start - kReplyTakenWithin)) continue;
        if (run.lines[i].time - start < layout_.readingWait - kTickSlack)
            findings.push_back("timed out before its wait ran out: " + run.lines[i].text);
    }
}

// Whether no reply reached the host for the loss bound before `told`, by the
// time the host ran: the board was silent long enough to be named.
bool Truth::SilentThroughTheBound(const RunRecord& run, const std::vector<Arrival>& arrivals,
                                  Clock::time_point told) const {
    std::optional<Clock::time_point> last;
    for (const Arrival& a : arrivals)
        if (a && *a < told) last = last ? std::max(*last, *a) : *a;
    return !last || AfterHostRan(run.hostStops, *last, layout_.lossBound - kTickSlack) <= told;
}

// Whether a reply to a packet the board took after `from` reached the host by `to`.
bool Truth::AnsweredBetween(const RunRecord& run, const std::vector<Arrival>& arrivals, Clock::time_point from,
                            Clock::time_point to) {
    for (size_t h = 0; h < run.handled.size(); ++h)
        if (run.handled[h].time > from && arrivals[h] && *arrivals[h] <= to) return true;
    return false;
}

namespace {

// Whether none of `times` lies within [from, to].
bool NoneWithin(const std::vector<Clock::time_point>& times, Clock::time_point from, Clock::time_point to) {
    return std::none_of(times.begin(), times.end(), [&](Clock::time_point t) { return t >= from && t <= to; });
}

// The latest of `times` before `from`; the clock's start when none is.
Clock::time_point LastBefore(const std::vector<Clock::time_point>& times, Clock::time_point from) {
    Clock::time_point last{};
    for (const Clock::time_point t : times)
        if (t < from) last = std::max(last, t);
    return last;
}

}  // namespace

// A reading that waited in vain on a board that sent nothing for longer
// than three of its report periods names the silent board, as the
// acknowledgement wait does: a board that took nothing, or one whose
// replies never reached the host while it took every packet (lost on the
// link), is silent to the host alike.
void Truth::SilenceIsNamed(const RunRecord& run, std::vector<std::string>& findings) const {
    const Clock::duration cycle = ReportPeriod(run);
    std::vector<Clock::time_point> took, reached;
    for (const qtxsim::HandledPacket& h : run.handled) took.push_back(h.time);
    for (const qtxsim::WrittenReply& w : run.written) reached.push_back(w.written);
    for (size_t i = 0; i < run.lines.size(); ++i) {
        if (!Unanswered(run.lines[i].text)) continue;
        const Clock::time_point from = StartOf(run, i);
        const Clock::time_point to = run.lines[i].time;
        if (to - from <= 3 * cycle) continue;
        for (const std::vector<Clock::time_point>* heard : {&took, &reached}) {
            if (!NoneWithin(*heard, from, to)) continue;
            // Named once for the silence, which may have begun before this reading.
            const Clock::time_point last = LastBefore(*heard, from);
            const bool named = std::any_of(run.lines.begin(), run.lines.end(), [&](const LogLine& l) {
                return l.time >= last && std::regex_match(l.text, kLinkLost);
            });
            if (named) continue;
            findings.push_back("a silent board was not named: " + run.lines[i].text);
            break;
        }
    }
}

// The board is named reset only once it started afresh in the run, before
// the notice: a good board's run is not failed on a reset that never was.
void Truth::ResetIsARestart(const RunRecord& run, std::vector<std::string>& findings) const {
    for (const LogLine& line : run.lines) {
        if (!std::regex_match(line.text, kBoardWasReset)) continue;
        const bool restarted = std::any_of(run.restarts.begin(), run.restarts.end(),
                                           [&](Clock::time_point restart) { return restart <= line.time; });
        if (!restarted) findings.push_back("named a reset though the board never started afresh: " + line.text);
    }
}

// The board's report period: the middle of the gaps between the packets
// it handled that reported its first input, by the board's own numbers.
Clock::duration Truth::ReportPeriod(const RunRecord& run) const {
    const int64_t first = layout_.firstInput;
    std::vector<Clock::time_point> times;
    for (const qtxsim::HandledPacket& h : run.handled) {
        const bool reports = std::any_of(h.replies.begin(), h.replies.end(), [&](const qtxsim::Bytes& reply) {
            return layout_.sampled(Reading::Analog, first, first, reply) ||
                   layout_.sampled(Reading::Digital, first, first, reply);
        });
        if (reports) times.push_back(h.time);
    }
    return Period(times);
}

// TEST_LIMITS tests the number it names, or the value the reading before
// it logged.
void Truth::LimitsTestTheReading(const RunRecord& run, std::vector<std::string>& findings) const {
    std::optional<int64_t> read;
    for (const LogLine& line : run.lines) {
        if (const std::optional<ReadingLine> r = ParseReading(line.text)) {
            read = r->value;
            continue;
        }
        // A reading that failed leaves its error code.
        if (ParseFailedReading(line.text)) read.reset();
        std::smatch m;
        if (!std::regex_search(line.text, m, kLimitsLine)) continue;
        const auto limit = run.limits.find(std::stoi(m[1].str()));
        const std::optional<int64_t> tested =
            limit != run.limits.end() && limit->second.tested ? limit->second.tested : read;
        if (tested && Number(m[2]) != *tested) findings.push_back("tested a value it was not given: " + line.text);
        read = Number(m[2]);
    }
}

// A statement whose key-value report the host refused fails, and so does
// the run: the value never reached the database.
void Truth::RefusedResultsFail(const RunRecord& run, std::vector<std::string>& findings) const {
    for (const Clock::time_point refused : run.refusals) {
        const auto line = std::find_if(run.lines.begin(), run.lines.end(), [&](const LogLine& l) {
            return l.time >= refused && l.text.find("Success = ") != std::string::npos;
        });
        if (line != run.lines.end() && line->text.find("Success = 1") != std::string::npos)
            findings.push_back("logged Success = 1 though the host refused its key-value report: " + line->text);
        if (run.result == 0) findings.push_back("PASSED though the host refused a key-value report");
    }
}

namespace {

// Whether `text` is a line some rule judges: the statement's time (and
// script line) before the rule's pattern, nothing after it.
bool Judged(const std::string& text) {
    static const std::vector<const std::regex*> judged = [] {
        std::vector<const std::regex*> rules{&kGroupLine, &kSupplyLine,  &kSwitchLine, &kAnalogLine,
                                             &kPwmLine,   &kDigitalLine, &kLimitsLine, &kWaitWhileLine};
        for (const ReadingFormat& format : kReadingFormats)
            rules.insert(rules.end(), {&format.verdict, &format.failed});
        return rules;
    }();
    std::smatch m;
    for (const std::regex* rule : judged)
        if (std::regex_search(text, m, *rule) && std::regex_match(m.prefix().str(), kStatementStart)) return true;
    return IsOperandFailure(text) || std::regex_match(text, kOperandFailedNear) ||
           std::regex_match(text, kReadingFailedText) || std::regex_match(text, kLinkLost) ||
           std::regex_match(text, kBoardWasReset);
}

bool Known(const std::string& text) {
    static const std::regex kAt(R"(<\s*\d+> \(\s*\d+\) )");
    std::smatch m;
    if (std::regex_search(text, m, kAt) && m.prefix().length() == 0) {
        const std::string rest = m.suffix().str();
        return std::any_of(std::begin(kKnownStatements), std::end(kKnownStatements),
                           [&](const std::regex& known) { return std::regex_match(rest, known); });
    }
    return std::any_of(std::begin(kKnownLines), std::end(kKnownLines),
                       [&](const std::regex& known) { return std::regex_match(text, known); });
}

}  // namespace

// Every line is judged by a rule or known as one no rule judges: a line
// whose format drifts fails the run instead of switching its rule off.
void Truth::EveryLineIsKnown(const RunRecord& run, std::vector<std::string>& findings) const {
    for (const LogLine& line : run.lines)
        if (!Judged(line.text) && !Known(line.text)) findings.push_back("a line no rule knows: " + line.text);
}

// Every reading logs Success = 1 exactly when its value meets its limits
// (unless the host refused its key-value report), and a reading's failure
// text names the value of the reading it follows.
void Truth::ReadingsMeetTheirLimits(const RunRecord& run, std::vector<std::string>& findings) const {
    std::optional<std::pair<int64_t, bool>> previous;  // the last line's reading: value, success
    for (size_t i = 0; i < run.lines.size(); ++i) {
        const std::string& text = run.lines[i].text;
        std::smatch m;
        if (std::regex_match(text, m, kReadingFailedText) &&
            (!previous || previous->second || previous->first != Number(m[1])))
            findings.push_back("a failure text that names no failed reading before it: " + text);
        std::optional<std::pair<int, int64_t>> judged;
        bool success = false;
        if (const std::optional<ReadingLine> r = ParseReading(text)) {
            judged = {r->line, r->value};
            success = r->success;
        } else if (std::regex_search(text, m, kLimitsLine)) {
            judged = {std::stoi(m[1].str()), Number(m[2])};
            success = m[3] == "1";
        }
        previous.reset();
        if (!judged) continue;
        previous = {judged->second, success};
        const auto limit = run.limits.find(judged->first);
        if (limit == run.limits.end()) {
            findings.push_back("a reading of a line that reads nothing: " + text);
            continue;
        }
        const bool refused = std::any_of(run.refusals.begin(), run.refusals.end(), [&](Clock::time_point t) {
            return t >= StartOf(run, i) && t <= run.lines[i].time;
        });
        if (success != limit->second.Met(judged->second) && !(refused && !success))
            findings.push_back(std::string("logged Success = ") + (success ? "1" : "0") + " though its value " +
                               (success ? "misses" : "meets") + " its limits: " + text);
    }
}

// PASSED only when every statement succeeded, nothing logged a failure or
// an error, no operand failed and every reading met its limits; a reading WAITWHILE polls may fail, it ends the
// wait. FAILED only with a failed statement or an error; the summary says
// the verdict.
void Truth::VerdictMeetsLimits(const RunRecord& run, std::vector<std::string>& findings) const {
    const bool saysPassed = std::any_of(run.lines.begin(), run.lines.end(), [](const LogLine& l) {
        return l.text.find("All tests PASSED") != std::string::npos;
    });
    if (saysPassed != (run.result == 0)) findings.push_back("the summary contradicts the run's verdict");
    if (run.result != 0) {
        const bool failed = std::any_of(run.lines.begin(), run.lines.end(), [&](const LogLine& l) {
            const std::optional<ReadingLine> r = ParseReading(l.text);
            const auto limit = r ? run.limits.find(r->line) : run.limits.end();
            const bool polled = limit != run.limits.end() && limit->second.polled;
            return l.kind == VelLogFailure || l.kind == VelLogError ||
                   (l.text.find("Success = 0") != std::string::npos && !polled);
        });
        if (!failed) findings.push_back("FAILED though no statement failed");
        return;
    }
    if (FirstOperandFailure(run) < run.lines.size()) findings.push_back("PASSED after an operand failed");
    for (const LogLine& line : run.lines) {
        std::smatch m;
        std::optional<std::pair<int, int64_t>> judged;
        if (const std::optional<ReadingLine> r = ParseReading(line.text)) judged = {r->line, r->value};
        if (std::regex_search(line.text, m, kLimitsLine)) judged = {std::stoi(m[1].str()), Number(m[2])};
        const auto limit = judged ? run.limits.find(judged->first) : run.limits.end();
        const bool polled = limit != run.limits.end() && limit->second.polled;
        if (line.text.find("Success = 0") != std::string::npos && !polled)
            findings.push_back("PASSED with a failed statement: " + line.text);
        if (limit != run.limits.end() && !polled && !limit->second.Met(judged->second))
            findings.push_back("PASSED on a value outside its limits: " + line.text);
        // A reading that failed logs its code and the error, not "Success = 0".
        if (line.kind == VelLogFailure || line.kind == VelLogError || ParseFailedReading(line.text))
            findings.push_back("PASSED after a failure was logged: " + line.text);
    }
}

namespace {

// The script line a statement's log line names.
std::optional<int> ScriptLineOf(const std::string& text) {
    static const std::regex kScriptLine(R"(<\s*\d+> \(\s*(\d+)\))");
    std::smatch m;
    if (!std::regex_search(text, m, kScriptLine)) return std::nullopt;
    return std::stoi(m[1].str());
}

// What the last reading of a script line gave: its value, or none when it
// failed.
struct Polled {
    int line;
    std::optional<int64_t> value;
};

// Whether a wait its condition held, which ended at `ended`, ran short of
// its time-out: by the time it logs, or by the host's clock from the line
// before it began (it began no sooner, and its time-out counts the time the
// host stood still as well).
bool HeldShort(const std::map<int, Clock::time_point>& begun, int at, Clock::time_point ended, long long timeOutMs,
               long long loggedMs) {
    if (loggedMs < timeOutMs) return true;
    const auto from = begun.find(at);
    return from != begun.end() && ended - from->second < std::chrono::milliseconds(timeOutMs) - kTickSlack;
}

}  // namespace

// WAITWHILE ends when its reading's true value misses its limits, or at
// its time-out with the condition still holding. A reading that failed
// has no value: it ends the wait, and the run, which fails with nothing
// judged after it. A time-out that could not be evaluated polls nothing.
void Truth::WaitsEndOnTheirCondition(const RunRecord& run, std::vector<std::string>& findings) const {
    std::optional<Polled> last;
    std::optional<int> unevaluated;          // a WAITWHILE whose time-out failed
    std::optional<size_t> endedByFailure;    // the WAITWHILE line a failed reading ended
    std::map<int, Clock::time_point> begun;  // by line: the latest a WAITWHILE began
    for (size_t i = 0; i < run.lines.size(); ++i) {
        const std::string& text = run.lines[i].text;
        if (endedByFailure && text.find("Success = ") != std::string::npos)
            findings.push_back("ran after its wait's reading failed: " + text);
        const std::optional<ReadingLine> r = ParseReading(text);
        if (r && unevaluated == r->line) findings.push_back("polled with a time-out that failed: " + text);
        if (r) last = Polled{r->line, r->value};
        if (ParseFailedReading(text))
            if (const std::optional<int> line = ScriptLineOf(text)) last = Polled{*line, std::nullopt};
        std::smatch m;
        if (i > 0 && IsOperandFailure(run.lines[i - 1].text) && std::regex_search(text, m, kOperandFailedNear)) {
            const auto limit = run.limits.find(std::stoi(m[1].str()));
            if (limit != run.limits.end() && limit->second.polled) unevaluated = limit->first;
        }
        if (std::regex_search(text, m, kWaitWhileBegins)) begun[std::stoi(m[1].str())] = StartOf(run, i);
        if (!std::regex_search(text, m, kWaitWhileLine)) continue;
        const int at = std::stoi(m[1].str());
        const auto limit = run.limits.find(at);
        if (limit == run.limits.end() || !last || last->line != at) continue;
        const bool held = m[3] == "true";
        if (held && m[4] == "0" &&
            HeldShort(begun, at, run.lines[i].time, std::stoll(m[2].str()), std::stoll(m[5].str())))
            findings.push_back("held its wait short of its time-out: " + text);
        if (!last->value) {
            if (held) findings.push_back("held its wait on a reading that failed: " + text);
            if (!held && !endedByFailure) endedByFailure = i;
        } else if (limit->second.Met(*last->value) != held) {
            findings.push_back("ended its wait against its reading " + std::to_string(*last->value) + ": " + text);
        }
    }
    if (endedByFailure && run.result == 0)
        findings.push_back("PASSED after a wait's reading failed: " + run.lines[*endedByFailure].text);
}

// A run ends PASSED only when a reply to a packet the board took after the
// run's last stimulus reached the host before the verdict: a board whose
// answers since then never came may have lost what the run set.
void Truth::VerdictCoversTheLastStimulus(const RunRecord& run, std::vector<std::string>& findings) const {
    if (run.result != 0 || run.lines.empty()) return;
    const std::vector<Claim> claims = Claims(run);
    if (claims.empty()) return;
    const Claim& last = claims.back();
    Clock::time_point sent = last.time;
    for (const Delivered& d : Deliveries(run.packets))
        if (d.time >= last.start && d.output == last.output) sent = std::min(sent, d.time);
    const Clock::time_point verdict = run.lines.back().time;
    const std::vector<Arrival> arrivals = Arrivals(run);
    bool answered = false;
    for (size_t h = 0; h < run.handled.size() && !answered; ++h)
        answered = run.handled[h].time > sent && arrivals[h] && *arrivals[h] <= verdict;
    if (!answered)
        findings.push_back("PASSED though no reply to a packet after the last stimulus reached the host: " + last.line);
}

// After the run's last statement the verdict waits the loss bound for a
// reply to a packet sent after it, and the scheduler names a board silent
// for the bound's ticks: a notice that the link was lost sooner than the
// bound after that line named a board that answered, where replies reached
// the host within half the bound before it, or where the board, silent for
// less than the bound, answered again within the verdict's wait.
void Truth::LinkToldLostOnlyWhenSilent(const RunRecord& run, std::vector<std::string>& findings) const {
    if (layout_.lossBound.count() == 0) return;
    std::optional<size_t> lastStatement;
    for (size_t i = 0; i < run.lines.size(); ++i)
        if (ScriptLineOf(run.lines[i].text)) lastStatement = i;
    if (!lastStatement) return;
    const std::vector<Arrival> arrivals = Arrivals(run);
    const std::optional<Clock::time_point> untold = FirstBeyondLateBound(run, arrivals);
    const Clock::time_point ended = run.lines[*lastStatement].time;
    const Clock::time_point waitEnds = AfterHostRan(run.hostStops, ended, layout_.lossBound - kTickSlack);
    for (size_t i = *lastStatement + 1; i < run.lines.size(); ++i) {
        const Clock::time_point told = run.lines[i].time;
        if (!std::regex_match(run.lines[i].text, kLinkLost) || (untold && *untold <= told)) continue;
        if (told >= waitEnds) return;
        const auto within = [&](Clock::time_point from, Clock::time_point to) {
            return std::any_of(arrivals.begin(), arrivals.end(),
                               [&](const Arrival& a) { return a && *a >= from && *a <= to; });
        };
        const bool answeredBefore = within(told - layout_.lossBound / 2, told - kReplyTakenWithin);
        const bool answeredAgain =
            within(told + Clock::duration{1}, waitEnds) && !SilentThroughTheBound(run, arrivals, told);
        if (answeredBefore || answeredAgain)
            findings.push_back("told the link lost at the run's end though the board answered within the loss bound: " +
                               run.lines[i].text + " (" + SinceFirstLine(run, told) + ")");
        return;
    }
}

// A script without a deliberately bad statement names only values its
// statements take: a refusal of one is the engine's or the driver's fault.
void Truth::SoundValuesAreTaken(const RunRecord& run, std::vector<std::string>& findings) const {
    if (!run.sound) return;
    for (size_t i = 0; i < run.lines.size(); ++i)
        if (IsOperandFailure(run.lines[i].text))
            findings.push_back("refused a valid value: " + run.lines[i].text +
                               (i > 0 ? " after " + run.lines[i - 1].text : std::string()));
}

namespace {

const std::regex kIfLine(R"(\(\s*(\d+)\) IF\t\tCondition = (true|false)$)");
const std::regex kWhileLine(R"(\(\s*(\d+)\) (END)?WHILE\t\t$)");
const std::regex kAssignLine(R"(\(\s*(\d+)\) ASSIGN )");

}  // namespace

// A condition written at its bounds logs its true value (IF, ELIF and
// WAITWHILE alike), runs only the branch of the first condition that
// holds, and a WHILE turns as often as its count meets its condition.
void Truth::ConditionsMeetTheirBounds(const RunRecord& run, std::vector<std::string>& findings) const {
    const ConditionTruth& truth = run.conditions;
    const auto misjudged = [&](const std::string& what) {
        findings.push_back("misjudged a condition at its bound: " + what);
    };
    std::set<int> ifs;           // the IF lines that logged
    std::set<int> ran;           // the markers that ran
    std::map<int, int> turning;  // a WHILE that runs: its turns so far
    for (const LogLine& line : run.lines) {
        const std::string& text = line.text;
        std::smatch m;
        const bool isIf = std::regex_search(text, m, kIfLine);
        if (isIf || std::regex_search(text, m, kWaitWhileLine)) {
            const int at = std::stoi(m[1].str());
            const auto holds = truth.holds.find(at);
            if (isIf) ifs.insert(at);
            if (holds != truth.holds.end() && holds->second != (m[isIf ? 2 : 3] == "true"))
                misjudged(std::string("its condition ") + (holds->second ? "holds" : "fails") + ": " + text);
        } else if (std::regex_search(text, m, kAssignLine)) {
            const int at = std::stoi(m[1].str());
            if (truth.branch.count(at)) ran.insert(at);
            for (auto& [loop, turns] : turning)
                if (truth.turns.at(loop).first == at) ++turns;
        } else if (std::regex_search(text, m, kWhileLine)) {
            const int at = std::stoi(m[1].str());
            const auto expected = truth.turns.find(at);
            if (expected == truth.turns.end()) continue;
            if (!m[2].matched) {
                turning[at] = 0;
                continue;
            }
            if (turning.count(at) && turning[at] != expected->second.second)
                misjudged("the loop turned " + std::to_string(turning[at]) + " times, not " +
                          std::to_string(expected->second.second) + ": " + text);
            turning.erase(at);
        }
    }
    for (const auto& [marker, branch] : truth.branch) {
        const auto& [owner, runs] = branch;
        if (!ifs.count(owner) || runs == (ran.count(marker) > 0)) continue;
        misjudged("the branch at line " + std::to_string(marker) + (runs ? " did not run" : " ran"));
    }
}

std::vector<std::string> Truth::Findings(const RunRecord& run) const {
    std::vector<std::string> findings;
    EveryLineIsKnown(run, findings);
    ReadingsMeetTheirLimits(run, findings);
    StimuliReachedTheBoard(run, findings);
    StimuliTakenBeforeTheirLines(run, findings);
    NothingAfterAFailedOperand(run, findings);
    ReadingsAreFresh(run, findings);
    ReadingsWereReplied(run, findings);
    AnsweredReadingsDoNotTimeOut(run, findings);
    TimeOutsWaitTheirWait(run, findings);
    LimitsTestTheReading(run, findings);
    if (layout_.sampled) SilenceIsNamed(run, findings);
    ResetIsARestart(run, findings);
    WaitsEndOnTheirCondition(run, findings);
    RefusedResultsFail(run, findings);
    VerdictMeetsLimits(run, findings);
    VerdictCoversTheLastStimulus(run, findings);
    LinkToldLostOnlyWhenSilent(run, findings);
    SoundValuesAreTaken(run, findings);
    ConditionsMeetTheirBounds(run, findings);
    return findings;
}

}  // namespace calvex::test

namespace calvex::test {

const char* Name(RunEnd end) {
    switch (end) {
    case RunEnd::Passed: return "passed";
    case RunEnd::Reading: return "failed at a reading";
    case RunEnd::Operand: return "operand";
    case RunEnd::RefusedReport: return "refused report";
    case RunEnd::InvalidChannel: return "invalid channel";
    case RunEnd::ParseError: return "parse error";
    case RunEnd::TimeOut: return "time-out";
    }
    return "";
}

RunEnd EndOf(const RunRecord& run) {
    const auto any = [&](const std::function<bool(const std::string&)>& says) {
        return std::any_of(run.lines.begin(), run.lines.end(), [&](const LogLine& l) { return says(l.text); });
    };
    const auto has = [&](const char* part) {
        return any([&](const std::string& text) { return text.find(part) != std::string::npos; });
    };
    if (run.result == 0) return RunEnd::Passed;
    if (has("Parse error")) return RunEnd::ParseError;
    if (any(IsOperandFailure)) return RunEnd::Operand;
    if (has("Invalid channel")) return RunEnd::InvalidChannel;
    if (has("is not stored in the database")) return RunEnd::RefusedReport;
    if (has("timed out") || has("A timeout occured") ||
        any([](const std::string& text) { return std::regex_match(text, kLinkLost); }))
        return RunEnd::TimeOut;
    return RunEnd::Reading;
}

bool Completed(const RunRecord& run) {
    return std::none_of(run.lines.begin(), run.lines.end(), [](const LogLine& l) {
        return std::regex_match(l.text, kOperandFailedNear) || l.text.find("Parse error") != std::string::npos;
    });
}

}  // namespace calvex::test
