// Scripts from a seed: stimuli, readings with limits and control flow
// around them, with operands from inside a field, its edges and
// expressions. A seeded share of scripts holds deliberately bad statements:
// operands one beyond their field, 2^31, texts, never-assigned array
// entries, and now and then a literal the grammar refuses. Another share
// draws every reading's limits so wide that the script can pass.
// A script is a tree of statements so that a failing one can be shrunk by
// dropping statements.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace calvex::test {

// The limits of a reading, by the line of its statement.
struct Limit {
    std::string op;  // ">", "<", "==", or "in": value..high, both included
    int64_t value;
    int64_t high = 0;
    // The condition WAITWHILE polls: not judged, it ends the wait.
    bool polled = false;
    // The number TEST_LIMITS tests, written in the script; none: the last
    // reading's value.
    std::optional<int64_t> tested = std::nullopt;
    bool Met(int64_t v) const {
        if (op == "in") return v >= value && v <= high;
        if (op == "==") return v == value;
        return op == ">" ? v > value : v < value;
    }
};

// One statement; a compound one holds its lines and its nested statements:
// head, body, then for each further part its line and body, then tail.
struct Node {
    std::string head;
    std::vector<Node> body = {};
    std::vector<std::pair<std::string, std::vector<Node>>> parts = {};
    std::string tail = {};
    std::optional<Limit> limit = std::nullopt;  // a reading's limits
    // A condition written at its bounds: whether the head's condition (IF,
    // WAITWHILE) holds, then each part's (ELIF); a branch's marker, first
    // in its body: whether the branch runs; a WHILE's turns.
    std::vector<bool> holds = {};
    std::optional<bool> runs = std::nullopt;
    std::optional<int> turns = std::nullopt;
};

// What the conditions written at their bounds must do, by script line.
struct ConditionTruth {
    std::map<int, bool> holds;                   // IF, ELIF, WAITWHILE: the value its line logs
    std::map<int, std::pair<int, bool>> branch;  // a marker: its IF's line, whether it runs
    std::map<int, std::pair<int, int>> turns;    // WHILE: its step's line, the turns it takes
};

// What a model's board takes, for the generator's operands.
struct Ranges {
    std::string channel;  // the one channel the script uses for outputs
    int64_t lowestSupplyMv;
    int64_t highestSupplyMv;
    int64_t highestMa;         // 0: the model has no current limit
    int64_t highestMv;         // group voltage and analog output
    bool analog;               // an analog output to set
    std::string input;         // the analog input the readings test ("" none)
    std::string digitalGroup;  // the output group SET_DIGITAL drives ("" none)
    int digitalBits;           // its bits, from 1
    std::string supply = {};   // the supply TEST_SUPPLYCURRENT reads ("" none)
    int64_t firstInput = 0;    // the first digital input TEST_DIGITAL reads (0 none)
    int64_t inputs = 0;        // the digital inputs from it
    std::string counter = {};  // the counter TEST_COUNTER reads ("" none)
    // The first extension output byte's group (8 bits) and the extension
    // inputs ("" and 0: none).
    std::string extensionGroup = {};
    int64_t firstExtensionInput = 0;
    int64_t extensionInputs = 0;
    int64_t wiredToExtension = 0;  // the first of 8 main inputs that read the extension outputs (0 none)
    bool pwm = false;              // CONFIG_PWM on output 1
    // The board acknowledges each change of a group voltage or supply: one
    // follows the fault's reading, so that it meets a board that stopped or
    // holds its replies back while it awaits its acknowledgement.
    bool acknowledges = false;
    // Its replies carry a number that comes round: bursts of outputs
    // outnumber it.
    bool numberedReplies = true;
};

struct Script {
    std::vector<Node> prologue;  // declarations and the fence: never dropped
    std::vector<Node> body;
    bool clean = false;  // no bad statement, and limits every reading meets
    bool sound = false;  // no bad statement
    std::string Text() const;
    std::map<int, Limit> Limits() const;  // the readings' limits by line
    ConditionTruth Conditions() const;    // what the conditions at their bounds must do
    size_t Count() const;                 // statements in the body, nested ones too
    // The script without its `index`-th statement (in Text's order).
    Script Without(size_t index) const;
};

// What triggers the run's fault plan: the text of a REPAIR statement or
// the key of a reading's key-value report.
inline constexpr char kFaultMarker[] = "fault";
// The limit TEST_LIMITS tests, configured in the script's prologue.
inline constexpr char kLimitName[] = "lim";

// What the generator adds beyond the statements of a script that meets the
// board in time: `timeFaults` ends some scripts on stimuli that wait for
// nothing, so that a board silent at the end must fail the run, and ends
// some on a burst of outputs that outnumbers a reply's numbers while the
// link holds their acknowledgements back.
struct Faults {
    bool timeFaults = true;
    // How long after its marker the fault and what the link makes of it
    // last: the wait before a change that is to meet a board running again.
    int64_t faultSettlesMs = 0;
};

class ScriptGenerator {
public:
    ScriptGenerator(uint32_t seed, Ranges ranges, Faults faults = {})
        : random_(seed),
          burstRandom_(seed ^ 0xb125u),
          settleRandom_(seed ^ 0x5e72u),
          ranges_(std::move(ranges)),
          faults_(faults) {}
    // `fence`: the statement whose packet marks the run's start.
    Script Generate(const std::string& fence);

private:
    static int64_t Draw(std::mt19937& random, int64_t lowest, int64_t highest);
    int64_t Uniform(int64_t lowest, int64_t highest) { return Draw(random_, lowest, highest); }
    bool Chance(int percent) { return Uniform(1, 100) <= percent; }
    std::string Operand(int64_t lowest, int64_t highest);
    std::string BadOperand(int64_t highest);
    Limit Bound(int64_t highest, int64_t everything);
    std::string Wrapped(int64_t n);
    std::string Condition();
    std::vector<Node> Block(int depth, int count);
    Node Statement(int depth);
    Node Stimulus();
    Node SoundChange();
    Node SetDigital();
    bool Reads() const;
    Node Reading();
    Node AnalogReading();
    Node DigitalReading();
    Node Judged(const std::string& statement, const std::string& op, int64_t value);
    Node LimitsTest();
    std::vector<Node> LimitsAtTheirBounds();
    std::vector<Node> EndingStimuli();
    std::vector<Node> Burst();
    struct Comparison {
        std::string text;
        bool holds;
    };
    Comparison AtABound(const std::string& name, int64_t value);
    Comparison Compound(const std::string& name, int64_t value);
    std::vector<Node> ConditionsAtTheirBounds();
    Node IfAtABound();
    Node WhileAtABound();
    Node WaitWhileAtABound();
    Node WaitWhile();
    Node WiredReading();
    enum class Wired { None, Analog, Digital, Supply };
    Node WiredChange(Wired output);
    Node If(int depth);
    Node For(int depth);
    Node While(int depth);

    std::mt19937 random_;
    // The burst's own stream: a seed's other statements stay as they were.
    std::mt19937 burstRandom_;
    // Whether the change after the fault waits it out: its own stream too.
    std::mt19937 settleRandom_;
    Ranges ranges_;
    Faults faults_;
    int loops_ = 0;
    std::vector<Node> wrapped_;      // the declarations of Wrapped's variables
    bool wiredReadingDue_ = false;   // an extension output was set: read its main inputs next
    Wired changeDue_ = Wired::None;  // the output wired to the inputs a statement just drawn reads
    bool supplyOn_ = false;          // the supply's switch as the changes above it leave it
    Limit limits_{"in", 0, 0};       // what CONFIG_LIMITS gives the limit TEST_LIMITS tests
    bool bad_ = false;               // the script holds deliberately bad statements
    bool wide_ = false;              // every reading's limits hold whatever it reads
};

}  // namespace calvex::test
