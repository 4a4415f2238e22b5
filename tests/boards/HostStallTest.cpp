// A host stall fails no board that answered: the test process itself is
// stopped as a whole by a child process (SIGSTOP, then SIGCONT) while a
// statement waits for the board, which runs in its own process, the
// simulator on a pseudo-terminal. The stop comes as the board receives the
// packet of the statement before the wait: the host is stopped before the
// next poll goes out, so the board is asked again only after the resume.
// A receive's stop comes once the transmission before it was acknowledged,
// and the unit answers just after the resume; a program write, stopped at
// its packet, is answered just after the resume. A receive that does not
// wait, right after the resume, finds nothing yet and must not name the
// board lost.
// Beside each row, the same stall in the same wait with the board's process
// stopped for good before the stimulus: the run still fails and names the
// head.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "HostStopper.h"
#include "ScriptFixture.h"
#include "SimProcess.h"
#include "UsbOverPty.h"
#include "platform/Text.h"

namespace calvex::test {
namespace {

// Long enough for the host stopper to take the arming before the stimulus.
constexpr char kArm[] = "arm";
constexpr int kArmedLeadMs = 300;
constexpr int kStallSeenWithinMs = 5000;
// The control's stop from the arming: into the wait that follows the
// stimulus, which with a silent board lasts at least the loss bound.
constexpr int kSilentLeadMs = kArmedLeadMs + 100;

using Trigger = testsupport::HostStopper::Trigger;

struct Board {
    const char* name;
    const char* simModel;
    bool checksum;
    int32_t code;
    int32_t connection;
    const char* group;     // a group of digital outputs
    const char* supply;    // a supply that SET_SUPPLY switches
    const char* analog;    // an analog input
    Trigger outputs;       // the packet that carries a SET_DIGITAL's outputs
    uint8_t supplyLetter;  // the packet that carries a SET_SUPPLY
};

// The QTX50's outputs travel in its input poll: the poll that first
// carries group 1's new byte (bits 1 to 4 = 5) is the stimulus's.
constexpr int kQtx50Group1Byte = 17;
const Board kQtx80{"QTX80", "qtx80", true, 1, ConnectionComPort, "1", "1", "1", {'e'}, 'f'};
const Board kQtx21{"QTX21", "qtx21", true, 8, ConnectionFtdiUsb, "101", "101", "101", {'e'}, 'f'};
const Board kQtx50{"QTX50", "qtx50", false, 80, ConnectionFtdiUsb, "1", "1", "1", {'T', kQtx50Group1Byte, 0x05}, 'U'};

// The wait the stall falls in, and the statements that lead to it.
enum class Wait { FreshReading, Command, Verdict, Receive, Program, LookingReceive };

struct Row {
    const Board* board;
    Wait wait;
    int lateMs = 0;  // every reply of the board this late: one is on its way as the host stops
};

// The host is stopped in a receive's wait, once the transmission before it
// was acknowledged, and resumes past the receive's time-out; the unit on
// the UART sends the transmission back a little after the resume, well
// within the time-out counted from there.
constexpr int kStopInReceiveMs = 50;
constexpr int kAnswerAfterResumeMs = 100;
constexpr char kReceiveTimeoutMs[] = "300";
// A receive that asks not to wait comes right after a stall that fell in
// the pause behind the transmission: it finds nothing yet (ignored), and
// the receive after it takes the unit's line. The pause is long enough
// that a child up to 250 ms late still stops the host within it; the unit
// answers once that much after the resume, or after the pause with no
// stall.
constexpr int kBeforeLookMs = 300;
constexpr int kLookAnswerAfterResumeMs = 250;
constexpr char kLookReceiveTimeoutMs[] = "600";
// The host is stopped as the PIC's program write goes out; the write takes
// until a little after the resume.
constexpr uint8_t kPicWrite = 2;
constexpr char kPicId[] = "0xE20";  // a PIC16F877A's id word
constexpr char kImage[] = ":0400000001020304F2\n:00000001FF\n";

// The units the simulator places for the wait and the stall.
std::vector<std::string> Units(Wait wait, int stallMs) {
    switch (wait) {
    case Wait::Receive: return {"--uart-echo", std::to_string(kStopInReceiveMs + stallMs + kAnswerAfterResumeMs)};
    case Wait::LookingReceive: {
        const int echoMs =
            stallMs == 0 ? kBeforeLookMs + kAnswerAfterResumeMs : kStopInReceiveMs + stallMs + kLookAnswerAfterResumeMs;
        return {"--uart-echo", std::to_string(echoMs)};
    }
    case Wait::Program:
        return {"--pic-target", kPicId, "--pic-write-ms", std::to_string(stallMs + kAnswerAfterResumeMs)};
    default: return {};
    }
}

// Before the arming: what sets the unit up.
std::string UnitSetup(Wait wait) {
    switch (wait) {
    case Wait::Receive:
    case Wait::LookingReceive:
        return "CONFIG_SERIAL [1] BAUDRATE = 38400, PARITY = NONE, TXMODE = MANUAL, RXMODE = MANUAL, "
               "RXTHRESHOLD = 1, RXTIMEOUT = 0, STXMODE = OFF, EOL = CRLF;\n";
    case Wait::Program: return "CONFIG_PROGRAMMER [1] \"PIC16F877A\";\n";
    default: return {};
    }
}

// `image`: the hex file a PROGRAM writes.
std::string Statements(const Row& row, const std::string& image) {
    const Board& b = *row.board;
    const std::string stimulus = std::string("SET_DIGITAL [GROUP ") + b.group + ", BIT 1 .. 4] = 5;\n";
    switch (row.wait) {
    case Wait::FreshReading: return stimulus + "TEST_ANALOG [" + b.analog + "] EXPECT < 100000;\n";
    case Wait::Command: return std::string("SET_SUPPLY [") + b.supply + "] = ON;\n";
    case Wait::Verdict: return stimulus;
    case Wait::Receive:
        return std::string("TRANSMIT_SERIAL [1] \"N=42\";\nRECEIVE_SERIAL [1] \"N=42\", TIMEOUT = ") +
               kReceiveTimeoutMs + ";\n";
    case Wait::Program: return "PROGRAM [1] = \"" + image + "\";\n";
    case Wait::LookingReceive:
        return std::string("TRANSMIT_SERIAL [1] \"N=42\";\nWAITMS ") + std::to_string(kBeforeLookMs) +
               ";\nRECEIVE_SERIAL [1] \"N=42\", TIMEOUT = 0 ELSE IGNORE;\nRECEIVE_SERIAL [1] \"N=42\", TIMEOUT = " +
               kLookReceiveTimeoutMs + ";\n";
    }
    return {};
}

Trigger TriggerOf(const Row& row) {
    switch (row.wait) {
    case Wait::Command: return {row.board->supplyLetter};
    case Wait::Receive:
    case Wait::LookingReceive: return {'g', -1, 0, kStopInReceiveMs};
    case Wait::Program: return {kPicWrite};
    default: return row.board->outputs;
    }
}

const char* WaitName(Wait wait) {
    switch (wait) {
    case Wait::FreshReading: return "FreshReading";
    case Wait::Command: return "SetSupply";
    case Wait::Verdict: return "Verdict";
    case Wait::Receive: return "ReceiveSerial";
    case Wait::Program: return "Program";
    case Wait::LookingReceive: return "LookingReceive";
    }
    return "";
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.board->name << " " << WaitName(row.wait); }

// A stall of up to a command's time-out twice over.
constexpr int kStallMs[] = {500, 1000, 1500, 2500};

using Case = std::tuple<Row, int, bool>;  // the row, the stall, the board silent for good

class HostStall : public ScriptFixture, public ::testing::WithParamInterface<Case> {
protected:
    static const Row& Of() { return std::get<0>(GetParam()); }
    static int StallMs() { return std::get<1>(GetParam()); }
    static bool Silent() { return std::get<2>(GetParam()); }

    void ConfigureBoard(TesterConfigEntry& entry) override {
        const Board& b = *Of().board;
        std::vector<std::string> options = Units(Of().wait, StallMs());
        options.insert(options.end(), {"--model", b.simModel});
        if (Of().lateMs > 0) options.insert(options.end(), {"--late", std::to_string(Of().lateMs)});
        if (b.checksum) options.emplace_back("--checksum");
        sim = std::make_unique<SimProcess>(options);
        ASSERT_FALSE(sim->Pty().empty()) << "the simulator did not start";
        entry.boardType = b.code;
        entry.connectionKind = b.connection;
        platform::CopyTerminated(entry.address, 100, platform::ToUtf16(sim->Pty()));
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
        stopper = std::make_unique<testsupport::HostStopper>(testsupport::HostStopper::Plan{
            sim->Packets(), TriggerOf(Of()), StallMs(), sim->Pid(), Silent() ? kSilentLeadMs : 0});
        recorder.SetLineHook([this](const std::string& line) {
            if (line == kArm) stopper->Arm();
        });
    }
    // The board's process first: the watcher ends with its packet log, and
    // a host that still writes to a stopped board is not held up.
    void TearDown() override {
        recorder.SetLineHook(nullptr);
        sim.reset();
        stopper.reset();
        ScriptFixture::TearDown();
    }
    std::string Script() {
        return UnitSetup(Of().wait) + "LOG \"" + kArm + "\";\nWAITMS " + std::to_string(kArmedLeadMs) + ";\n" +
               Statements(Of(), Write("image.hex", kImage));
    }

    UsbOverPty usb;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<testsupport::HostStopper> stopper;
};

TEST_P(HostStall, FailsOnlyABoardThatDidNotAnswer) {
    const int result = Run(Script());
    ASSERT_TRUE(stopper->Stalled(kStallSeenWithinMs))
        << "the host was never stopped" << ::testing::PrintToString(LinesWith(""));
    // The head by its address: the name it gives is the board's own.
    const std::string lost = " (" + sim->Pty() + "): the link to the board was lost";
    if (Silent()) {
        EXPECT_NE(0, result) << "a run passed on a board silent since its stimulus";
        EXPECT_THAT(LinesWith(lost), ::testing::SizeIs(1)) << ::testing::PrintToString(LinesWith(""));
    } else {
        EXPECT_EQ(0, result) << "a host stall failed a board that answered:\n"
                             << ::testing::PrintToString(LinesWith(""));
        EXPECT_THAT(LinesWith("the link to the board was lost"), ::testing::IsEmpty());
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const auto& [row, stallMs, silent] = info.param;
    const std::string late = row.lateMs > 0 ? "_Late" + std::to_string(row.lateMs) + "ms" : "";
    return std::string(row.board->name) + "_" + WaitName(row.wait) + late + "_Stall" + std::to_string(stallMs) + "ms_" +
           (silent ? "SilentBoard" : "Answering");
}

const Row kRows[] = {
    {&kQtx80, Wait::FreshReading},      {&kQtx80, Wait::Command}, {&kQtx80, Wait::Verdict},
    {&kQtx21, Wait::FreshReading},      {&kQtx21, Wait::Command}, {&kQtx21, Wait::Verdict},
    {&kQtx50, Wait::FreshReading},      {&kQtx50, Wait::Command}, {&kQtx50, Wait::Verdict},
    {&kQtx80, Wait::Receive},           {&kQtx80, Wait::Program}, {&kQtx80, Wait::FreshReading, 300},
    {&kQtx21, Wait::FreshReading, 300},
};

INSTANTIATE_TEST_SUITE_P(Waits, HostStall,
                         ::testing::Combine(::testing::ValuesIn(kRows), ::testing::ValuesIn(kStallMs),
                                            ::testing::Bool()),
                         CaseName);

// A receive that found nothing also judges the board's silence: the stall
// must not make the board, whose last reply came just before the stop,
// look gone to the first look after the resume. Stall 0: the same script
// with no stop.
const Row kLookRows[] = {{&kQtx80, Wait::LookingReceive}};
constexpr int kLookStallMs[] = {0, 1000, 2500};

INSTANTIATE_TEST_SUITE_P(LookingWaits, HostStall,
                         ::testing::Combine(::testing::ValuesIn(kLookRows), ::testing::ValuesIn(kLookStallMs),
                                            ::testing::Bool()),
                         CaseName);

}  // namespace
}  // namespace calvex::test
