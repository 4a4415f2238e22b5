// The engine's truth: scripts generated from a seed run through the
// exports and the real interpreter against every model's simulated board,
// with a fault at a random point, the link's time faults and the test
// process itself stopped a while; every log line and the verdict are held
// against what the board recorded. A failure names its seed and the
// shortest script that still fails.
//
// ORACLE_SEEDS=N runs seeds 1..N instead of the fixed set; ORACLE_SEED=S
// runs seed S alone; ORACLE_AWAITING=1 adds the seeds awaiting mends;
// ORACLE_SHRINK=0 shows a failing script unshrunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "CardModel.h"
#include "HostStopper.h"
#include "OracleSeeds.h"
#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "Qtx80Model.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "RunFence.h"
#include "ScriptFixture.h"
#include "ScriptGenerator.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "SimRecord.h"
#include "Truth.h"
#include "UsbOverPty.h"
#include "WiredModel.h"
#include "link/TransportFactory.h"

namespace calvex::test {
namespace {

// The seeds every build runs; a sanitizer build runs the first of them.
// On the QTX80 they pass (2, 3, 18, 50), fail at a reading (13, 42), at an
// operand (11, 16, 60), on a refused report (15, 17) and a time-out (1, 4,
// 5, 35, 58, 77, 92). On the QTX50 a change follows each fault, most often
// once it is over; four seeds pass there (2, 3, 18, 50), so that one run
// slowed by a loaded host leaves the model with a passing run, and seed 42
// fails at a reading on every model. Seeds 4, 17, 58, 60, 77 and 92 bring a
// reading on a silent link, a condition at its bound, a QTX50 reading whose
// negative value misses its limits, a card's supply configured with an
// operand that fails, a wait whose reading fails and one whose reading
// goes unanswered with statements after it; seed 35 brings late replies, a
// stall, a loss of 391 replies and silence in one run, with waits on them;
// seed 3 ends on a burst of outputs behind a late link; so that each
// planted fault is caught by the fixed set.
const std::vector<uint32_t> kSeeds = {1, 2, 3, 4, 5, 11, 13, 15, 16, 17, 18, 35, 42, 50, 58, 60, 77, 92};
// Seeds that fail before the engine's mends of what they show; each joins
// kSeeds once its mend is in.
const std::vector<uint32_t> kSeedsAwaitingMends = {};

// Shrinking stops after this many runs: a failure is shown even when its
// script is not the shortest.
constexpr int kShrinkRuns = 40;
// The group voltage that marks a run's first packet on the board.
constexpr int kFenceMv = 1111;
constexpr int kLongestStopMs = 2000;
// How often the host refuses the key-value report that brings the fault,
// in a run that is not meant to pass.
constexpr int kRefusalPercent = 25;
// How long the inputs hold each value while a script runs.
constexpr int kShortestDriftMs = 60;
constexpr int kLongestDriftMs = 400;
// The fault marker as the key-value callback gets it.
constexpr std::u16string_view kFaultKey = u"fault";
// How long the board's record may take to show a run's end: a guard
// against a hang, not the time an end takes.
constexpr int kRunEndMs = 5000;

// What the simulated inputs read; they change while a script runs.
struct Inputs {
    uint16_t analogMv;
    uint32_t digital;  // bit 0 = the first input
    uint32_t count;
    int16_t supplyMa;       // what the supply draws while it is on
    bool supplyOn = false;  // the supply's switch, as the board took it
};

struct Model {
    const char* name;
    int32_t code;
    int32_t connection;
    bool checksum;
    bool tcp;
    std::function<std::unique_ptr<qtxsim::SimModel>()> make;
    Ranges ranges;
    Layout layout;
    // Drives the inputs the readings test.
    std::function<void(qtxsim::SimModel&, const Inputs&)> setInputs;
    // The test wires the group's digital outputs to the first inputs, the
    // analog output to the analog input, the supply's current to its switch
    // (the QTX50's model wires its own).
    bool wiredByTheTest = true;
    // The poll whose reply reports the inputs.
    uint8_t reportPoll = 'i';
};

std::string Name(const ::testing::TestParamInfo<Model>& info) { return info.param.name; }
void PrintTo(const Model& model, std::ostream* os) { *os << model.name; }

// ---- Packet layouts ----

constexpr uint8_t kBoardReset = 0x60;
// The whole output word of a digital group, behind the group's byte.
constexpr Field kDigitalWord{'e', 3, 2};

// Where a model's replies carry its inputs: the input report 'i' with the
// digital inputs, the analog inputs and the counters (0: none), the supply
// report 'j' with the supply at byte 2 and its current. Inputs are numbered
// from `base` + 1.
struct ReplyShape {
    size_t digitalAt, digitalBytes, analogAt, counterAt, currentAt;
    int64_t base = 0;
};

uint32_t LittleEndian(const qtxsim::Bytes& reply, size_t at, size_t size) {
    uint32_t value = 0;
    for (size_t i = size; i-- > 0;) value = value << 8 | reply[at + i];
    return value;
}

std::optional<int64_t> InputReport(const ReplyShape& shape, Reading reading, int64_t first, int64_t last,
                                   const qtxsim::Bytes& reply) {
    const int64_t index = first - shape.base - 1;
    if (index < 0) return std::nullopt;
    const auto field = [&](size_t at, size_t size) -> std::optional<int64_t> {
        if (reply.size() < at + size) return std::nullopt;
        return LittleEndian(reply, at, size);
    };
    switch (reading) {
    case Reading::Analog: return field(shape.analogAt + 2 * static_cast<size_t>(index), 2);
    case Reading::Counter:
        if (shape.counterAt == 0) return std::nullopt;
        return field(shape.counterAt + 4 * static_cast<size_t>(index), 4);
    case Reading::Digital: {
        const int64_t width = last - first + 1;
        if (index + width > static_cast<int64_t>(8 * shape.digitalBytes)) return std::nullopt;
        const std::optional<int64_t> word = field(shape.digitalAt, shape.digitalBytes);
        if (!word) return std::nullopt;
        return (*word >> index) & ((int64_t{1} << width) - 1);
    }
    case Reading::SupplyCurrent: return std::nullopt;
    }
    return std::nullopt;
}

InputDecoder Decoder(ReplyShape shape) {
    return [shape](Reading reading, int64_t first, int64_t last, const qtxsim::Bytes& reply) -> std::optional<int64_t> {
        if (reply.empty()) return std::nullopt;
        if (reply[0] == 'i' && reading != Reading::SupplyCurrent)
            return InputReport(shape, reading, first, last, reply);
        const bool itsSupply = reply.size() >= shape.currentAt + 2 && reply[2] == first - shape.base;
        if (reply[0] == 'j' && reading == Reading::SupplyCurrent && itsSupply)
            return static_cast<int16_t>(LittleEndian(reply, shape.currentAt, 2));
        return std::nullopt;
    };
}

// The QTX50's: the inputs reply 'T' with the main inputs from byte 1, the
// analog inputs from byte 4 and the supplies' currents from byte 20; the
// extension reply '\' with its input count at 1 and the inputs from 2.
constexpr int64_t kQtx50FirstExtensionInput = 21;
std::optional<int64_t> Qtx50Inputs(Reading reading, int64_t first, int64_t last, const qtxsim::Bytes& reply) {
    const auto bits = [&](size_t at, size_t bytes, int64_t index) -> std::optional<int64_t> {
        const int64_t width = last - first + 1;
        if (index < 0 || index + width > static_cast<int64_t>(8 * bytes) || reply.size() < at + bytes)
            return std::nullopt;
        return (int64_t{LittleEndian(reply, at, bytes)} >> index) & ((int64_t{1} << width) - 1);
    };
    // Its analog inputs and supply currents are signed 16-bit numbers.
    const auto signedWord = [&](size_t at) { return int64_t{static_cast<int16_t>(LittleEndian(reply, at, 2))}; };
    if (reply.size() == 25 && reply[0] == 'T') {
        if (reading == Reading::Analog) return signedWord(4 + 2 * static_cast<size_t>(first - 1));
        if (reading == Reading::SupplyCurrent) return signedWord(20 + 2 * static_cast<size_t>(first - 1));
        if (reading == Reading::Digital && first < kQtx50FirstExtensionInput) return bits(1, 3, first - 1);
    }
    if (reply.size() > 2 && reply[0] == '\\' && reading == Reading::Digital)
        return bits(2, std::min<size_t>(reply[1], 4), first - kQtx50FirstExtensionInput);
    return std::nullopt;
}

constexpr ReplyShape kLetteredReplies{5, 3, 8, 40, 3};
constexpr ReplyShape kQtx60Replies{5, 3, 8, 0, 3};
constexpr ReplyShape kQtx80eReplies{5, 3, 8, 40, 4};
ReplyShape CardReplies(int64_t base) { return {5, 1, 6, 0, 4, base}; }

// The lettered boards' and the cards' supply switch: 'f', the supply at 2,
// on at 3.
constexpr Field kSupplySwitch{'f', 3, 1};
constexpr size_t kSwitchedSupplyAt = 2;

// How long the lettered boards and the cards wait for a reading's report,
// and at a run's end for a reply before they name the link lost (eleven of
// their 40 ms polls).
constexpr std::chrono::milliseconds kReportWait{1000};
constexpr std::chrono::milliseconds kLossBound{440};

// The QTX80's, QTX80U's and QTX60's: 16-bit fields behind the channel.
Layout Lettered(int64_t highestMa, ReplyShape replies = kLetteredReplies) {
    Layout l{{'b', 3, 2}, {'a', 3, 2}, {'a', 5, 2}, {'d', 3, 2}, kDigitalWord};
    l.highestMa = highestMa;
    l.reset = kBoardReset;
    l.sampled = Decoder(replies);
    l.readingWait = kReportWait;
    l.lossBound = kLossBound;
    l.supplySwitch = kSupplySwitch;
    l.switchedAt = kSwitchedSupplyAt;
    return l;
}
// The QTX80E's and the Jigbox cards': a 0 byte behind the channel.
Layout Wide(int64_t highestMa, ReplyShape replies) {
    Layout l{{'b', 4, 2}, {'a', 4, 2}, {'a', 6, 2}, {'d', 4, 2}, kDigitalWord};
    l.highestMa = highestMa;
    l.reset = kBoardReset;
    l.sampled = Decoder(replies);
    l.readingWait = kReportWait;
    l.lossBound = kLossBound;
    l.supplySwitch = kSupplySwitch;
    l.switchedAt = kSwitchedSupplyAt;
    return l;
}
// How long the QTX50 waits for the reply to what it sent after a reading
// began, how late its driver takes a reply to be at most (two polls), and
// its loss bound (eleven polls).
constexpr std::chrono::milliseconds kQtx50ReadingWait{1000};
constexpr std::chrono::milliseconds kQtx50LateBound{200};
constexpr std::chrono::milliseconds kQtx50LossBound{1100};

// The QTX50's: the stored numbers of supply 1, group 1 and output 1 go out
// with every poll.
// Group 5's outputs, and the first extension output byte, are wired back
// to inputs.
Layout Qtx50Layout() {
    Layout l{{'R', 1, 2}, {'Q', 1, 2}, {}, {'T', 1, 2}, {'T', 21, 1}};
    l.extension = {'\\', 3, 1};
    l.extensionGroup = 6;
    // Both supplies' switches in one byte, supply 1's in bit 0.
    l.supplySwitch = {'U', 1, 1};
    l.cyclic = true;
    l.highestMa = 0;
    l.sampled = Qtx50Inputs;
    l.readingWait = kQtx50ReadingWait;
    l.lateBound = kQtx50LateBound;
    l.lossBound = kQtx50LossBound;
    return l;
}
Layout Pwm(Layout l) {
    l.pwm = true;
    return l;
}
// A card raises a supply voltage below its least to that least.
Layout Card(int64_t highestMa, int64_t base) {
    Layout l = Wide(highestMa, CardReplies(base));
    l.leastSupplyMv = 1240;
    l.firstInput = base + 1;
    return l;
}

void Qtx80Inputs(qtxsim::SimModel& m, const Inputs& in) {
    auto& board = static_cast<qtxsim::Qtx80Model&>(m);
    board.SetAnalogInput(1, in.analogMv);
    board.SetDigitalInputs(in.digital);
    board.SetCounter(1, in.count);
    board.SetSupply(1, in.supplyMa, in.supplyOn, false);
}
void CardInputs(qtxsim::SimModel& m, const Inputs& in) {
    auto& card = static_cast<qtxsim::CardModel&>(m);
    card.SetAnalogInput(0, in.analogMv);
    card.SetDigitalInputs(static_cast<uint8_t>(in.digital));
    card.SetLoad(in.supplyMa);
}
void DriveQtx50Inputs(qtxsim::SimModel& m, const Inputs& in) {
    auto& board = static_cast<qtxsim::Qtx50Model&>(m);
    board.SetDigitalInputs(in.digital);
    // Its supply draws the load while switched on, nothing while off.
    board.SetLoad(1, in.supplyMa);
    board.SetSupplyCurrent(1, 0);
}
std::unique_ptr<qtxsim::SimModel> WiredQtx50() {
    auto board = std::make_unique<qtxsim::Qtx50Model>();
    board->WireOutputsBack(true);
    return board;
}

// What each model has, field by field.
const Ranges kQtx80Ranges{.channel = "1",
                          .lowestSupplyMv = 1240,
                          .highestSupplyMv = 24000,
                          .highestMa = 3000,
                          .highestMv = 24000,
                          .analog = true,
                          .input = "1",
                          .digitalGroup = "1",
                          .digitalBits = 8,
                          .supply = "1",
                          .firstInput = 1,
                          .inputs = 24,
                          .counter = "1",
                          .pwm = true};
Ranges Qtx80eRanges() {
    Ranges r = kQtx80Ranges;
    r.inputs = 20;
    return r;
}
// A card's group 1 holds 4 bits; its inputs are its first 4.
Ranges CardRanges(const std::string& first, bool analog) {
    return {.channel = first,
            .lowestSupplyMv = 0,
            .highestSupplyMv = 24000,
            .highestMa = 1000,
            .highestMv = 24000,
            .analog = analog,
            .input = first,
            .digitalGroup = first,
            .digitalBits = 4,
            .supply = first,
            .firstInput = std::stoll(first),
            .inputs = 4};
}

const Model kModels[] = {
    {.name = "QTX80",
     .code = 1,
     .connection = ConnectionComPort,
     .checksum = true,
     .tcp = false,
     .make = [] { return std::make_unique<qtxsim::Qtx80Model>(); },
     .ranges = kQtx80Ranges,
     .layout = Pwm(Lettered(3000)),
     .setInputs = Qtx80Inputs},
    {.name = "QTX80U",
     .code = 7,
     .connection = ConnectionComPort,
     .checksum = true,
     .tcp = false,
     .make = [] { return std::make_unique<qtxsim::Qtx80uModel>(); },
     .ranges = kQtx80Ranges,
     .layout = Pwm(Lettered(3000)),
     .setInputs = Qtx80Inputs},
    {.name = "QTX80E",
     .code = 5,
     .connection = ConnectionNetwork,
     .checksum = true,
     .tcp = true,
     .make = [] { return std::make_unique<qtxsim::Qtx80eModel>(); },
     .ranges = Qtx80eRanges(),
     .layout = Pwm(Wide(3000, kQtx80eReplies)),
     .setInputs = Qtx80Inputs},
    {.name = "QTX60",
     .code = 4,
     .connection = ConnectionComPort,
     .checksum = true,
     .tcp = false,
     .make = [] { return std::make_unique<qtxsim::Qtx60Model>(); },
     .ranges = {.channel = "1",
                .lowestSupplyMv = 1240,
                .highestSupplyMv = 15000,
                .highestMa = 3000,
                .highestMv = 15000,
                .analog = true,
                .input = "1",
                .digitalGroup = "1",
                .digitalBits = 4,
                .supply = "1",
                .firstInput = 1,
                .inputs = 20},
     .layout = Lettered(3000, kQtx60Replies),
     .setInputs = Qtx80Inputs},
    {.name = "QTX50",
     .code = 80,
     .connection = ConnectionFtdiUsb,
     .checksum = false,
     .tcp = false,
     .make = WiredQtx50,
     .ranges = {.channel = "1",
                .lowestSupplyMv = 0,
                .highestSupplyMv = 65535,
                .highestMa = 0,
                .highestMv = 65535,
                .analog = true,
                .input = "1",
                .digitalGroup = "5",
                .digitalBits = 8,
                .supply = "1",
                .firstInput = 1,
                .inputs = 20,
                .extensionGroup = "6",
                .firstExtensionInput = 21,
                .extensionInputs = 8,
                .wiredToExtension = 9,
                .acknowledges = true,
                .numberedReplies = false},
     .layout = Qtx50Layout(),
     .setInputs = DriveQtx50Inputs,
     .wiredByTheTest = false,
     .reportPoll = 'T'},
    {.name = "QTX21",
     .code = 8,
     .connection = ConnectionFtdiUsb,
     .checksum = true,
     .tcp = false,
     .make = [] { return std::make_unique<qtxsim::CardModel>(1); },
     .ranges = CardRanges("101", true),
     .layout = Card(1000, 100),
     .setInputs = CardInputs},
    {.name = "QTX22",
     .code = 9,
     .connection = ConnectionFtdiUsb,
     .checksum = true,
     .tcp = false,
     .make = [] { return std::make_unique<qtxsim::CardModel>(2); },
     .ranges = CardRanges("201", false),
     .layout = Card(1000, 200),
     .setInputs = CardInputs},
    {.name = "QTX23",
     .code = 10,
     .connection = ConnectionFtdiUsb,
     .checksum = true,
     .tcp = false,
     .make = [] { return std::make_unique<qtxsim::CardModel>(3); },
     .ranges = CardRanges("301", true),
     .layout = Card(1000, 300),
     .setInputs = CardInputs},
};

// The fixed seeds `model` runs.
std::vector<uint32_t> Seeds() { return OracleSeeds(kSeeds, kSeedsAwaitingMends); }

// What goes wrong once, when the script reaches its fault marker.
enum class Fault { Stop, DropReply, DelayReply, Restart };

struct FaultPlan {
    Fault fault;
    int ms;               // how long the board stops, or the reply is late
    uint16_t inputMv;     // what the analog input reads from then on
    bool refuseKeyValue;  // the host refuses the reading's key-value report
};

int Uniform(std::mt19937& random, int lowest, int highest) {
    return std::uniform_int_distribution<int>(lowest, highest)(random);
}

FaultPlan PlanFor(uint32_t seed, bool clean) {
    std::mt19937 random(seed ^ 0x5eedu);
    const auto uniform = [&](int lowest, int highest) { return Uniform(random, lowest, highest); };
    const int pick = uniform(1, 100);
    const Fault fault = pick <= 50   ? Fault::Stop
                        : pick <= 65 ? Fault::DropReply
                        : pick <= 80 ? Fault::DelayReply
                                     : Fault::Restart;
    const int ms = uniform(0, kLongestStopMs);
    const auto inputMv = static_cast<uint16_t>(uniform(500, 4500));
    return {fault, ms, inputMv, !clean && uniform(1, 100) <= kRefusalPercent};
}

// How long a seed's fault lasts from its marker, whatever the script
// (only the refusal depends on it), and the time a link told lost meanwhile
// takes to be taken up again: the loss rule's silence and half as much.
constexpr int kLinkSettlesMs = 1500;
int FaultSettlesMs(uint32_t seed) { return PlanFor(seed, false).ms + kLinkSettlesMs; }

// How the link meets time in a run, besides the fault above: replies late
// in order, a stall whose backlog goes out at once, a loss of more replies
// in a row than their numbers tell apart while the board acts on every
// packet, or silence from some point to the run's end (longer than any
// reading waits). A run brings one of them, or for a share of the seeds
// several, in that order in time.
enum class LinkFault { Late, Stall, Loss, Silent };

struct LinkStep {
    LinkFault fault;
    int fromMs = 0;   // when it begins, from the run's start
    int ms = 0;       // Late: how late every reply is; Stall: how long
    int replies = 0;  // Loss: how many in a row
};
using LinkPlan = std::vector<LinkStep>;

// The time faults run unless ORACLE_TIME_FAULTS=0.
bool TimeFaults() {
    const char* set = std::getenv("ORACLE_TIME_FAULTS");
    return !(set && std::string(set) == "0");
}

constexpr int kLateMs[] = {60, 150};
constexpr int kShortestStallMs = 50, kLongestStallMs = 500;
constexpr int kLatestLinkFaultMs = 1500;
// How many seeds in a hundred bring several link faults.
constexpr int kCombinedPercent = 35;
// A loss of replies is longer than the 256 numbers a reply carries.
constexpr int kLeastLost = 256, kMostLost = 400;

LinkPlan OneLinkFault(std::mt19937& random) {
    const auto uniform = [&](int lowest, int highest) { return Uniform(random, lowest, highest); };
    const int pick = uniform(1, 100);
    const int lateMs = kLateMs[uniform(0, 1)];
    const int fromMs = uniform(0, kLatestLinkFaultMs);
    const int stallMs = uniform(kShortestStallMs, kLongestStallMs);
    if (pick <= 25) return {};
    if (pick <= 60) return {{LinkFault::Late, 0, lateMs}};
    if (pick <= 85) return {{LinkFault::Stall, fromMs, stallMs}};
    return {{LinkFault::Silent, fromMs}};
}

// Late replies, then a stall, then a loss of replies, silence or both,
// one after the other.
LinkPlan SeveralLinkFaults(std::mt19937& random) {
    const auto uniform = [&](int lowest, int highest) { return Uniform(random, lowest, highest); };
    const LinkStep late{LinkFault::Late, uniform(0, 300), kLateMs[uniform(0, 1)]};
    const LinkStep stall{LinkFault::Stall, late.fromMs + uniform(50, 500), uniform(kShortestStallMs, kLongestStallMs)};
    const LinkStep loss{LinkFault::Loss, stall.fromMs + stall.ms + uniform(0, 500), 0, uniform(kLeastLost, kMostLost)};
    const int ends = uniform(1, 3);  // 1: the loss, 2: silence, 3: both
    const int silentFromMs = (ends == 2 ? stall.fromMs + stall.ms : loss.fromMs) + uniform(100, 800);
    LinkPlan plan{late, stall};
    if (ends != 2) plan.push_back(loss);
    if (ends != 1) plan.push_back({LinkFault::Silent, silentFromMs});
    return plan;
}

// A seed's single link fault keeps its draws; those that bring several
// draw them apart.
LinkPlan LinkPlanFor(uint32_t seed, bool timeFaults) {
    if (!timeFaults) return {};
    std::mt19937 several(seed ^ 0xc0c0u);
    if (Uniform(several, 1, 100) <= kCombinedPercent) return SeveralLinkFaults(several);
    std::mt19937 one(seed ^ 0x11c7u);
    return OneLinkFault(one);
}

// The link's faults as a failure names them.
std::string LinkText(const LinkPlan& plan) {
    if (plan.empty()) return "none";
    std::ostringstream text;
    for (const LinkStep& step : plan) {
        if (&step != &plan.front()) text << ", ";
        const std::string from = " from " + std::to_string(step.fromMs) + " ms";
        switch (step.fault) {
        case LinkFault::Late: text << "late " << step.ms << " ms" << (step.fromMs > 0 ? from : ""); break;
        case LinkFault::Stall: text << "stall " << step.ms << " ms" << from; break;
        case LinkFault::Loss: text << "loss of " << step.replies << " replies" << from; break;
        case LinkFault::Silent: text << "silent" << from; break;
        }
    }
    return text.str();
}

// The test process stopped as a whole by a child, on the board's thread as
// it takes the report poll behind a seeded change of a wired output (most
// often the poll a reading waits on) and before it answers: the reading's
// deadline passes while nothing runs, and kAnswerAfterResumeMs after it
// runs again the board answers, its thread doing nothing else meanwhile.
// Answering at the resume itself would race the waiter's own wake-up: a
// wait that counted the stop's time and gave up at once could still find
// the answer there.
struct HostStopPlan {
    bool stops = false;
    int afterChange = 0;  // 1: the run's first change of a wired output
    int ms = 0;
};

constexpr int kHostStopPercent = 40;
constexpr int kShortestHostStopMs = 500, kLongestHostStopMs = 2500;
constexpr int kLatestStoppingChange = 4;
constexpr int kAnswerAfterResumeMs = 50;

HostStopPlan HostStopPlanFor(uint32_t seed, bool timeFaults) {
    if (!timeFaults) return {};
    std::mt19937 random(seed ^ 0x57a1u);
    const auto uniform = [&](int lowest, int highest) { return Uniform(random, lowest, highest); };
    const bool stops = uniform(1, 100) <= kHostStopPercent;
    const int afterChange = uniform(1, kLatestStoppingChange);
    return {stops, afterChange, uniform(kShortestHostStopMs, kLongestHostStopMs)};
}

// When the run's last statement line came: the board reset and the
// summary that follow it are no part of the script.
std::optional<Clock::time_point> LastStatement(const std::vector<LogLine>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->kind == VelLogDebug && it->text.find("> (") != std::string::npos) return it->time;
    return std::nullopt;
}

// A run ends with the board reset, or on the QTX50 with the status request
// after the supply switches.
testsupport::RunEnd RunEndOf(const Layout& layout) {
    if (layout.reset != 0) return testsupport::BoardResetEnds(layout.reset);
    return testsupport::SwitchesThenStatusEnd('U', 'V');
}

// A run's first packet: the fence's group voltage; on a board that takes
// its numbers with the poll, its first packet at all.
testsupport::PacketMatch RunBegins(const Layout& layout) {
    if (layout.cyclic) return [](const qtxsim::Bytes&) { return true; };
    return [group = layout.group](const qtxsim::Bytes& p) { return group.Carries(p) && group.Of(p) == kFenceMv; };
}

class Oracle : public ScriptFixture, public ::testing::WithParamInterface<Model> {
protected:
    Oracle() : board(Recording(GetParam().make()), GetParam().checksum) { board.SetLinkFaults(link); }
    ~Oracle() override {
        StopDrift();
        EndFault();
    }

    // A restarted board's fresh model reads what the inputs read; its
    // outputs, and so the inputs wired to them, start at 0.
    std::unique_ptr<qtxsim::SimModel> Recording(std::unique_ptr<qtxsim::SimModel> model) {
        std::lock_guard<std::mutex> g(inputsLock);
        inner = model.get();
        wired = {};
        GetParam().setInputs(*inner, Driven());
        if (GetParam().wiredByTheTest) model = Wired(std::move(model));
        return std::make_unique<qtxsim::RecordingModel>(std::move(model), record);
    }
    void SetInputs(const std::function<void(Inputs&)>& change) {
        std::lock_guard<std::mutex> g(inputsLock);
        change(inputs);
        GetParam().setInputs(*inner, Driven());
    }

    // The outputs wired to inputs, as the board took them.
    enum WiredInput { kDigitalInputs, kAnalogInput, kSupplySwitched };
    struct WiredOutputs {
        uint32_t word = 0;
        uint16_t mv = 0;
        bool supplyOn = false;
    };
    std::unique_ptr<qtxsim::SimModel> Wired(std::unique_ptr<qtxsim::SimModel> model) {
        const Layout& layout = GetParam().layout;
        std::vector<qtxsim::Wire> wires{
            {layout.digital.letter, layout.digital.at, layout.digital.size, kDigitalInputs}};
        if (GetParam().ranges.analog)
            wires.push_back({layout.analog.letter, layout.analog.at, layout.analog.size, kAnalogInput});
        const Field& supply = layout.supplySwitch;
        if (supply.letter != 0)
            wires.push_back({supply.letter, supply.at, supply.size, kSupplySwitched, layout.switchedAt, 1});
        return std::make_unique<qtxsim::WiredModel>(std::move(model), wires, [this](int input, uint32_t value) {
            std::lock_guard<std::mutex> g(inputsLock);
            if (input == kDigitalInputs) wired.word = value;
            if (input == kAnalogInput) wired.mv = static_cast<uint16_t>(value);
            if (input == kSupplySwitched) wired.supplyOn = (value & 1) != 0;
            GetParam().setInputs(*inner, Driven());
        });
    }
    // What the inputs read: the drift's values, the wired ones following
    // their outputs.
    Inputs Driven() const {
        if (!GetParam().wiredByTheTest) return inputs;
        const uint32_t mask = (uint32_t{1} << GetParam().ranges.digitalBits) - 1;
        Inputs in = inputs;
        in.digital = (in.digital & ~mask) | (wired.word & mask);
        if (GetParam().ranges.analog) in.analogMv = wired.mv;
        in.supplyOn = wired.supplyOn;
        if (!in.supplyOn) in.supplyMa = 0;
        return in;
    }

    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, board, GetParam().code, GetParam().connection, GetParam().tcp);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
        board.SetObserver([this](const qtxsim::ReceivedPacket& p) { StopHostAt(p.bytes); });
        current_ = this;
        velSetRepairFn(handle, OnRepair);
        velSetKeyValueFn(handle, OnKeyValue);
    }
    void TearDown() override {
        StopDrift();
        EndFault();
        board.SetObserver(nullptr);
        current_ = nullptr;
        ScriptFixture::TearDown();
        Transports() = TransportFactory::Default();
    }

    // The fault marker's host callback: the fault begins; a stopped board
    // resumes on its own thread while the script goes on.
    static int OnRepair(const char16_t*, int) {
        current_->BeginFault();
        return 1;
    }
    // A reading's key-value report: the fault begins, and the script waits
    // for the first half of a stop, as if time passed between statements.
    static int OnKeyValue(const char16_t* name, const char16_t*, const char16_t*, int, const char16_t*,
                          const char16_t*) {
        current_->reports.push_back(Clock::now());
        if (std::u16string_view(name) != kFaultKey) return 1;
        current_->BeginFault();
        if (current_->plan.fault == Fault::Stop) current_->AwaitFaultMs(current_->plan.ms / 2);
        if (!current_->plan.refuseKeyValue) return 1;
        current_->refusals.push_back(Clock::now());
        return 0;
    }
    // Waits `ms`, or less when the test ends.
    void AwaitFaultMs(int ms) {
        std::unique_lock<std::mutex> g(faultLock);
        faultEnded.wait_for(g, std::chrono::milliseconds(ms), [this] { return stopResuming; });
    }
    void BeginFault() {
        const Model& model = GetParam();
        const auto faultInput = [this](Inputs& in) { in.analogMv = plan.inputMv; };
        switch (plan.fault) {
        case Fault::Stop:
            if (resumer.joinable()) return;
            board.SetSilent(true);
            SetInputs(faultInput);
            resumer = std::thread([this] {
                AwaitFaultMs(plan.ms);
                board.SetSilent(false);
            });
            return;
        case Fault::DropReply: board.DropReplies(1); break;
        case Fault::DelayReply: board.DelayReplies(1, plan.ms); break;
        case Fault::Restart:
            restarts.push_back(Clock::now());
            board.Restart(Recording(model.make()));
            break;
        }
        SetInputs(faultInput);
    }
    void BeginLinkFault(const LinkPlan& plan, Clock::time_point start) {
        for (const LinkStep& step : plan) {
            const auto from = start + std::chrono::milliseconds(step.fromMs);
            switch (step.fault) {
            case LinkFault::Late: link->SetLatency(std::chrono::milliseconds(step.ms), from); break;
            case LinkFault::Stall: link->Stall(from, from + std::chrono::milliseconds(step.ms)); break;
            case LinkFault::Loss: link->LoseFrom(from, step.replies); break;
            case LinkFault::Silent: link->SilentFrom(from); break;
            }
        }
    }
    // On the board's thread, for each packet it takes: the host stops at the
    // report poll behind the plan's change of a wired output.
    void StopHostAt(const qtxsim::Bytes& packet) {
        std::unique_lock<std::mutex> g(stopLock);
        if (!stopPlan.stops || stopped) return;
        if (ChangesWiredOutput(packet)) {
            armed = ++changes == stopPlan.afterChange;
            return;
        }
        if (!armed || packet.empty() || packet[0] != GetParam().reportPoll) return;
        stopped = true;
        g.unlock();
        const std::optional<testsupport::HostStops::Stop> stop = hostStops.StopFor(stopPlan.ms);
        if (!stop) return;
        g.lock();
        stops.push_back({stop->stopped, stop->resumed});
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerAfterResumeMs));
    }
    bool ChangesWiredOutput(const qtxsim::Bytes& packet) {
        const Layout& layout = GetParam().layout;
        const std::array<Field, kWiredFields> wired{layout.digital, layout.analog, layout.supplySwitch,
                                                    layout.extension};
        bool changes = false;
        for (size_t i = 0; i < kWiredFields; ++i) {
            if (!wired[i].Carries(packet) || packet.size() < wired[i].at + wired[i].size) continue;
            const uint32_t value = wired[i].Of(packet);
            changes = changes || (wiredSent[i] && *wiredSent[i] != value);
            wiredSent[i] = value;
        }
        return changes;
    }
    void PlanHostStop(uint32_t seed) {
        std::lock_guard<std::mutex> g(stopLock);
        stopPlan = HostStopPlanFor(seed, TimeFaults());
        changes = 0;
        armed = stopped = false;
        stops.clear();
    }
    std::vector<HostStop> HostStops() {
        std::lock_guard<std::mutex> g(stopLock);
        return stops;
    }

    // Changes the inputs at seeded times until the run ends, so that a
    // reading of an old sample shows.
    void StartDrift(uint32_t seed) {
        drifting = true;
        drifter = std::thread([this, seed] {
            std::mt19937 random(seed ^ 0xd21f7u);
            const auto uniform = [&](int lowest, int highest) { return Uniform(random, lowest, highest); };
            std::unique_lock<std::mutex> g(driftLock);
            while (!driftStopped.wait_for(g, std::chrono::milliseconds(uniform(kShortestDriftMs, kLongestDriftMs)),
                                          [this] { return !drifting; })) {
                const Inputs next{static_cast<uint16_t>(uniform(500, 4500)), static_cast<uint32_t>(random()) & 0xFFFFFF,
                                  static_cast<uint32_t>(uniform(0, 5000)), static_cast<int16_t>(uniform(0, 800))};
                SetInputs([&](Inputs& in) { in = next; });
            }
        });
    }
    void StopDrift() {
        {
            std::lock_guard<std::mutex> g(driftLock);
            drifting = false;
        }
        driftStopped.notify_all();
        if (drifter.joinable()) drifter.join();
    }
    void EndFault() {
        {
            std::lock_guard<std::mutex> g(faultLock);
            stopResuming = true;
        }
        faultEnded.notify_all();
        if (resumer.joinable()) resumer.join();
        // Nothing of this seed's fault reaches the next one's run.
        link->Clear();
        board.EndFaults();
        std::lock_guard<std::mutex> g(faultLock);
        stopResuming = false;
    }

    // Runs `script` and holds its lines and verdict against the board's
    // record.
    std::vector<std::string> Judge(const Script& script, uint32_t seed) {
        plan = PlanFor(seed, script.clean);
        refusals.clear();
        reports.clear();
        restarts.clear();
        SetInputs([&](Inputs& in) { in = {static_cast<uint16_t>(1000 + seed % 3000), seed, seed, 100}; });
        const size_t linesBefore = recorder.Lines().size();
        const Clock::time_point start = Clock::now();
        PlanHostStop(seed);
        runs.RunStarts();
        RunRecord run;
        BeginLinkFault(LinkPlanFor(seed, TimeFaults()), start);
        StartDrift(seed);
        run.result = ScriptFixture::Run(script.Text());
        StopDrift();
        EndFault();
        const std::vector<LogLine> lines = recorder.Lines();
        run.lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(linesBefore), lines.end());
        lastLog = LogText(run.lines);
        run.limits = script.Limits();
        run.conditions = script.Conditions();
        run.refusals = refusals;
        run.reports = reports;
        run.restarts = restarts;
        run.sound = script.sound;
        run.timeRules = TimeFaults();
        lastEnd = EndOf(run);
        lastCompleted = Completed(run);
        const std::optional<Clock::time_point> end = LastStatement(run.lines);
        // The board's record is read once it has handled the run's end: by
        // then it has written its answer to a poll it took as the host
        // stopped, which may come after the script gave up on it (unless the
        // link still held it when the fault ended). The replies are read
        // before the packets, so none is taken for an earlier packet's.
        const bool windowed = end && Window(*end, run);
        run.hostStops = HostStops();
        run.written = board.WrittenReplies();
        run.handled = record->Handled();
        // A script the parser refuses runs nothing: only its lines are judged.
        if (!end && lastEnd == RunEnd::ParseError) return Truth(GetParam().layout).Findings(run);
        if (!end) return {"the run logged no statement"};
        if (!windowed) return {"the run's packets never reached the board"};
        return Truth(GetParam().layout).Findings(run);
    }

    // The board's packets before the run and the run's own: from its fence
    // (a board that takes its numbers with the poll: from its start) to the
    // packets that end the run, which follow its last statement line at
    // `end`; when no end came, everything the board received.
    bool Window(Clock::time_point end, RunRecord& run) {
        const std::optional<size_t> last = runs.AwaitRunEndAfter(end);
        testsupport::RunPackets split = runs.Split(RunBegins(GetParam().layout), last ? *last : board.ReceivedCount());
        run.earlier = std::move(split.earlier);
        run.packets = std::move(split.own);
        return split.begun;
    }

    // The run's lines with the host's time from its first line, as the
    // findings tell times, to read a finding the shortening does not show
    // again.
    static std::string LogText(const std::vector<LogLine>& lines) {
        std::ostringstream text;
        for (const LogLine& line : lines)
            text << "  +"
                 << std::chrono::duration_cast<std::chrono::milliseconds>(line.time - lines.front().time).count()
                 << " ms " << line.text << "\n";
        return text.str();
    }

    // Drops statements while the script still fails.
    Script Shrink(Script script, uint32_t seed) {
        const char* shrink = std::getenv("ORACLE_SHRINK");
        if (shrink && std::string(shrink) == "0") return script;
        int runs = 0;
        for (size_t i = 0; i < script.Count() && runs < kShrinkRuns; ++runs) {
            const Script shorter = script.Without(i);
            if (!Judge(shorter, seed).empty())
                script = shorter;
            else
                ++i;
        }
        return script;
    }

    std::string Fence() const {
        const std::string extension = GetParam().layout.extensionGroup != 0 ? "CONFIG_EXTIO IN = 1, OUT = 1;\n" : "";
        return extension + "CONFIG_DIGITAL_GROUP [" + GetParam().ranges.channel + "] = 1111;";
    }

    std::shared_ptr<qtxsim::SimRecord> record = std::make_shared<qtxsim::SimRecord>();
    // Before the board: its thread stops the host through them.
    testsupport::HostStops hostStops;
    std::mutex stopLock;
    HostStopPlan stopPlan;
    int changes = 0;       // of wired outputs, in this run
    bool armed = false;    // the next report poll stops the host
    bool stopped = false;  // the host stopped in this run
    std::vector<HostStop> stops;
    static constexpr size_t kWiredFields = 4;                     // digital, analog, supply switch, extension
    std::array<std::optional<uint32_t>, kWiredFields> wiredSent;  // what they were last sent
    std::mutex inputsLock;
    qtxsim::SimModel* inner = nullptr;  // the recorded model, for the inputs
    Inputs inputs{};                    // what they read now
    WiredOutputs wired;                 // the outputs that drive wired inputs
    UsbOverPty usb;
    qtxsim::SimBoard board;
    testsupport::RunFence runs{board, RunEndOf(GetParam().layout), kRunEndMs};
    std::shared_ptr<qtxsim::LinkFaults> link = std::make_shared<qtxsim::LinkFaults>();
    FaultPlan plan{};
    std::vector<Clock::time_point> refusals;  // when the host refused a key-value report
    std::vector<Clock::time_point> reports;   // when the host was handed each key-value report
    std::vector<Clock::time_point> restarts;  // when the board started afresh
    std::thread resumer;
    std::thread drifter;
    std::mutex driftLock;
    std::condition_variable driftStopped;
    bool drifting = false;
    std::mutex faultLock;
    std::condition_variable faultEnded;
    bool stopResuming = false;
    RunEnd lastEnd = RunEnd::Passed;  // how the last run judged ended
    bool lastCompleted = false;       // and whether it reached its last statement
    std::string lastLog;              // and its lines
    static inline Oracle* current_ = nullptr;
};

// How a model's runs ended, by seed, and how many reached their last
// statement.
struct EndTable {
    std::vector<uint32_t> ends[kRunEnds];
    int completed = 0;
    void Count(uint32_t seed, RunEnd end, bool complete) {
        ends[static_cast<int>(end)].push_back(seed);
        completed += complete ? 1 : 0;
    }
    size_t Of(RunEnd end) const { return ends[static_cast<int>(end)].size(); }
    std::string Text(const char* model) const {
        std::ostringstream row;
        row << model << " runs:";
        for (int e = 0; e < kRunEnds; ++e) {
            row << " " << Name(static_cast<RunEnd>(e)) << " " << ends[e].size();
            for (size_t i = 0; i < ends[e].size(); ++i) row << (i == 0 ? " (" : " ") << ends[e][i];
            row << (ends[e].empty() ? "," : "),");
        }
        row << " reached their last statement " << completed;
        return row.str();
    }
};

// The seeds run in a row in one engine session, as a shift's runs do.
TEST_P(Oracle, EveryLineAndVerdictHoldAgainstTheBoard) {
    EndTable table;
    for (const uint32_t seed : Seeds()) {
        const Script script =
            ScriptGenerator(seed, GetParam().ranges, {TimeFaults(), FaultSettlesMs(seed)}).Generate(Fence());
        const std::vector<std::string> findings = Judge(script, seed);
        table.Count(seed, lastEnd, lastCompleted);
        if (findings.empty()) continue;
        const std::string log = lastLog;
        const Script shortest = Shrink(script, seed);
        std::ostringstream report;
        report << GetParam().name << " seed " << seed << " (link: " << LinkText(LinkPlanFor(seed, TimeFaults()));
        const HostStopPlan stop = HostStopPlanFor(seed, TimeFaults());
        if (stop.stops) report << "; host stopped " << stop.ms << " ms at change " << stop.afterChange;
        report << "):\n";
        for (const std::string& finding : findings) report << "  " << finding << "\n";
        report << "the run's log:\n" << log;
        report << "the shortest script's findings:\n";
        for (const std::string& finding : Judge(shortest, seed)) report << "  " << finding << "\n";
        report << "shortest script that still fails:\n" << shortest.Text();
        ADD_FAILURE() << report.str();
    }
    std::cout << table.Text(GetParam().name) << "\n";
    // The fixed set judges runs that pass and runs that go on to their end.
    if (!FixedSeeds()) return;
    EXPECT_GT(table.Of(RunEnd::Passed), 0U) << "no run passed";
    EXPECT_GT(table.Of(RunEnd::Reading), 0U) << "no run failed at a reading";
    EXPECT_GT(table.completed, 0) << "no run reached its last statement";
}

INSTANTIATE_TEST_SUITE_P(EveryModel, Oracle, ::testing::ValuesIn(kModels), Name);

}  // namespace
}  // namespace calvex::test
