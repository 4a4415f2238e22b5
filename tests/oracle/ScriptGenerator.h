// Scripts from a seed: stimuli, readings with limits and control flow
// around them, with operands from inside a field, its edges, one beyond,
// negatives, 2^31, texts, never-assigned array entries and expressions.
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
    std::string op;  // ">" or "<"
    int64_t value;
    bool Met(int64_t v) const { return op == ">" ? v > value : v < value; }
};

// One statement; a compound one holds its lines and its nested statements:
// head, body, then for each further part its line and body, then tail.
struct Node {
    std::string head;
    std::vector<Node> body = {};
    std::vector<std::pair<std::string, std::vector<Node>>> parts = {};
    std::string tail = {};
    std::optional<Limit> limit = std::nullopt;  // a reading's limits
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
};

struct Script {
    std::vector<Node> prologue;  // declarations and the fence: never dropped
    std::vector<Node> body;
    std::string Text() const;
    std::map<int, Limit> Limits() const;  // the readings' limits by line
    size_t Count() const;                 // statements in the body, nested ones too
    // The script without its `index`-th statement (in Text's order).
    Script Without(size_t index) const;
};

// What triggers the run's fault plan: the text of a REPAIR statement or
// the key of a reading's key-value report.
inline constexpr char kFaultMarker[] = "fault";

class ScriptGenerator {
public:
    ScriptGenerator(uint32_t seed, Ranges ranges) : random_(seed), ranges_(std::move(ranges)) {}
    // `fence`: the statement whose packet marks the run's start.
    Script Generate(const std::string& fence);

private:
    int64_t Uniform(int64_t lowest, int64_t highest);
    bool Chance(int percent) { return Uniform(1, 100) <= percent; }
    std::string Operand(int64_t lowest, int64_t highest);
    std::string Wrapped(int64_t n);
    std::string Condition();
    std::vector<Node> Block(int depth, int count);
    Node Statement(int depth);
    Node Stimulus();
    Node SetDigital();
    Node Reading();
    Node If(int depth);
    Node For(int depth);
    Node While(int depth);

    std::mt19937 random_;
    Ranges ranges_;
    int loops_ = 0;
    std::vector<Node> wrapped_;  // the declarations of Wrapped's variables
};

}  // namespace calvex::test
