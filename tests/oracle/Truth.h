// The oracle's rules: every log line of a run and its verdict held against
// what the simulated board recorded. A rule that is broken adds a finding;
// a run is sound when it has none.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HostRecorder.h"
#include "ScriptGenerator.h"
#include "SimBoard.h"
#include "SimRecord.h"

namespace calvex::test {

using Clock = std::chrono::steady_clock;

// Where a stimulus travels in a model's packets: the packet's first byte
// and its field, least significant byte first.
struct Field {
    uint8_t letter = 0;
    size_t at = 0;
    size_t size = 0;
    bool Carries(const qtxsim::Bytes& packet) const { return letter != 0 && !packet.empty() && packet[0] == letter; }
    uint32_t Of(const qtxsim::Bytes& packet) const;
};

enum class Output { Group, Supply, Switch, Analog, Digital, Extension, Pwm, Reset };

// What a reading statement reads.
enum class Reading { Analog, Digital, SupplyCurrent, Counter };

// The value of inputs `first`..`last` of a reading (one channel: first ==
// last) that a board's reply carries; nothing when the reply does not
// report them. Decoded from the simulator's bytes, by the test's own rules.
using InputDecoder =
    std::function<std::optional<int64_t>(Reading reading, int64_t first, int64_t last, const qtxsim::Bytes& reply)>;

// A model's packets and the rules its board applies to what it is told.
struct Layout {
    Field group, supplyVoltage, supplyCurrent, analog;
    Field digital;  // the whole output word of the group the script drives
    // The first extension output byte, and the group that names it (0 none).
    Field extension = {};
    int64_t extensionGroup = 0;
    // CONFIG_PWM reaches the board as 'm' 1: channel at 3, the frequency at
    // 4 (4 bytes), the duty at 8.
    bool pwm = false;
    // The packets go out with every poll and carry the stored numbers: a
    // stimulus is seen as a change of its field.
    bool cyclic = false;
    int64_t highestMa = 0;      // a larger current limit goes out as this
    int64_t leastSupplyMv = 0;  // a smaller supply voltage goes out as this
    uint8_t reset = 0;          // the board reset packet: the analog outputs go to 0
    InputDecoder sampled = {};  // what the board's replies report of the inputs
    int64_t firstInput = 1;     // the number the board's inputs start from
    // The switch of the supply the script drives (bit 0 of its field); a
    // packet that switches one supply of several names it at `switchedAt`
    // (0: none), the script's supply being 1.
    Field supplySwitch = {};
    size_t switchedAt = 0;
    // How long a reading waits for the board's report: a reply that reached
    // the host well within it is no time-out (zero: not judged).
    std::chrono::milliseconds readingWait{0};
    // Replies that carry no number are told apart only while none comes
    // later than this after the board took its packet: from the first that
    // does, time-outs are not judged (zero: numbered replies, always judged).
    std::chrono::milliseconds lateBound{0};
    // How long the driver waits at a run's end for the board before it
    // names the link lost, and how long a board it names lost was silent
    // (zero: not judged).
    std::chrono::milliseconds lossBound{0};
};

// What a statement line says it did.
struct Claim {
    Output output;
    int64_t value;    // a digital claim's: shifted to its bits
    int64_t current;  // a supply's limit; a PWM's duty; a digital claim's: the bits it sets
    bool success;
    bool refused;  // its operand failed
    std::string line;
    Clock::time_point time = {};   // when its line came
    Clock::time_point start = {};  // when its statement may have started
};

// What the board received of a stimulus.
struct Delivered {
    Output output;
    int64_t value;
    int64_t current;  // a digital expectation's: the bits it is about
    Clock::time_point time;
};

// When the host stood still as a whole (every thread, the board's too).
struct HostStop {
    Clock::time_point stopped, resumed;
};

struct RunRecord {
    std::vector<LogLine> lines;                   // the run's lines, in order
    int result = -1;                              // the session result
    std::vector<qtxsim::ReceivedPacket> earlier;  // before the fence: what the board holds
    std::vector<qtxsim::ReceivedPacket> packets;  // from the fence to the run's end
    std::vector<qtxsim::HandledPacket> handled;   // the board's whole record
    std::map<int, Limit> limits;
    ConditionTruth conditions;                // the conditions written at their bounds
    std::vector<Clock::time_point> refusals;  // when the host refused a key-value report
    std::vector<Clock::time_point> reports;   // when the host was handed each key-value report
    bool sound = false;                       // the script holds no deliberately bad statement
    // The rule of a link that meets time: a reading whose board answered
    // nothing for longer than three report periods is no value.
    bool timeRules = false;
    // The replies that reached the host's side of the link, and when: a
    // reply dropped, held past the run or cut off by a restart never came.
    std::vector<qtxsim::WrittenReply> written;
    std::vector<Clock::time_point> restarts;  // when the board started afresh
    std::vector<HostStop> hostStops;          // in order
};

// How a run ended.
enum class RunEnd { Passed, Reading, Operand, RefusedReport, InvalidChannel, ParseError, TimeOut };
constexpr int kRunEnds = 7;
const char* Name(RunEnd end);
RunEnd EndOf(const RunRecord& run);
// Whether the run went on to its last statement: no error stopped it.
bool Completed(const RunRecord& run);

class Truth {
public:
    explicit Truth(Layout layout) : layout_(std::move(layout)) {}
    std::vector<std::string> Findings(const RunRecord& run) const;

private:
    std::vector<Claim> Claims(const RunRecord& run) const;
    std::vector<Delivered> Deliveries(const std::vector<qtxsim::ReceivedPacket>& packets) const;
    using Held = std::map<Output, Delivered>;  // what the board holds, by output
    void Hold(Held& held, const Delivered& d) const;
    bool Resets(const Delivered& d) const;
    void Align(const std::vector<Claim>& claims, const std::vector<Delivered>& fresh, Held held,
               std::vector<std::string>& findings) const;
    void EveryLineIsKnown(const RunRecord& run, std::vector<std::string>& findings) const;
    void ReadingsMeetTheirLimits(const RunRecord& run, std::vector<std::string>& findings) const;
    Held HeldBefore(const RunRecord& run) const;
    void StimuliReachedTheBoard(const RunRecord& run, std::vector<std::string>& findings) const;
    void StimuliTakenBeforeTheirLines(const RunRecord& run, std::vector<std::string>& findings) const;
    void NothingAfterAFailedOperand(const RunRecord& run, std::vector<std::string>& findings) const;
    void ReadingsAreFresh(const RunRecord& run, std::vector<std::string>& findings) const;
    void ReadingsWereReplied(const RunRecord& run, std::vector<std::string>& findings) const;
    void AnsweredReadingsDoNotTimeOut(const RunRecord& run, std::vector<std::string>& findings) const;
    void TimeOutsWaitTheirWait(const RunRecord& run, std::vector<std::string>& findings) const;
    void LinkToldLostOnlyWhenSilent(const RunRecord& run, std::vector<std::string>& findings) const;
    void SilenceIsNamed(const RunRecord& run, std::vector<std::string>& findings) const;
    void ResetIsARestart(const RunRecord& run, std::vector<std::string>& findings) const;
    Clock::duration ReportPeriod(const RunRecord& run) const;
    void LimitsTestTheReading(const RunRecord& run, std::vector<std::string>& findings) const;
    void RefusedResultsFail(const RunRecord& run, std::vector<std::string>& findings) const;
    void WaitsEndOnTheirCondition(const RunRecord& run, std::vector<std::string>& findings) const;
    void VerdictMeetsLimits(const RunRecord& run, std::vector<std::string>& findings) const;
    void VerdictCoversTheLastStimulus(const RunRecord& run, std::vector<std::string>& findings) const;
    void SoundValuesAreTaken(const RunRecord& run, std::vector<std::string>& findings) const;
    void ConditionsMeetTheirBounds(const RunRecord& run, std::vector<std::string>& findings) const;
    Delivered AsSent(const Claim& claim) const;
    Clock::duration Cycle(const RunRecord& run, Reading reading, int64_t first, int64_t last) const;
    bool Sampled(const qtxsim::HandledPacket& h, Reading reading, int64_t first, int64_t last,
                 std::optional<int64_t> value) const;
    bool Carries(const qtxsim::Bytes& reply, Reading reading, int64_t first, int64_t last,
                 std::optional<int64_t> value) const;
    // Whether a reply that carries the reading's value, to a packet the board
    // took from `earliest` on, reached the host by `by`: the reply itself, an
    // acknowledgement of the same packet may come before or after it.
    bool CarriedBy(const RunRecord& run, Reading reading, int64_t first, int64_t last, std::optional<int64_t> value,
                   Clock::time_point earliest, Clock::time_point by) const;
    using Arrival = std::optional<Clock::time_point>;
    std::vector<Arrival> Arrivals(const RunRecord& run) const;
    bool SilentThroughTheBound(const RunRecord& run, const std::vector<Arrival>& arrivals,
                               Clock::time_point told) const;
    static bool AnsweredBetween(const RunRecord& run, const std::vector<Arrival>& arrivals, Clock::time_point from,
                                Clock::time_point to);
    // When the first reply of the run later than the layout's bound reached the host.
    std::optional<Clock::time_point> FirstBeyondLateBound(const RunRecord& run,
                                                          const std::vector<Arrival>& arrivals) const;
    std::optional<Clock::time_point> LastStimulusBefore(const RunRecord& run, Clock::time_point time) const;

    Layout layout_;
};

}  // namespace calvex::test
