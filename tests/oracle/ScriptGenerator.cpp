#include "ScriptGenerator.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace calvex::test {
namespace {

constexpr int kStatementsPerScript = 14;
constexpr int kStatementsPerBlock = 3;
constexpr int kDeepest = 2;
constexpr int64_t kTwoTo31 = int64_t{1} << 31;
// What the harness drives the inputs to lies in these ranges; the limits
// reach a little beyond them both ways.
constexpr int64_t kHighestLimitMv = 5000;
constexpr int64_t kHighestLimitMa = 1000;
constexpr int64_t kHighestLimitCount = 5000;
constexpr int64_t kLongestWaitWhileMs = 300;
constexpr int64_t kHighestPwmHz = 100000;
constexpr int64_t kFullDuty = 100;
// Above every value a reading can give: a limit below it always holds.
constexpr int64_t kAboveEveryMv = 65536;
constexpr int64_t kAboveEveryMa = 32768;
constexpr int64_t kAboveEveryCount = int64_t{1} << 30;
// The share of scripts with deliberately bad statements, and in them the
// share of operands that are bad.
constexpr int kBadScriptPercent = 35;
constexpr int kBadOperandPercent = 15;
// The share of the other scripts whose readings' limits always hold.
constexpr int kWidePercent = 50;
// The share of scripts that end on stimuli, with time faults.
constexpr int kEndingOnStimuliPercent = 40;
// An extension output byte's bits.
constexpr int64_t kExtensionBits = 8;
// TEST_DIGITAL reads at most this many inputs at once.
constexpr int64_t kWidestDigitalReading = 8;
// The share of readings of wired inputs that follow a change of their output.
constexpr int kWiredChangePercent = 75;
// On a board that acknowledges each change, the share of scripts whose
// change meets the fault; the others' change waits it out.
constexpr int kChangeMeetsFaultPercent = 25;
// The share of scripts that end on a burst of outputs, and its turns:
// more than a reply's 256 numbers, so that one fits two packets in flight.
constexpr int kBurstPercent = 30;
constexpr int64_t kShortestBurst = 256;
constexpr int64_t kLongestBurst = 400;
// The share of bursts that end the script: the verdict must wait for a
// reply to a packet after the last of them. The others are read back.
constexpr int kBurstEndsPercent = 50;
constexpr char kBurstTurn[] = "#bt";
constexpr char kBurstValue[] = "#bv";

// Walks the statements in text order; `visit` returns false to stop.
void Walk(const std::vector<Node>& nodes, const std::function<void(const Node&)>& visit) {
    for (const Node& node : nodes) {
        visit(node);
        Walk(node.body, visit);
        for (const auto& part : node.parts) Walk(part.second, visit);
    }
}

int Lines(const std::string& text) {
    int lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    return lines + 1;
}

struct Writer {
    std::string text;
    int line = 1;
    std::map<int, Limit> limits;
    ConditionTruth conditions;

    void Put(const std::string& statement) {
        if (statement.empty()) return;
        text += statement + "\n";
        line += Lines(statement);
    }
    // `owner`: the line of the IF whose branches `nodes` are (0: none).
    void Put(const std::vector<Node>& nodes, int owner = 0) {
        for (const Node& node : nodes) {
            if (node.limit) limits[line] = *node.limit;
            if (node.runs && owner > 0) conditions.branch[line] = {owner, *node.runs};
            Put(node.head);
            // The head's condition is on its last line.
            const int condition = line - 1;
            if (!node.holds.empty()) conditions.holds[condition] = node.holds.front();
            const int branches = node.holds.empty() ? 0 : condition;
            Put(node.body, branches);
            for (size_t i = 0; i < node.parts.size(); ++i) {
                if (i + 1 < node.holds.size()) conditions.holds[line] = node.holds[i + 1];
                Put(node.parts[i].first);
                Put(node.parts[i].second, branches);
            }
            if (node.turns) conditions.turns[condition] = {line, *node.turns};
            Put(node.tail);
        }
    }
};

// Drops the statement at `index` (counted in text order); returns the
// statements still to count past.
bool Drop(std::vector<Node>& nodes, size_t& index) {
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        if (index == 0) {
            nodes.erase(it);
            return true;
        }
        --index;
        if (Drop(it->body, index)) return true;
        for (auto& part : it->parts)
            if (Drop(part.second, index)) return true;
    }
    return false;
}

}  // namespace

std::string Script::Text() const {
    Writer writer;
    writer.Put(prologue);
    writer.Put(body);
    return writer.text;
}

std::map<int, Limit> Script::Limits() const {
    Writer writer;
    writer.Put(prologue);
    writer.Put(body);
    return writer.limits;
}

ConditionTruth Script::Conditions() const {
    Writer writer;
    writer.Put(prologue);
    writer.Put(body);
    return writer.conditions;
}

size_t Script::Count() const {
    size_t count = 0;
    Walk(body, [&](const Node&) { ++count; });
    return count;
}

Script Script::Without(size_t index) const {
    Script shorter = *this;
    Drop(shorter.body, index);
    return shorter;
}

int64_t ScriptGenerator::Draw(std::mt19937& random, int64_t lowest, int64_t highest) {
    return std::uniform_int_distribution<int64_t>(lowest, highest)(random);
}

// A number for a field that takes `lowest` to `highest`: from inside, its
// edges or an expression; in a bad script now and then one that fails.
std::string ScriptGenerator::Operand(int64_t lowest, int64_t highest) {
    if (bad_ && Chance(kBadOperandPercent)) return BadOperand(highest);
    const int64_t pick = Uniform(1, 100);
    if (pick <= 60) return std::to_string(Uniform(lowest, highest));
    if (pick <= 70) return std::to_string(lowest);
    if (pick <= 80) return std::to_string(highest);
    // #x holds 0..9 in a script without bad statements, #u[1] holds 5.
    if (pick <= 90 || lowest > 0 || highest < 9) return Wrapped(Uniform(lowest, highest));
    return pick <= 95 ? "#x" : "#u[1]";
}

// An operand the statement refuses, or a literal the grammar refuses.
std::string ScriptGenerator::BadOperand(int64_t highest) {
    switch (Uniform(0, 5)) {
    case 0: return std::to_string(highest + 1);
    case 1: return std::to_string(kTwoTo31);
    case 2: return "#t";
    case 3: return "#u[3]";  // never assigned
    case 4: return "#x";     // may hold a text
    default: return Chance(30) ? "-1" : "#u[3]";
    }
}

// A variable that holds `n` through an expression that wraps around 2^32.
std::string ScriptGenerator::Wrapped(int64_t n) {
    const std::string name = "#w" + std::to_string(wrapped_.size() + 1);
    wrapped_.push_back(Node{"VAR " + name + ";\n" + name + " = 65536*65536+" + std::to_string(n) + ";"});
    return name;
}

std::string ScriptGenerator::Condition() {
    static const char* const kOperators[] = {">", "<", "==", "!="};
    const std::string op = kOperators[Uniform(0, 3)];
    const int64_t pick = Uniform(1, 100);
    std::string left = "#x";
    if (bad_ && pick > 50) left = "#t";
    if (bad_ && pick > 65) left = "#u[3]";
    if (pick > 80) left = "65536*65536+" + std::to_string(Uniform(0, 9));
    return "(" + left + " " + op + " " + std::to_string(Uniform(0, 9)) + ")";
}

// Bits of the model's group, the value from the range's width (or ON and
// OFF, or an operand that fails); the engine masks it to the width.
Node ScriptGenerator::SetDigital() {
    const bool extension = !ranges_.extensionGroup.empty() && Chance(50);
    const std::string& group = extension ? ranges_.extensionGroup : ranges_.digitalGroup;
    const int64_t width = extension ? kExtensionBits : ranges_.digitalBits;
    const int64_t first = Uniform(1, width);
    const int64_t last = Uniform(first, width);
    const int64_t pick = Uniform(1, 100);
    std::string value = pick <= 10 ? "ON" : pick <= 15 ? "OFF" : Operand(0, (int64_t{1} << (last - first + 1)) - 1);
    const std::string bits = std::to_string(first) + (first == last ? "" : ".." + std::to_string(last));
    wiredReadingDue_ = extension && ranges_.wiredToExtension > 0 && Chance(60);
    return {"SET_DIGITAL [GROUP " + group + ", BIT " + bits + "] = " + value + ";"};
}

Node ScriptGenerator::Stimulus() {
    const std::string& c = ranges_.channel;
    if (!ranges_.digitalGroup.empty() && Chance(25)) return SetDigital();
    if (ranges_.pwm && Chance(15))
        return {"CONFIG_PWM [1] FREQUENCY = " + Operand(0, kHighestPwmHz) + ", DUTY = " + Operand(0, kFullDuty) + ";"};
    const int64_t pick = Uniform(0, ranges_.analog ? 2 : 1);
    if (pick == 0) return {"CONFIG_DIGITAL_GROUP [" + c + "] = " + Operand(0, ranges_.highestMv) + ";"};
    if (pick == 1) {
        // Half the board's voltage and current stay inside its power.
        const std::string current = ranges_.highestMa > 0 ? Operand(0, ranges_.highestMa / 2) : "100";
        return {"CONFIG_SUPPLY [" + c + "] VOLTAGE = " + Operand(ranges_.lowestSupplyMv, ranges_.highestSupplyMv / 2) +
                ", CURRENTLIMIT = " + current + ";"};
    }
    return {"SET_ANALOG [" + c + "] = " + Operand(0, ranges_.highestMv) + ";"};
}

// A change of the group voltage or the supply whose operands are literals
// inside their fields, so that it reaches the board in any script.
Node ScriptGenerator::SoundChange() {
    const std::string& c = ranges_.channel;
    if (Chance(50))
        return {"CONFIG_DIGITAL_GROUP [" + c + "] = " + std::to_string(Uniform(0, ranges_.highestMv)) + ";"};
    const std::string ma = std::to_string(ranges_.highestMa > 0 ? Uniform(0, ranges_.highestMa / 2) : 100);
    const std::string mv = std::to_string(Uniform(ranges_.lowestSupplyMv, ranges_.highestSupplyMv / 2));
    return {"CONFIG_SUPPLY [" + c + "] VOLTAGE = " + mv + ", CURRENTLIMIT = " + ma + ";"};
}

bool ScriptGenerator::Reads() const {
    return !ranges_.input.empty() || ranges_.firstInput > 0 || !ranges_.supply.empty() || !ranges_.counter.empty();
}

// A test of `statement`'s reading, with its limits.
Node ScriptGenerator::Judged(const std::string& statement, const std::string& op, int64_t value) {
    Node node{statement + " EXPECT " + op + " " + std::to_string(value) + ";"};
    node.limit = Limit{op, value};
    return node;
}

// Limits around the values the harness drives, up to `highest`; in a
// script that can pass, below `everything`, which no value reaches.
Limit ScriptGenerator::Bound(int64_t highest, int64_t everything) {
    if (wide_) return {"<", everything};
    return {Chance(50) ? ">" : "<", Uniform(0, highest)};
}

Node ScriptGenerator::AnalogReading() {
    if (ranges_.analog) changeDue_ = Wired::Analog;
    const Limit limit = Bound(kHighestLimitMv, kAboveEveryMv);
    return Judged("TEST_ANALOG [" + ranges_.input + "]", limit.op, limit.value);
}

// Inputs next to each other from the model's first; compared with a
// number they can or cannot make.
Node ScriptGenerator::DigitalReading() {
    const bool extension = ranges_.extensionInputs > 0 && Chance(40);
    const int64_t lowest = extension ? ranges_.firstExtensionInput : ranges_.firstInput;
    const int64_t highest = lowest + (extension ? ranges_.extensionInputs : ranges_.inputs) - 1;
    const int64_t first = Uniform(lowest, highest);
    const int64_t last = Uniform(first, std::min(highest, first + kWidestDigitalReading - 1));
    static const char* const kOperators[] = {">", "<", "=="};
    if (!extension && !ranges_.digitalGroup.empty() && last < ranges_.firstInput + ranges_.digitalBits)
        changeDue_ = Wired::Digital;
    const std::string range = std::to_string(first) + (first == last ? "" : " .. " + std::to_string(last));
    const int64_t every = int64_t{1} << (last - first + 1);
    if (wide_) return Judged("TEST_DIGITAL [" + range + "]", "<", every);
    return Judged("TEST_DIGITAL [" + range + "]", kOperators[Uniform(0, 2)], Uniform(0, every - 1));
}

// The main inputs the extension outputs drive, right after a stimulus on
// them: a reading of the state before it shows.
Node ScriptGenerator::WiredReading() {
    const std::string first = std::to_string(ranges_.wiredToExtension);
    const std::string last = std::to_string(ranges_.wiredToExtension + kExtensionBits - 1);
    const std::string statement = "TEST_DIGITAL [" + first + " .. " + last + "]";
    if (wide_) return Judged(statement, "<", int64_t{1} << kExtensionBits);
    return Judged(statement, "==", Uniform(0, (1 << kExtensionBits) - 1));
}

// A change of the output wired to the inputs of the reading drawn next: a
// sample taken before it shows by its value. The supply's switch flips, so
// that its current goes from the load to nothing or back.
Node ScriptGenerator::WiredChange(Wired output) {
    if (output == Wired::Supply) {
        supplyOn_ = !supplyOn_;
        return {"SET_SUPPLY [" + ranges_.supply + "] = " + (supplyOn_ ? "ON" : "OFF") + ";"};
    }
    if (output == Wired::Analog)
        return {"SET_ANALOG [" + ranges_.channel +
                "] = " + std::to_string(Uniform(0, std::min(ranges_.highestMv, kHighestLimitMv))) + ";"};
    return {"SET_DIGITAL [GROUP " + ranges_.digitalGroup + ", BIT 1 .. " + std::to_string(ranges_.digitalBits) +
            "] = " + std::to_string(Uniform(0, (int64_t{1} << ranges_.digitalBits) - 1)) + ";"};
}

// One of the readings the model has.
Node ScriptGenerator::Reading() {
    for (;;) {
        const int64_t pick = Uniform(0, 3);
        if (pick == 0 && !ranges_.input.empty()) return AnalogReading();
        if (pick == 1 && ranges_.firstInput > 0) return DigitalReading();
        if (pick == 2 && !ranges_.supply.empty()) {
            changeDue_ = Wired::Supply;
            const Limit limit = Bound(kHighestLimitMa, kAboveEveryMa);
            return Judged("TEST_SUPPLYCURRENT [" + ranges_.supply + "]", limit.op, limit.value);
        }
        if (pick == 3 && !ranges_.counter.empty()) {
            const Limit limit = Bound(kHighestLimitCount, kAboveEveryCount);
            return Judged("TEST_COUNTER [" + ranges_.counter + "]", limit.op, limit.value);
        }
    }
}

// The configured limit held against the last reading's value.
Node ScriptGenerator::LimitsTest() {
    Node node{std::string("TEST_LIMITS [\"") + kLimitName + "\"] ON #_IN_;"};
    node.limit = limits_;
    return node;
}

// TEST_LIMITS of numbers at each bound of the configured limit, one below
// and one above it; a script that can pass tests only numbers inside.
// They go on after a failure, so that the rest of the script still runs.
std::vector<Node> ScriptGenerator::LimitsAtTheirBounds() {
    constexpr int kTests = 2;
    std::vector<Node> tests;
    for (int n = 0; n < kTests; ++n) {
        const bool low = Chance(50);
        int64_t offset = Uniform(-1, 1);
        if (wide_) offset = low ? std::abs(offset) : -std::abs(offset);
        const int64_t number = (low ? limits_.value : limits_.high) + offset;
        Node node{std::string("TEST_LIMITS [\"") + kLimitName + "\"] ON " + std::to_string(number) + " ELSE CONTINUE;"};
        node.limit = limits_;
        node.limit->tested = number;
        tests.push_back(node);
    }
    return tests;
}

// Stimuli that wait for nothing at the script's end, after a pause: the
// verdict alone must find out whether the board still answers.
std::vector<Node> ScriptGenerator::EndingStimuli() {
    std::vector<Node> ending{{"WAITMS " + std::to_string(Uniform(0, 200)) + ";"}};
    if (!ranges_.digitalGroup.empty())
        ending.push_back({"SET_DIGITAL [GROUP " + ranges_.digitalGroup + ", BIT 1 .. " +
                          std::to_string(ranges_.digitalBits) +
                          "] = " + std::to_string(Uniform(0, (int64_t{1} << ranges_.digitalBits) - 1)) + ";"});
    if (ranges_.analog)
        ending.push_back(
            {"SET_ANALOG [" + ranges_.channel + "] = " + std::to_string(Uniform(0, ranges_.highestMv)) + ";"});
    return ending;
}

// Outputs the board acknowledges one by one, set to the turn's number, so
// many that behind a late or stalled link a reply's number fits two packets
// in flight. Taken for the newer, an acknowledgement from amid the burst
// passes for the answer to a packet after it: the script ends there, and
// its verdict must wait for the board, or a reading of the inputs wired to
// the outputs follows, and must show the last turn's value.
std::vector<Node> ScriptGenerator::Burst() {
    const auto uniform = [this](int64_t lowest, int64_t highest) { return Draw(burstRandom_, lowest, highest); };
    if (!ranges_.numberedReplies || ranges_.digitalGroup.empty() || ranges_.firstInput == 0 ||
        uniform(1, 100) > kBurstPercent)
        return {};
    const int64_t turns = uniform(kShortestBurst, kLongestBurst);
    const int64_t values = int64_t{1} << ranges_.digitalBits;
    const std::string bits = std::to_string(ranges_.digitalBits);
    const std::string turn = kBurstTurn;
    const std::string value = kBurstValue;
    const Node burst{"FOR " + turn + " { 1 .. " + std::to_string(turns) + " }",
                     {{value + " = " + turn + " % " + std::to_string(values) + ";"},
                      {"SET_DIGITAL [GROUP " + ranges_.digitalGroup + ", BIT 1 .. " + bits + "] = " + value + ";"}},
                     {},
                     "ENDFOR;"};
    const std::string inputs = "TEST_DIGITAL [" + std::to_string(ranges_.firstInput) + " .. " +
                               std::to_string(ranges_.firstInput + ranges_.digitalBits - 1) + "]";
    if (uniform(1, 100) <= kBurstEndsPercent) return {burst};
    return {burst, wide_ ? Judged(inputs, "<", values) : Judged(inputs, "==", turns % values)};
}

namespace {

bool Compares(const std::string& op, int64_t left, int64_t right) {
    if (op == "<") return left < right;
    if (op == "<=") return left <= right;
    if (op == ">") return left > right;
    if (op == ">=") return left >= right;
    if (op == "==") return left == right;
    return left != right;
}

// The operator that compares the other way round: a < b is b > a.
std::string Mirrored(const std::string& op) {
    if (op == "<") return ">";
    if (op == ">") return "<";
    if (op == "<=") return ">=";
    if (op == ">=") return "<=";
    return op;
}

// The variables the conditions at their bounds compare and mark with.
constexpr char kBoundValue[] = "#cv";
constexpr char kBranchMarker[] = "#cb";
constexpr char kTurnCounter[] = "#cw";
constexpr int kBoundConditionPercent = 70;
// A WHILE at its bound turns at most this often.
constexpr int64_t kMostTurns = 3;
constexpr int64_t kLongestBoundWaitMs = 30;

}  // namespace

// `name`, which holds `value`, against a bound one below, at or one above
// it, either way round, now and then negated.
ScriptGenerator::Comparison ScriptGenerator::AtABound(const std::string& name, int64_t value) {
    static const char* const kOperators[] = {"<", "<=", ">", ">=", "==", "!="};
    const std::string op = kOperators[Uniform(0, 5)];
    const int64_t bound = value + Uniform(-1, 1);
    Comparison c{name + " " + op + " " + std::to_string(bound), Compares(op, value, bound)};
    if (Chance(50)) c.text = std::to_string(bound) + " " + Mirrored(op) + " " + name;
    if (Chance(20)) c = {"NOT (" + c.text + ")", !c.holds};
    return c;
}

// One comparison at a bound, or two joined by AND or OR.
ScriptGenerator::Comparison ScriptGenerator::Compound(const std::string& name, int64_t value) {
    const Comparison first = AtABound(name, value);
    if (Chance(60)) return first;
    const Comparison second = AtABound(name, value);
    const bool both = Chance(50);
    return {"(" + first.text + ") " + (both ? "AND" : "OR") + " (" + second.text + ")",
            both ? first.holds && second.holds : first.holds || second.holds};
}

// An IF, maybe an ELIF and an ELSE, each branch marked by its first
// statement: only the branch of the first condition that holds runs.
Node ScriptGenerator::IfAtABound() {
    const int64_t value = Uniform(-2, 12);
    const std::string v = kBoundValue;
    const Comparison first = Compound(v, value);
    Node node{v + " = " + std::to_string(value) + ";\nIF (" + first.text + ")"};
    node.holds.push_back(first.holds);
    const auto marker = [](int branch, bool runs) {
        return Node{std::string(kBranchMarker) + " = " + std::to_string(branch) + ";", {}, {}, {}, {}, {}, runs};
    };
    node.body.push_back(marker(1, first.holds));
    bool taken = first.holds;
    if (Chance(50)) {
        const Comparison second = Compound(v, value);
        node.holds.push_back(second.holds);
        node.parts.push_back({"ELIF (" + second.text + ")", {marker(2, !taken && second.holds)}});
        taken = taken || second.holds;
    }
    if (Chance(60)) node.parts.push_back({"ELSE", {marker(3, !taken)}});
    node.tail = "ENDIF;";
    return node;
}

// A counted loop whose condition meets its bound on the way: the count
// starts at 0 and steps by 1; the loop turns until the condition fails.
Node ScriptGenerator::WhileAtABound() {
    static const char* const kOperators[] = {"<", "<=", "!="};
    const std::string op = kOperators[Uniform(0, 2)];
    const int64_t bound = Uniform(0, kMostTurns - 1);
    const std::string c = kTurnCounter;
    const std::string n = std::to_string(bound);
    std::string condition = Chance(50) ? c + " " + op + " " + n : n + " " + Mirrored(op) + " " + c;
    // The same bound negated: NOT (count >= n) is count < n.
    if (op != "!=" && Chance(30)) condition = "NOT (" + c + (op == "<" ? " >= " : " > ") + n + ")";
    int turns = 0;
    while (Compares(op, turns, bound)) ++turns;
    Node node{c + " = 0;\nWHILE (" + condition + ")", {}, {}, c + " = " + c + " + 1;\nENDWHILE;"};
    node.turns = turns;
    return node;
}

// A wait on TEST_LIMITS of a number at a bound of the configured limit,
// one below or one above it: inside, it waits out its time-out; outside,
// it ends at once. A time-out is no failure.
Node ScriptGenerator::WaitWhileAtABound() {
    const int64_t bound = Chance(50) ? limits_.value : limits_.high;
    const int64_t number = bound + Uniform(-1, 1);
    Node node{"WAITWHILE (" + std::to_string(Uniform(0, kLongestBoundWaitMs)) + ") ELSE IGNORE TEST_LIMITS [\"" +
              kLimitName + "\"] ON " + std::to_string(number) + ";"};
    node.limit = limits_;
    node.limit->polled = true;
    node.limit->tested = number;
    node.holds.push_back(limits_.Met(number));
    return node;
}

// Conditions whose values meet their bounds, one below and one above them.
std::vector<Node> ScriptGenerator::ConditionsAtTheirBounds() {
    std::vector<Node> nodes;
    if (Chance(kBoundConditionPercent)) nodes.push_back(IfAtABound());
    if (Chance(kBoundConditionPercent)) nodes.push_back(WhileAtABound());
    if (Chance(kBoundConditionPercent)) nodes.push_back(WaitWhileAtABound());
    return nodes;
}

// A reading polled until it fails or the time-out (which may fail to be
// evaluated) ends; a wait whose limits always hold runs to its time-out,
// which it ignores.
Node ScriptGenerator::WaitWhile() {
    Node node = Reading();
    node.limit->polled = true;
    const std::string otherwise = wide_ || Chance(50) ? " ELSE IGNORE" : "";
    node.head = "WAITWHILE (" + Operand(0, kLongestWaitWhileMs) + ")" + otherwise + " " + node.head;
    return node;
}

Node ScriptGenerator::If(int depth) {
    Node node{"IF " + Condition(), Block(depth + 1, kStatementsPerBlock)};
    if (Chance(40)) node.parts.push_back({"ELIF " + Condition(), Block(depth + 1, kStatementsPerBlock)});
    if (Chance(60)) node.parts.push_back({"ELSE", Block(depth + 1, kStatementsPerBlock)});
    node.tail = "ENDIF;";
    return node;
}

Node ScriptGenerator::For(int depth) {
    // The bad bounds last: only a bad script draws them.
    static const char* const kBounds[] = {"", "0", "1", "3", "#u[1]", "-1", "#t", "#u[3]"};
    const auto bound = [&] {
        const std::string b = kBounds[Uniform(0, bad_ ? 7 : 4)];
        return b.empty() ? Wrapped(Uniform(0, 3)) : b;
    };
    const std::string index = "#i" + std::to_string(++loops_);
    const std::string first = bound();
    const std::string last = bound();
    return {"FOR " + index + " { " + first + " .. " + last + " }", Block(depth + 1, 2), {}, "ENDFOR;"};
}

// A counted loop: the count's step is in its tail, which is never dropped.
Node ScriptGenerator::While(int depth) {
    const std::string counter = "#k" + std::to_string(++loops_);
    return {counter + " = 0;\nWHILE (" + counter + " < " + std::to_string(Uniform(1, 3)) + ")",
            Block(depth + 1, 2),
            {},
            counter + " = " + counter + " + 1;\nENDWHILE;"};
}

Node ScriptGenerator::Statement(int depth) {
    const int64_t pick = Uniform(1, 100);
    const bool nest = depth < kDeepest;
    if (pick <= 35) return Stimulus();
    if (pick <= 50 && Reads()) return Reading();
    if (pick <= 53 && Reads()) return LimitsTest();
    if (pick <= 57 && Reads()) return WaitWhile();
    if (pick <= 62) return {"WAITMS " + std::to_string(Uniform(0, 300)) + ";"};
    if (pick <= 70) return {"#x = " + (bad_ && Chance(25) ? std::string("\"xyz\"") : Operand(0, 9)) + ";"};
    if (pick <= 80 && nest) return If(depth);
    if (pick <= 90 && nest) return For(depth);
    if (nest) return While(depth);
    return Stimulus();
}

std::vector<Node> ScriptGenerator::Block(int depth, int count) {
    std::vector<Node> nodes;
    for (int i = 0; i < count; ++i) {
        changeDue_ = Wired::None;
        Node next = Statement(depth);
        // The supply's switch changes before every reading of its current,
        // with no number drawn, so that the rest of the script stays as it was.
        const bool supply = changeDue_ == Wired::Supply;
        if (supply || (changeDue_ != Wired::None && Chance(kWiredChangePercent)))
            nodes.push_back(WiredChange(changeDue_));
        changeDue_ = Wired::None;
        nodes.push_back(std::move(next));
        if (!wiredReadingDue_) continue;
        wiredReadingDue_ = false;
        nodes.push_back(WiredReading());
    }
    return nodes;
}

Script ScriptGenerator::Generate(const std::string& fence) {
    Script script;
    bad_ = Chance(kBadScriptPercent);
    wide_ = !bad_ && Chance(kWidePercent);
    script.clean = wide_;
    script.sound = !bad_;
    limits_.value = wide_ ? 0 : Uniform(0, kHighestLimitCount / 2);
    limits_.high = wide_ ? kAboveEveryCount : Uniform(limits_.value, kHighestLimitCount);
    script.prologue = {{"VAR #t = \"abc\";"},
                       {"VAR #u[];\n#u[1] = 5;"},
                       {"VAR #x = " + std::to_string(Uniform(0, 9)) + ";"},
                       {std::string("CONFIG_LIMITS [\"") + kLimitName + "\"] LOW = " + std::to_string(limits_.value) +
                        ", HIGH = " + std::to_string(limits_.high) + ";"},
                       {fence}};
    script.body = Block(0, kStatementsPerScript);
    // The fault comes early. With an input, a reading's key-value report
    // brings it, and the readings right after take the board's cached
    // sample while it lasts. On a board that acknowledges each change, a
    // change comes right after the report: sent while the board is stopped
    // or holds its replies back, it awaits its own acknowledgement. Such a
    // board fails a change whose acknowledgement never comes, so most
    // scripts wait the fault out before it and go on.
    std::vector<Node> fault{{std::string("REPAIR \"") + kFaultMarker + "\", CLASS = VISUAL, IGNORE;"}};
    if (Reads()) {
        fault[0] = Reading();
        fault[0].head.pop_back();
        // Only an analog reading takes a unit.
        const bool analog = fault[0].head.rfind("TEST_ANALOG", 0) == 0;
        fault[0].head += std::string(", KVP = \"") + kFaultMarker + "\"" + (analog ? ", UNIT = \"mV\";" : ";");
        for (int64_t n = Uniform(1, 3); n > 0; --n) fault.push_back(Reading());
    }
    const auto at = script.body.begin() + Uniform(0, kStatementsPerScript / 3);
    // Drawn last, so that the rest of the script stays as it was.
    if (ranges_.acknowledges && Reads()) {
        fault.insert(fault.begin() + 1, SoundChange());
        if (Draw(settleRandom_, 1, 100) > kChangeMeetsFaultPercent)
            fault.insert(fault.begin() + 1, Node{"WAITMS " + std::to_string(faults_.faultSettlesMs) + ";"});
    }
    script.body.insert(at, fault.begin(), fault.end());
    // Drawn after the rest, so that the statements above stay as they were.
    const std::vector<Node> bounds = LimitsAtTheirBounds();
    script.body.insert(script.body.begin(), bounds.begin(), bounds.end());
    if (faults_.timeFaults && Chance(kEndingOnStimuliPercent)) {
        const std::vector<Node> ending = EndingStimuli();
        script.body.insert(script.body.end(), ending.begin(), ending.end());
    }
    // Drawn last, so that everything above stays as it was.
    const std::vector<Node> conditions = ConditionsAtTheirBounds();
    script.body.insert(script.body.begin(), conditions.begin(), conditions.end());
    const std::vector<Node> burst = faults_.timeFaults ? Burst() : std::vector<Node>{};
    script.body.insert(script.body.end(), burst.begin(), burst.end());
    if (!burst.empty())
        script.prologue.insert(script.prologue.begin(),
                               Node{std::string("VAR ") + kBurstTurn + " = 0;\nVAR " + kBurstValue + " = 0;"});
    script.prologue.insert(script.prologue.begin(), Node{std::string("VAR ") + kBoundValue + " = 0;\nVAR " +
                                                         kBranchMarker + " = 0;\nVAR " + kTurnCounter + " = 0;"});
    script.prologue.insert(script.prologue.begin(), wrapped_.begin(), wrapped_.end());
    // The loops' variables, declared once outside every loop.
    for (int loop = 1; loop <= loops_; ++loop)
        script.prologue.insert(script.prologue.begin(), Node{"VAR #i" + std::to_string(loop) + " = 0;\nVAR #k" +
                                                             std::to_string(loop) + " = 0;"});
    return script;
}

}  // namespace calvex::test
