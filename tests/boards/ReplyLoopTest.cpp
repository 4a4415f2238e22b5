// Which packet a reply answers, whatever went unanswered, on the simulator
// of every model that frames a packet per output, in its own process: a loop of output statements (which a card
// does not answer, and which a lettered board answers faster than the
// host frames them) leaves the reading after it, in the same run and in
// the next, answered; and on the QTX80 family the replies to 300 packets
// lost in a row, nearly all outputs (which a board may leave unanswered),
// leave the reading after them answered with no loss told. Behind a link
// that holds every reply 300 or 350 ms, within the loss bound, a flood of
// outputs framed within that time leaves the number fitting two polls while
// the replies come level: the board answered every packet, so no loss is
// told, whereas the same board silent for longer than the bound is told lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "ScriptFixture.h"
#include "SimBoardModels.h"
#include "SimProcess.h"
#include "UsbOverPty.h"
#include "link/TransportFactory.h"
#include "platform/Text.h"

namespace calvex::test {
namespace {

constexpr char kLost[] = "the link to the board was lost";
// The line on which the test has the simulator lose replies.
constexpr char kLose[] = "lose replies";
// Long enough for the simulator to take the signal before the next packet.
constexpr int kLoseLeadMs = 300;
constexpr int kLostPackets = 300;

// The simulator's name of a model is its own, in lower case.
std::string SimName(const SimBoardModel& model) {
    std::string name = model.name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

// A board in its own process, attached to the engine's entry as the model is.
class SimProcessFixture : public ScriptFixture {
protected:
    virtual const SimBoardModel& Model() const = 0;
    virtual std::vector<std::string> ExtraOptions() const { return {}; }

    void ConfigureBoard(TesterConfigEntry& entry) override {
        std::vector<std::string> options{"--model", SimName(Model()), "--quiet"};
        if (Model().checksum) options.emplace_back("--checksum");
        if (OverTcp(Model())) options.emplace_back("--tcp");
        for (const std::string& option : ExtraOptions()) options.push_back(option);
        sim = std::make_unique<SimProcess>(options);
        ASSERT_FALSE(sim->Pty().empty()) << "the simulator did not start";
        entry.boardType = Model().code;
        entry.connectionKind = Model().connection;
        if (OverTcp(Model())) {
            const int port = sim->TcpPort();
            ASSERT_GT(port, 0);
            Transports().openTcp = [port](const std::string& host, int, int abortFd, OpenError& error) {
                return OpenTcpTransport(host, port, 2000, error, abortFd);
            };
            platform::CopyTerminated(entry.address, 100, u"127.0.0.1");
        } else {
            platform::CopyTerminated(entry.address, 100, platform::ToUtf16(sim->Pty()));
        }
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }
    void TearDown() override {
        recorder.SetLineHook(nullptr);
        ScriptFixture::TearDown();
        sim.reset();
    }

    std::string Outputs(int count) const {
        return "FOR #i { 1 .. " + std::to_string(count) + " }\nSET_DIGITAL [GROUP " + Model().group +
               ", BIT 1 .. 4] = 5;\nENDFOR;\n";
    }
    // An analog input of the model; any reading the board gives passes.
    std::string Reading() const { return std::string("TEST_ANALOG [") + Model().group + "] EXPECT >= 0;\n"; }
    // The readings' lines so far: `count` of them, each passed.
    void ExpectReadingsPassed(size_t count) {
        std::vector<std::string> readings;
        for (const std::string& line : StatementLines())
            if (line.find("TEST_ANALOG") != std::string::npos) readings.push_back(line);
        EXPECT_THAT(readings, ::testing::SizeIs(count)) << ::testing::PrintToString(LinesWith(""));
        EXPECT_THAT(readings, ::testing::Each(::testing::HasSubstr("Success = 1")));
    }

    UsbOverPty usb;
    std::unique_ptr<SimProcess> sim;
};

// The QTX50 frames no packet of its own for an output: its cycle carries
// the outputs, one cycle at a time, so a loop frames nothing to count.
const SimBoardModel kModels[] = {kQtx80, kQtx80e, kQtx80u, kQtx60, kQtx21};
const int kLoops[] = {255, 256, 300, 1000};

using LoopCase = std::tuple<SimBoardModel, int>;

class OutputLoop : public SimProcessFixture, public ::testing::WithParamInterface<LoopCase> {
protected:
    const SimBoardModel& Model() const override { return std::get<0>(GetParam()); }
    static int Loops() { return std::get<1>(GetParam()); }
};

TEST_P(OutputLoop, LeavesTheReadingsAfterItAnswered) {
    EXPECT_EQ(0, Run(Outputs(Loops()) + Reading())) << ::testing::PrintToString(LinesWith(""));
    ExpectReadingsPassed(1);
    EXPECT_EQ(0, Run(Reading())) << ::testing::PrintToString(LinesWith(""));
    ExpectReadingsPassed(2);
    EXPECT_THAT(LinesWith(kLost), ::testing::IsEmpty());
}

std::string LoopName(const ::testing::TestParamInfo<LoopCase>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)) + "Outputs";
}

INSTANTIATE_TEST_SUITE_P(EveryModel, OutputLoop,
                         ::testing::Combine(::testing::ValuesIn(kModels), ::testing::ValuesIn(kLoops)), LoopName);

constexpr int kLateLoopOutputs = 1000;
// The loop again after the replies of the one before are in: each time
// the number fits two polls anew, for as many replies as the polls in
// flight.
constexpr int kFloods = 4;
constexpr int kFloodGapMs = 600;
// The replies the silent board loses: its polls' for far longer than the
// loss bound.
constexpr int kSilentReplies = 200;

enum class Flood { Once, Repeated };
// The board: prompt (the control), every reply `lateMs` late (within the
// loss bound), or late and then silent for longer than the bound.
struct LateCase {
    SimBoardModel model;
    Flood flood;
    int lateMs;
    bool silent = false;
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.model.name << " " << c.lateMs << " ms"; }

std::vector<LateCase> LateCases() {
    std::vector<LateCase> cases;
    for (const SimBoardModel& model : {kQtx80, kQtx80e})
        for (const Flood flood : {Flood::Once, Flood::Repeated}) {
            cases.push_back({model, flood, 0});
            for (const int lateMs : {300, 350}) cases.push_back({model, flood, lateMs});
            cases.push_back({model, flood, 350, true});
        }
    return cases;
}

class LateLinkLoop : public SimProcessFixture, public ::testing::WithParamInterface<LateCase> {
protected:
    const SimBoardModel& Model() const override { return GetParam().model; }
    std::vector<std::string> ExtraOptions() const override {
        std::vector<std::string> options;
        if (GetParam().lateMs > 0) options = {"--late", std::to_string(GetParam().lateMs)};
        if (GetParam().silent) {
            options.emplace_back("--lose-on-signal");
            options.push_back(std::to_string(kSilentReplies));
        }
        return options;
    }
    using SimProcessFixture::Outputs;
    std::string Outputs() const {
        if (GetParam().flood == Flood::Once) return Outputs(kLateLoopOutputs);
        return "FOR #f { 1 .. " + std::to_string(kFloods) + " }\n" + Outputs(kLateLoopOutputs) + "WAITMS " +
               std::to_string(kFloodGapMs) + ";\nENDFOR;\n";
    }
};

TEST_P(LateLinkLoop, IsNoLossWhileTheBoardAnswers) {
    std::string script = Outputs();
    // Silent once the flood went out: only the polls' replies are lost.
    if (GetParam().silent) {
        recorder.SetLineHook([this](const std::string& line) {
            if (line.find(kLose) != std::string::npos) ::kill(sim->Pid(), SIGUSR1);
        });
        const std::string lead = "WAITMS " + std::to_string(kLoseLeadMs) + ";\n";
        script += lead + "LOG \"" + kLose + "\";\n" + lead;
    }
    const int loop = Run(script + Reading());
    if (GetParam().silent) {
        // The board answered nothing for longer than the bound: told once.
        EXPECT_NE(0, loop);
        EXPECT_THAT(LinesWith(kLost), ::testing::SizeIs(1)) << ::testing::PrintToString(LinesWith(""));
        ASSERT_TRUE(recorder.WaitForConnected(true)) << "the board did not answer again";
    } else {
        EXPECT_EQ(0, loop) << ::testing::PrintToString(LinesWith(""));
        ExpectReadingsPassed(1);
        EXPECT_THAT(LinesWith(kLost), ::testing::IsEmpty());
    }
    // The board answers again: the next run's reading passes, no loss named.
    const size_t toldBefore = LinesWith(kLost).size();
    const size_t readingsBefore = LinesWith("TEST_ANALOG").size();
    EXPECT_EQ(0, Run(Reading())) << ::testing::PrintToString(LinesWith(""));
    const std::vector<std::string> readings = LinesWith("TEST_ANALOG");
    ASSERT_THAT(readings, ::testing::SizeIs(readingsBefore + 1));
    EXPECT_THAT(readings.back(), ::testing::HasSubstr("Success = 1"));
    EXPECT_THAT(LinesWith(kLost), ::testing::SizeIs(toldBefore));
}

std::string LateName(const ::testing::TestParamInfo<LateCase>& info) {
    const LateCase& c = info.param;
    const std::string board = c.lateMs == 0 ? "Prompt" : "Late" + std::to_string(c.lateMs) + "ms";
    return std::string(c.model.name) + "_" + std::to_string(kLateLoopOutputs) + "Outputs" +
           (c.flood == Flood::Once ? "Once" : "Repeated") + "_" + board + (c.silent ? "ThenSilent" : "");
}

INSTANTIATE_TEST_SUITE_P(LateLink, LateLinkLoop, ::testing::ValuesIn(LateCases()), LateName);

class LostReplies : public SimProcessFixture, public ::testing::WithParamInterface<SimBoardModel> {
protected:
    const SimBoardModel& Model() const override { return GetParam(); }
    std::vector<std::string> ExtraOptions() const override {
        return {"--lose-on-signal", std::to_string(kLostPackets)};
    }
};

// The outputs go on after the lost replies, so the board answers again
// within the run. The outputs have no acknowledgement slot: their missing
// replies are no loss, and the few polls' among them leave the next reply
// matched. The reading after them passes, no loss is told, and the next
// run neither fails nor names one.
TEST_P(LostReplies, OfOutputsAreNoLossAndTheReadingsPass) {
    recorder.SetLineHook([this](const std::string& line) {
        if (line.find(kLose) != std::string::npos) ::kill(sim->Pid(), SIGUSR1);
    });
    const std::string lose = std::string("LOG \"") + kLose + "\";\nWAITMS " + std::to_string(kLoseLeadMs) + ";\n";
    Run(lose + Outputs(kLostPackets + 10) + Reading());
    ExpectReadingsPassed(1);
    EXPECT_THAT(LinesWith(kLost), ::testing::IsEmpty()) << ::testing::PrintToString(LinesWith(""));
    const size_t toldBefore = LinesWith(kLost).size();
    EXPECT_EQ(0, Run(Reading())) << ::testing::PrintToString(LinesWith(""));
    ExpectReadingsPassed(2);
    EXPECT_THAT(LinesWith(kLost), ::testing::SizeIs(toldBefore));
}

std::string ModelName(const ::testing::TestParamInfo<SimBoardModel>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Qtx80Family, LostReplies, ::testing::Values(kQtx80, kQtx80e, kQtx80u), ModelName);

}  // namespace
}  // namespace calvex::test
