// A receive field is what the unit under test sent: TEST_SERIALFIELD on
// every model with serial fields, through the exports and the real
// interpreter against the model's simulated board, with a unit behind the
// board's UART that answers each serial-field packet or stays silent. A
// field read before any packet arrived since the channel was configured
// fails with "No packet was received from the UUT"; it is never the
// receive image's zeros, nor, after a transmit, the answer to the packet
// before it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CardModel.h"
#include "Qtx50Model.h"
#include "Qtx80Model.h"
#include "RunFence.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "SimBoardModels.h"
#include "UsbOverPty.h"
#include "platform/Event.h"

namespace calvex::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kNoPacket[] = "No packet was received from the UUT";
constexpr uint8_t kAnswer = 0x41;
constexpr uint8_t kChangedValue = 9;  // $F's default is 7
using Clock = std::chrono::steady_clock;
constexpr char kRunBeforeNeverEnded[] = "the end of the run before never reached the board";
// The guard on the wait for a run's end to reach the board.
constexpr int kRunEndMs = 5000;

constexpr char kPacket[] =
    "[PACKETDEFINITIONS]\nENDIANESS = LSBYTE_FIRST;\n[TX]\n$F: SIZE = 1, DEFAULT = 7;\n"
    "[RX]\n$R: SIZE = 1;\n";

// A statement a run sends first where the board resets as a run starts
// (a card takes its driver's reset then): the run's end follows its packet.
struct Marker {
    std::string statement;
    testsupport::PacketMatch packet;
};

// A group voltage no run sets otherwise; `at`: where the packet carries it.
constexpr uint16_t kMarkerMv = 1111;
Marker GroupMarker(const std::string& group, size_t at) {
    return {"CONFIG_DIGITAL_GROUP [" + group + "] = " + std::to_string(kMarkerMv) + ";\n", [at](const Bytes& p) {
                return p.size() >= at + 2 && p[0] == 'b' && (p[at] | p[at + 1] << 8) == kMarkerMv;
            }};
}

struct Model {
    SimBoardModel board;
    std::optional<Marker> marker;
    // The run's end as the board sees it (after the marker, where there is one).
    testsupport::RunEnd end;
    std::string channel;
    // The first byte of the packets that carry UART data, both ways.
    uint8_t dataLetter;
    // The first byte of the status request the idle poll sends.
    uint8_t statusLetter;
    // The first byte of the channel's configuration.
    uint8_t serialConfigLetter;
    // The board's packet that brings the unit's answer `data`.
    std::function<Bytes(const Bytes& data)> answer;
    // RXMODE = MANUAL sends what the unit says to the receive ring: an answer
    // still on its way then fills no field. The QTX50 takes every packet.
    bool manualReceiveMode;
};

void PrintTo(const Model& model, std::ostream* os) { *os << model.board.name; }
std::string Name(const ::testing::TestParamInfo<Model>& info) { return info.param.board.name; }

// The QTX50's data packet ends in a check byte the board does not look at.
Bytes Qtx50Answer(const Bytes& data) {
    Bytes p(data.size() + 2, 0);
    p[0] = 'Z';
    std::copy(data.begin(), data.end(), p.begin() + 1);
    return p;
}

const testsupport::RunEnd kBoardResets = testsupport::BoardResetEnds(0x60);

Model WithMarker(SimBoardModel board, Marker marker, const char* channel, uint8_t dataLetter,
                 std::function<Bytes(const Bytes&)> answer) {
    testsupport::RunEnd end = testsupport::AfterMarker(marker.packet, kBoardResets);
    return {
        std::move(board), std::move(marker), std::move(end), channel, dataLetter, 'h', 'c', std::move(answer), true};
}

const Model kModels[] = {
    WithMarker(kQtx80, GroupMarker("1", 3), "1", 'g', qtxsim::Qtx80Model::UartPacket),
    {kQtx50, std::nullopt, testsupport::SwitchesThenStatusEnd('U', 'V'), "1", 'Z', 'V', 'S', Qtx50Answer, false},
    WithMarker(kQtx21, GroupMarker("101", 4), "101", 'g', qtxsim::CardModel::UartPacket),
};

// The unit behind the board's UART during one run; silent between runs.
struct Unit {
    bool answers = false;
    // The packets it answers at most.
    int answersLeft = INT_MAX;
    // It answers a packet that carries the changed value too (the unit of
    // ChangedPacketReply).
    bool answersChanged = false;
};

constexpr Unit kSilent{};
constexpr Unit kAnswering{true};

// What the unit does and what the test statement must log.
struct Case {
    const char* name;
    bool unitAnswers;
    // The channel is configured once more, with the unit silent, before the
    // test: an answer before it is no answer to the new configuration.
    bool configureAgain;
    bool read;  // the value is read: "Value = 65, Success = 1"
    // What the run waits for before the test: the answer; the packet gone
    // out to the silent unit; or, with the channel configured again and the
    // board sending nothing, a while for an answer still on its way.
    const char* wait;
};

const Case kCases[] = {
    {"unit silent", false, false, false, "WAITTX [1] 5000;\n"},
    {"unit answers (control)", true, false, true, "WAITRX [1] 5000;\n"},
    {"answer before the channel was configured again", true, true, false, "WAITMS 300;\n"},
};

class SerialFieldReply : public ScriptFixture, public ::testing::WithParamInterface<Model> {
protected:
    SerialFieldReply()
        : board(GetParam().board.make(), GetParam().board.checksum), runs(board, GetParam().end, kRunEndMs) {}
    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, board, GetParam().board.code, GetParam().board.connection);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
        // The unit: answers each serial-field packet while it is told to, at
        // most `answersLeft` of them. Its answer goes out before the board
        // acknowledges the packet, so a transmit ends with the answer in.
        board.SetObserver([this](const qtxsim::ReceivedPacket& packet) {
            if (answering.load() && !packet.bytes.empty() && packet.bytes[0] == GetParam().dataLetter &&
                answersLeft.fetch_sub(1) > 0)
                board.SendPacket(GetParam().answer({kAnswer}));
        });
    }
    void TearDown() override {
        board.SetObserver(nullptr);
        ScriptFixture::TearDown();
    }

    // Runs `script` with `unit` behind the UART. A run returns with packets
    // still on their way, whose answers are the unit's of that run: the
    // unit changes only once the board has handled the end of the run
    // before.
    int RunWith(const Unit& unit, const std::string& script) {
        EXPECT_TRUE(runs.Cross()) << kRunBeforeNeverEnded;
        answersLeft.store(unit.answersLeft);
        answersChanged.store(unit.answersChanged);
        answering.store(unit.answers);
        const int result = Run((GetParam().marker ? GetParam().marker->statement : "") + script);
        answering.store(false);
        return result;
    }

    std::string Change() const { return "SET_SERIALFIELD [1] $F = " + std::to_string(kChangedValue) + ";\n"; }
    static bool Changed(const Bytes& packet) { return packet.back() == kChangedValue; }
    // The one-byte transmit packet ends the board's packet on every model.
    testsupport::PacketMatch ChangedPacket() const {
        return
            [letter = GetParam().dataLetter](const Bytes& p) { return p.size() >= 2 && p[0] == letter && Changed(p); };
    }

    // The packet is defined by a file of its own, which takes no marker;
    // then a run of the marker alone, the first whose end the fence knows.
    bool PacketDefined() { return Run(kPacket) == 0 && RunWith(kSilent, "VAR #m = 0;\n") == 0; }

    // The board sends the packet by itself, so an answering unit answers
    // again while a wait for its answer runs.
    std::string Configure(const char* txMode, const char* rxMode) const {
        return "CONFIG_SERIAL [" + GetParam().channel + "] BAUDRATE = 9600, PARITY = NONE, TXMODE = " + txMode +
               ", RXMODE = " + rxMode + ", RXTHRESHOLD = 10, RXTIMEOUT = 10, STXMODE = OFF;\n";
    }
    std::string Test(const char* expected) const {
        // The statements name the one serial-field packet as 1 on every model.
        return std::string("TEST_SERIALFIELD [1] [$R] EXPECT == ") + expected + ";\n";
    }
    // A run with an answering unit ends with the unit's words going to the
    // receive ring, so that no answer on its way reaches a later run's field.
    std::string Quieted() const { return GetParam().manualReceiveMode ? Configure("MANUAL", "MANUAL") : ""; }

    // The TEST_SERIALFIELD lines logged from `linesBefore` on.
    std::vector<std::string> FieldTestsSince(size_t linesBefore) {
        std::vector<std::string> tests;
        const std::vector<std::string> lines = StatementLines();
        for (size_t n = linesBefore; n < lines.size(); ++n)
            if (lines[n].find("TEST_SERIALFIELD") != std::string::npos) tests.push_back(lines[n]);
        return tests;
    }
    // The second of two field tests read `value`, or failed naming the
    // missing packet; its line, if any, is no success.
    void ExpectSecondTest(bool read, const std::string& value, int result, const std::vector<std::string>& tests,
                          size_t noPacketBefore) {
        if (read) {
            EXPECT_EQ(0, result);
            ASSERT_EQ(2u, tests.size());
            EXPECT_THAT(tests[1], ::testing::EndsWith("Value = " + value + ", Success = 1"));
            EXPECT_EQ(noPacketBefore, LinesWith(kNoPacket).size());
            return;
        }
        EXPECT_NE(0, result);
        EXPECT_LE(tests.size(), 2u);
        if (tests.size() == 2) {
            EXPECT_THAT(tests[1], ::testing::Not(::testing::HasSubstr("Success = 1")));
        }
        EXPECT_EQ(noPacketBefore + 1, LinesWith(kNoPacket).size());
    }

    std::atomic<bool> answering{false};
    std::atomic<int> answersLeft{INT_MAX};
    std::atomic<bool> answersChanged{false};
    UsbOverPty usb;
    qtxsim::SimBoard board;
    testsupport::RunFence runs;
};

TEST_P(SerialFieldReply, IsWhatTheUnitSentOrFails) {
    ASSERT_TRUE(PacketDefined());
    for (const Case& c : kCases) {
        if (c.configureAgain && !GetParam().manualReceiveMode) continue;
        SCOPED_TRACE(c.name);
        const Unit unit{c.unitAnswers};
        std::string script = Configure("AUTO", "AUTO");
        Unit last = unit;
        if (c.configureAgain) {
            ASSERT_EQ(0, RunWith(unit, script + "WAITRX [1] 5000;\n" + Test("65") + Quieted()));
            last = kSilent;
            script = Configure("MANUAL", "AUTO");
        }
        const size_t noPacketBefore = LinesWith(kNoPacket).size();
        const size_t linesBefore = StatementLines().size();
        // The silent unit's field would hold the image's zeros, a field of
        // the last configuration the last answer.
        const char* expected = c.read ? "65" : (c.configureAgain ? "65" : "0");
        const int result = RunWith(last, script + c.wait + Test(expected) + (c.read ? Quieted() : ""));
        const std::vector<std::string> tests = FieldTestsSince(linesBefore);
        if (c.read) {
            EXPECT_EQ(0, result);
            ASSERT_FALSE(tests.empty());
            EXPECT_THAT(tests.back(), ::testing::EndsWith("Value = 65, Success = 1"));
            EXPECT_EQ(noPacketBefore, LinesWith(kNoPacket).size());
            continue;
        }
        EXPECT_NE(0, result);
        if (!tests.empty()) {
            EXPECT_THAT(tests.back(), ::testing::Not(::testing::HasSubstr("Success = 1")));
        }
        EXPECT_EQ(noPacketBefore + 1, LinesWith(kNoPacket).size());
    }
}

INSTANTIATE_TEST_SUITE_P(SerialFieldModels, SerialFieldReply, ::testing::ValuesIn(kModels), Name);

// Two transmits of the packet, each followed by a test of the answer: the
// second test reads an answer to the second packet or fails.
struct TransmitCase {
    const char* name;
    int answers;  // the packets the unit answers
    bool secondRead;
};

const TransmitCase kTransmitCases[] = {
    {"unit answers both packets (control)", 2, true},
    {"unit answers the first packet only", 1, false},
};

// The models that send the packet when the script transmits it.
class TransmittedPacketReply : public SerialFieldReply {
protected:
    void CheckTransmits(const TransmitCase& c) {
        SCOPED_TRACE(c.name);
        const std::string transmit = "TRANSMIT_SERIAL [" + GetParam().channel + "];\n";
        const size_t noPacketBefore = LinesWith(kNoPacket).size();
        const size_t linesBefore = StatementLines().size();
        const int result = RunWith(
            {true, c.answers}, Configure("MANUAL", "AUTO") + transmit + Test("65") + transmit + Test("65") + Quieted());
        const std::vector<std::string> tests = FieldTestsSince(linesBefore);
        ASSERT_FALSE(tests.empty()) << "the run tested no field";
        EXPECT_THAT(tests[0], ::testing::EndsWith("Value = 65, Success = 1"));
        ExpectSecondTest(c.secondRead, "65", result, tests, noPacketBefore);
    }
};

TEST_P(TransmittedPacketReply, AnAnswerBeforeTheLastTransmitIsNoAnswer) {
    // The channel starts in automatic mode, in which the board sends the
    // packet by itself while a run waits to configure it: quieted first,
    // the unit hears only the packets the script transmits.
    ASSERT_TRUE(PacketDefined());
    ASSERT_EQ(0, RunWith(kSilent, Quieted()));
    for (const TransmitCase& c : kTransmitCases) CheckTransmits(c);
}

// How long the link holds a run's last packets back: far longer than the
// test takes from one run's return to the next run.
constexpr int kHeldEndMs = 500;

// A run whose unit is silent sends the packet by itself, and the link holds
// its last packets and its end back until after it has returned. The unit
// of the next run answers two packets: what it hears of the run before
// takes none of those answers, and the next run reads both. These models'
// runs return with the packets they sent last still on their way.
TEST_P(TransmittedPacketReply, ARunAfterOneWhoseEndComesLateHasItsOwnAnswers) {
    ASSERT_TRUE(PacketDefined());
    board.DelayReception(ChangedPacket(), kHeldEndMs);
    const size_t noPacketBefore = LinesWith(kNoPacket).size();
    const size_t heldRun = board.ReceivedCount();
    EXPECT_NE(0,
              RunWith(kSilent, Configure("AUTO", "AUTO") + Change() + "WAITTX [1] 5000, PACKETS = 2;\n" + Test("66")));
    EXPECT_EQ(noPacketBefore + 1, LinesWith(kNoPacket).size());
    const Clock::time_point returned = Clock::now();
    CheckTransmits(kTransmitCases[0]);
    // The hold did happen: the board took the held run's end only after
    // that run had returned.
    const std::optional<size_t> heldEnd = runs.AwaitEnd(heldRun);
    ASSERT_TRUE(heldEnd);
    EXPECT_GT(board.Received(*heldEnd, *heldEnd + 1).at(0).time, returned);
}

INSTANTIATE_TEST_SUITE_P(SerialFieldModels, TransmittedPacketReply, ::testing::Values(kModels[0], kModels[2]), Name);

// The board sends the packet by itself (TXMODE = AUTO; the QTX50 knows no
// other mode). The unit answers the packet as first sent with kAnswer and,
// where it answers the changed one, with kChangedAnswer: a test after the
// change reads the answer to the changed packet or fails.
constexpr uint8_t kChangedAnswer = 0x42;

struct ChangeCase {
    const char* name;
    bool answersChanged;
};

const ChangeCase kChangeCases[] = {
    {"unit answers the changed packet (control)", true},
    {"unit answers the first packet only", false},
};

class ChangedPacketReply : public SerialFieldReply {
protected:
    void SetUp() override {
        SerialFieldReply::SetUp();
        if (HasFatalFailure()) return;
        board.SetObserver([this](const qtxsim::ReceivedPacket& packet) {
            if (!answering.load() || packet.bytes.size() < 2 || packet.bytes[0] != GetParam().dataLetter) return;
            if (!Changed(packet.bytes))
                board.SendPacket(GetParam().answer({kAnswer}));
            else if (answersChanged.load())
                board.SendPacket(GetParam().answer({kChangedAnswer}));
        });
    }

    // The first packet's answer is read; then the packet changes while the
    // board goes on sending it, and the unit of `c` answers it or not.
    void CheckChange(const ChangeCase& c) {
        SCOPED_TRACE(c.name);
        const size_t noPacketBefore = LinesWith(kNoPacket).size();
        const size_t linesBefore = StatementLines().size();
        // The silent case waits for the changed packet to go out: the second
        // send after the change began one after it.
        const std::string afterChange = c.answersChanged ? "WAITRX [1] 5000;\n" : "WAITTX [1] 5000, PACKETS = 2;\n";
        const int result = RunWith({true, INT_MAX, c.answersChanged},
                                   Configure("AUTO", "AUTO") + "WAITRX [1] 5000;\n" + Test("65") + Change() +
                                       afterChange + Test(c.answersChanged ? "66" : "65") + Quieted());
        const std::vector<std::string> tests = FieldTestsSince(linesBefore);
        ASSERT_FALSE(tests.empty());
        EXPECT_THAT(tests[0], ::testing::EndsWith("Value = 65, Success = 1"));
        ExpectSecondTest(c.answersChanged, "66", result, tests, noPacketBefore);
    }
};

TEST_P(ChangedPacketReply, AnAnswerBeforeTheChangeIsNoAnswer) {
    ASSERT_TRUE(PacketDefined());
    for (const ChangeCase& c : kChangeCases) CheckChange(c);
}

INSTANTIATE_TEST_SUITE_P(SerialFieldModels, ChangedPacketReply, ::testing::ValuesIn(kModels), Name);

// The QTX50 sends the packet while one is described, with no word from the
// host: the run's end closes the run ahead of the board's reset, so that no
// packet of the ended run goes out behind that end, and the unit answers
// none of them in the next run; that run sends the packet again (control).
class EndedRunPacket : public SerialFieldReply {
protected:
    // Status requests that span a chance of the serial-field packet on
    // every model: the QTX50 has one each cycle, the lettered boards and
    // the cards one every fifth phase, with a status request every other.
    static constexpr size_t kCycles = 4;
    // The board's record from `from` up to the `kCycles`th status request
    // after it.
    std::optional<std::vector<qtxsim::ReceivedPacket>> Cycles(size_t from) const {
        size_t to = from;
        for (size_t n = 0; n < kCycles; ++n) {
            const std::optional<size_t> status = board.WaitForPacket(to, Letter(GetParam().statusLetter), kRunEndMs);
            if (!status) return std::nullopt;
            to = *status + 1;
        }
        return board.Received(from, to);
    }
    static size_t DataPackets(const std::vector<qtxsim::ReceivedPacket>& packets, uint8_t letter) {
        return static_cast<size_t>(std::count_if(packets.begin(), packets.end(), [letter](const auto& p) {
            return !p.bytes.empty() && p.bytes[0] == letter;
        }));
    }
    // Runs `script` and aborts the run once its serial-field packet went out.
    void AbortOnceItsPacketWentOut(const std::string& script, int guardMs) {
        ASSERT_TRUE(runs.Cross()) << kRunBeforeNeverEnded;
        const std::u16string path = platform::ToUtf16(Write("aborted.tdl", script));
        const char16_t* scripts[] = {path.c_str()};
        const size_t before = recorder.Finished().size();
        ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
        ASSERT_TRUE(board.WaitForPacket(runs.RunStart(), Letter(GetParam().dataLetter), kRunEndMs))
            << "the run sent no serial-field packet";
        velAbort(handle);
        ASSERT_TRUE(recorder.WaitFinished(before + 1, guardMs)) << "the aborted run never ended";
    }
    static testsupport::PacketMatch Letter(uint8_t letter) {
        return [letter](const Bytes& p) { return !p.empty() && p[0] == letter; };
    }
    // Once the run has ended, no serial-field packet follows it; the next
    // run (the control) sends it again before its own end.
    void ExpectNoneBehindTheEndAndOneInTheNextRun() {
        const std::optional<size_t> end = runs.AwaitRunEnd();
        ASSERT_TRUE(end) << kRunBeforeNeverEnded;
        const auto afterEnd = Cycles(*end + 1);
        ASSERT_TRUE(afterEnd) << "the board's poll stopped after the run's end";
        EXPECT_EQ(0u, DataPackets(*afterEnd, GetParam().dataLetter))
            << "serial-field packet of an ended run went out behind the run's end";
        // Control: the next run sends it again, before its own end.
        ASSERT_EQ(0, RunWith(kSilent, "WAITTX [1] 5000;\n"));
        const size_t nextStart = runs.RunStart();
        const std::optional<size_t> nextEnd = runs.AwaitRunEnd();
        ASSERT_TRUE(nextEnd) << kRunBeforeNeverEnded;
        EXPECT_LT(0u, DataPackets(board.Received(nextStart, *nextEnd), GetParam().dataLetter))
            << "the next run sent no serial-field packet";
    }
};

TEST_P(EndedRunPacket, NoneGoesOutBehindTheRunsEnd) {
    ASSERT_TRUE(PacketDefined());
    ASSERT_EQ(0, RunWith(kSilent, Configure("AUTO", "AUTO") + "WAITTX [1] 5000;\n"));
    ExpectNoneBehindTheEndAndOneInTheNextRun();
}

// However the run ends, none of its packets goes out behind the end: a
// failed test, a script error and an abort while the run waits end it as
// a pass does. Each beside the next run, which sends the packet again.
struct RunEndKind {
    const char* name;
    const char* tail;  // after the packet went out
    bool aborted;      // the test aborts the run once the packet went out
};

const RunEndKind kRunEndKinds[] = {
    {"passes", "", false},
    {"fails a test", "FAIL \"broken\";\n", false},
    {"stops on a script error", "NO_SUCH_STATEMENT;\n", false},
    {"is aborted while it waits", "WAITMS 60000;\n", true},
};

class RunEndsAnyWay : public EndedRunPacket {
protected:
    // A guard against a hang: sanitizer builds on a loaded machine end runs slowly.
    static constexpr int kAbortedRunGuardMs = 120000;

    // Runs `script` with the unit silent, aborting the run once its packet went out.
    void RunAborted(const std::string& script) {
        AbortOnceItsPacketWentOut(script, kAbortedRunGuardMs);
        if (HasFatalFailure()) return;
        EXPECT_NE(0, recorder.Finished().back().first);
    }
};

TEST_P(RunEndsAnyWay, NoPacketOfTheRunFollowsItsEnd) {
    ASSERT_TRUE(PacketDefined());
    for (const RunEndKind& kind : kRunEndKinds) {
        SCOPED_TRACE(kind.name);
        const std::string script = Configure("AUTO", "AUTO") + "WAITTX [1] 5000;\n" + kind.tail;
        if (kind.aborted)
            RunAborted(script);
        else
            RunWith(kSilent, script);
        ExpectNoneBehindTheEndAndOneInTheNextRun();
    }
}

// Selecting a script reads its map commands in a run of their own, whose
// parse still describes the packet on the board's handler; that run is no
// test run, and a syntax check runs none of its script: no model sends
// the packet for either, before the first run or after a run has ended.
// The QTX50 asks the host nothing before it sends; the others send only
// while the host reads as running, which a syntax check does.
platform::Event mapCommandsEnded{true, false};
void OnDebugNotice(const char16_t*, int, int state) {
    constexpr int kScriptEnded = 3;
    if (state == kScriptEnded) mapCommandsEnded.Set();
}

constexpr char kOutsideARun[] = "serial-field packet sent outside a test run";

class MapCommandPacket : public EndedRunPacket {
protected:
    // A guard against a hang: sanitizer builds on a loaded machine end runs slowly.
    static constexpr int kSessionGuardMs = 120000;

    void DescribeByMapCommands() {
        const std::u16string path = platform::ToUtf16(Write("packet.tdl", kPacket));
        mapCommandsEnded.Reset();
        velSetDebugFn(handle, OnDebugNotice);
        EXPECT_EQ(1, velExecuteMapCommands(handle, path.c_str(), u""));
        EXPECT_TRUE(mapCommandsEnded.Wait(kRunEndMs)) << "the map-command run never ended";
    }

    // The packet described by a map-command run alone: the poll cycles after it.
    std::optional<std::vector<qtxsim::ReceivedPacket>> CyclesAfterMapCommands() {
        DescribeByMapCommands();
        return Cycles(board.ReceivedCount());
    }

    // A session of `count` scripts (kSyntaxCheck: a syntax check) whose
    // preparation, which runs in either, sets the channel to send the
    // packet by itself and waits for it to go out. A syntax check is
    // aborted once the board, after it took the channel's configuration,
    // has polled for `kCycles` status requests; a test run ends by itself.
    // The data packets the board took from the session's start to its end.
    std::optional<size_t> PreparedSession(int count, const std::string& tag) {
        const std::string preparation =
            (GetParam().marker ? GetParam().marker->statement : "") + Configure("AUTO", "AUTO") + "WAITTX [1] 60000;\n";
        const std::u16string preparationPath = platform::ToUtf16(Write(tag + "-preparation.tdl", preparation));
        const std::u16string scriptPath = platform::ToUtf16(Write(tag + ".tdl", "VAR #m = 0;\n"));
        const char16_t* scripts[] = {scriptPath.c_str()};
        if (!runs.Cross()) {
            ADD_FAILURE() << kRunBeforeNeverEnded;
            return std::nullopt;
        }
        const size_t before = recorder.Finished().size();
        EXPECT_EQ(1, velExecuteTests(handle, preparationPath.c_str(), u"", u"", scripts, count, 0, 0));
        if (count == kSyntaxCheck) {
            const std::optional<size_t> configured =
                board.WaitForPacket(runs.RunStart(), Letter(GetParam().serialConfigLetter), kRunEndMs);
            EXPECT_TRUE(configured) << "the preparation never configured the channel";
            EXPECT_TRUE(Cycles(configured.value_or(board.ReceivedCount()) + 1)) << "the board's poll stopped";
            velAbort(handle);
        }
        if (!recorder.WaitFinished(before + 1, kSessionGuardMs)) {
            ADD_FAILURE() << "the session never ended";
            return std::nullopt;
        }
        const std::optional<size_t> end = runs.AwaitRunEnd();
        if (!end) {
            ADD_FAILURE() << "the end of the session never reached the board";
            return std::nullopt;
        }
        return DataPackets(board.Received(runs.RunStart(), *end), GetParam().dataLetter);
    }

    // A syntax check sends no packet; the same session as a test run does (control).
    void ExpectSyntaxCheckSendsNone(const std::string& tag) {
        EXPECT_EQ(std::optional<size_t>(0), PreparedSession(kSyntaxCheck, tag + "Checked")) << kOutsideARun;
        const std::optional<size_t> ran = PreparedSession(1, tag + "Ran");
        ASSERT_TRUE(ran);
        EXPECT_LT(0u, *ran) << "a test run sent no serial-field packet";
    }
};

TEST_P(MapCommandPacket, NoneGoesOutAfterARunEnded) {
    ASSERT_TRUE(PacketDefined());
    ASSERT_TRUE(runs.AwaitRunEnd()) << kRunBeforeNeverEnded;
    const auto afterMapCommands = CyclesAfterMapCommands();
    ASSERT_TRUE(afterMapCommands) << "the board's poll stopped";
    EXPECT_EQ(0u, DataPackets(*afterMapCommands, GetParam().dataLetter)) << kOutsideARun;
}

TEST_P(MapCommandPacket, NoneGoesOutBeforeTheFirstRun) {
    const auto afterMapCommands = CyclesAfterMapCommands();
    ASSERT_TRUE(afterMapCommands) << "the board's poll stopped";
    EXPECT_EQ(0u, DataPackets(*afterMapCommands, GetParam().dataLetter)) << kOutsideARun;
}

TEST_P(MapCommandPacket, NoneGoesOutForASyntaxCheck) {
    {
        SCOPED_TRACE("before the first run");
        DescribeByMapCommands();
        ExpectSyntaxCheckSendsNone("first");
    }
    SCOPED_TRACE("after a run ended");
    ExpectSyntaxCheckSendsNone("later");
}

// A run starts with no answer of the unit from an earlier session,
// however that session ended or whatever came between: a field read at
// once in the next run, the unit silent, fails naming the missing packet.
// Beside each the control: the unit answers in the next run, which reads it.
constexpr char kEarlierSessionsAnswer[] = "a run read the answer of an earlier session";
enum class Between { Nothing, SyntaxCheck, CheckReadingTheField };

struct RunStartCase {
    const char* name;
    const char* firstTail;  // after the first run read its answer
    bool abortFirst;        // the first run is aborted as the unit answers
    Between between;
    bool rerun;  // the next run reruns the first run's failed test
};

const RunStartCase kRunStartCases[] = {
    {"after a passed run", "", false, Between::Nothing, false},
    {"after a failed test", "FAIL \"broken\";\n", false, Between::Nothing, false},
    {"after a script error", "NO_SUCH_STATEMENT;\n", false, Between::Nothing, false},
    {"after a run aborted as the unit answers", nullptr, true, Between::Nothing, false},
    {"after a syntax check between", "", false, Between::SyntaxCheck, false},
    {"in a rerun of the failed test", "FAIL \"broken\";\n", false, Between::Nothing, true},
};

class RunStartAnswer : public EndedRunPacket {
protected:
    static constexpr int kGuardMs = 120000;  // sanitizer builds on a loaded machine run slowly

    std::string Marked(const std::string& script) const {
        return (GetParam().marker ? GetParam().marker->statement : "") + script;
    }
    // One session: `preparation` and `script` with `unit` behind the UART.
    int Session(const Unit& unit, const std::string& preparation, const std::string& script, int count, int rerun = 0) {
        EXPECT_TRUE(runs.Cross()) << kRunBeforeNeverEnded;
        answersLeft.store(unit.answersLeft);
        answering.store(unit.answers);
        const std::u16string prep = platform::ToUtf16(Write("prep.tdl", preparation));
        const std::u16string path = platform::ToUtf16(Write("test.tdl", script));
        const char16_t* scripts[] = {path.c_str()};
        const size_t before = recorder.Finished().size();
        EXPECT_EQ(1, velExecuteTests(handle, prep.c_str(), u"", u"", scripts, count, rerun, 0));
        const bool finished = recorder.WaitFinished(before + 1, kGuardMs);
        answering.store(false);
        if (!finished) {
            ADD_FAILURE() << "the session never ended";
            return -1;
        }
        return recorder.Finished().back().first;
    }
    // The first run reads the unit's answer (or is aborted once the unit answered).
    void FirstRun(const RunStartCase& c) {
        if (!c.abortFirst) {
            const size_t linesBefore = StatementLines().size();
            Session(kAnswering, "", Marked(Configure("AUTO", "AUTO") + "WAITRX [1] 5000;\n" + Test("65") + c.firstTail),
                    1);
            const std::vector<std::string> tests = FieldTestsSince(linesBefore);
            ASSERT_EQ(1u, tests.size());
            ASSERT_THAT(tests[0], ::testing::EndsWith("Value = 65, Success = 1")) << "the first run read no answer";
            return;
        }
        answering.store(true);
        AbortOnceItsPacketWentOut(Marked(Configure("AUTO", "AUTO") + "WAITMS 60000;\n"), kGuardMs);
        answering.store(false);
    }
    void ExpectPreparationReadsNoAnswer(int count);
    void InBetween(const RunStartCase& c) {
        if (c.between == Between::Nothing) return;
        // The preparation runs in a syntax check too: it carries the marker.
        Session(kSilent, Marked(""), "VAR #m = 0;\n", kSyntaxCheck);
    }
    // The next run reads the field at once; `unit` answers or not.
    void NextRun(const RunStartCase& c, bool unitAnswers) {
        const size_t noPacketBefore = LinesWith(kNoPacket).size();
        const size_t linesBefore = StatementLines().size();
        const std::string script =
            unitAnswers ? Configure("AUTO", "AUTO") + "WAITRX [1] 5000;\n" + Test("65") : Test("65");
        const int result = Session(unitAnswers ? kAnswering : kSilent, "", Marked(script), 1, c.rerun ? 1 : 0);
        const std::vector<std::string> tests = FieldTestsSince(linesBefore);
        if (unitAnswers) {
            EXPECT_EQ(0, result);
            ASSERT_FALSE(tests.empty()) << "the next run tested no field";
            EXPECT_THAT(tests.back(), ::testing::EndsWith("Value = 65, Success = 1"));
            return;
        }
        // A failed field test logs the missing packet, not its line.
        EXPECT_NE(0, result);
        EXPECT_TRUE(tests.empty()) << kEarlierSessionsAnswer << ": " << tests.back();
        EXPECT_EQ(noPacketBefore + 1, LinesWith(kNoPacket).size());
    }
};

// A preparation runs in a syntax check too: a field it reads at once, the
// unit silent, is no answer of the run before, as in a test run (control).
void RunStartAnswer::ExpectPreparationReadsNoAnswer(int count) {
    ASSERT_TRUE(PacketDefined());
    FirstRun(kRunStartCases[0]);
    if (HasFatalFailure()) return;
    const size_t noPacketBefore = LinesWith(kNoPacket).size();
    const size_t linesBefore = StatementLines().size();
    const int result = Session(kSilent, Marked(Test("65")), "VAR #m = 0;\n", count);
    const std::vector<std::string> tests = FieldTestsSince(linesBefore);
    EXPECT_NE(0, result);
    EXPECT_TRUE(tests.empty()) << kEarlierSessionsAnswer << ": " << tests.back();
    EXPECT_EQ(noPacketBefore + 1, LinesWith(kNoPacket).size());
}

TEST_P(RunStartAnswer, ATestRunsPreparationReadsNoAnswerOfARunBefore) { ExpectPreparationReadsNoAnswer(1); }

TEST_P(RunStartAnswer, ASyntaxChecksPreparationReadsNoAnswerOfARunBefore) {
    ExpectPreparationReadsNoAnswer(kSyntaxCheck);
}

// Syntax checks one after the other, after a run that read the unit's
// answer: neither's preparation reads it; a run after them, its unit
// answering, reads the answer (control).
TEST_P(RunStartAnswer, BackToBackSyntaxChecksReadNoAnswerOfTheRunBefore) {
    ASSERT_TRUE(PacketDefined());
    FirstRun(kRunStartCases[0]);
    if (HasFatalFailure()) return;
    for (int check = 1; check <= 2; ++check) {
        SCOPED_TRACE("syntax check " + std::to_string(check));
        const size_t noPacketBefore = LinesWith(kNoPacket).size();
        const size_t linesBefore = StatementLines().size();
        EXPECT_NE(0, Session(kSilent, Marked(Test("65")), "VAR #m = 0;\n", kSyntaxCheck));
        const std::vector<std::string> tests = FieldTestsSince(linesBefore);
        EXPECT_TRUE(tests.empty()) << kEarlierSessionsAnswer << ": " << tests.back();
        EXPECT_EQ(noPacketBefore + 1, LinesWith(kNoPacket).size());
    }
    NextRun(kRunStartCases[0], true);
}

// A test run's preparation that sends the field and waits for the unit's
// answer: its packet goes out and it reads the answer. (A syntax check sends
// no packet: ExpectSyntaxCheckSendsNone.)
TEST_P(RunStartAnswer, ATestRunsPreparationThatSendsTheFieldReadsItsAnswer) {
    ASSERT_TRUE(PacketDefined());
    const size_t mark = board.ReceivedCount();
    const size_t linesBefore = StatementLines().size();
    const int result =
        Session(kAnswering, Marked(Configure("AUTO", "AUTO") + "WAITRX [1] 5000;\n" + Test("65") + Quieted()),
                "VAR #m = 0;\n", 1);
    EXPECT_LT(0u, DataPackets(board.Received(mark, board.ReceivedCount()), GetParam().dataLetter))
        << "no serial-field packet went out for the preparation";
    const std::vector<std::string> tests = FieldTestsSince(linesBefore);
    EXPECT_EQ(0, result) << "the preparation failed";
    ASSERT_FALSE(tests.empty()) << "the preparation tested no field";
    EXPECT_THAT(tests.back(), ::testing::EndsWith("Value = 65, Success = 1"));
}

TEST_P(RunStartAnswer, ARunReadsNoAnswerOfAnEarlierSession) {
    ASSERT_TRUE(PacketDefined());
    for (const RunStartCase& c : kRunStartCases) {
        for (const bool unitAnswers : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (unitAnswers ? ", unit answers (control)" : ", unit silent"));
            FirstRun(c);
            if (HasFatalFailure()) return;
            InBetween(c);
            NextRun(c, unitAnswers);
            if (HasFatalFailure()) return;
        }
    }
}

// An engine closed while its run sends the packet, and a new one opened on
// the same board: the new engine's map-command run describes the packet
// again, and none goes out before its first run; that run sends it (control).
class ReopenedEnginePacket : public MapCommandPacket {
protected:
    void Reopen() {
        host.Attach(nullptr);
        velClose(handle);
        handle = velOpenEx(host.Window(), HostRecorder::OnFinished, HostRecorder::OnScriptStatus,
                           HostRecorder::OnLogLine, HostRecorder::OnStatus, HostRecorder::OnProgress, configuration);
        ASSERT_NE(nullptr, handle);
        host.Attach(handle);
    }
};

TEST_P(ReopenedEnginePacket, NoneGoesOutBeforeTheNewEnginesFirstRun) {
    ASSERT_TRUE(PacketDefined());
    ASSERT_TRUE(runs.Cross()) << kRunBeforeNeverEnded;
    const std::u16string path =
        platform::ToUtf16(Write("closed.tdl", (GetParam().marker ? GetParam().marker->statement : "") +
                                                  Configure("AUTO", "AUTO") + "WAITMS 60000;\n"));
    const char16_t* scripts[] = {path.c_str()};
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts, 1, 0, 0));
    ASSERT_TRUE(board.WaitForPacket(runs.RunStart(), Letter(GetParam().dataLetter), kRunEndMs))
        << "the run sent no serial-field packet";
    Reopen();
    if (HasFatalFailure()) return;
    const auto afterMapCommands = CyclesAfterMapCommands();
    ASSERT_TRUE(afterMapCommands) << "the board's poll stopped";
    EXPECT_EQ(0u, DataPackets(*afterMapCommands, GetParam().dataLetter)) << kOutsideARun;
    const size_t mark = board.ReceivedCount();
    const std::u16string first =
        platform::ToUtf16(Write("first.tdl", Configure("AUTO", "AUTO") + "WAITTX [1] 5000;\n"));
    const char16_t* firstScripts[] = {first.c_str()};
    const size_t before = recorder.Finished().size();
    ASSERT_EQ(1, velExecuteTests(handle, u"", u"", u"", firstScripts, 1, 0, 0));
    ASSERT_TRUE(recorder.WaitFinished(before + 1, kSessionGuardMs)) << "the first run never ended";
    EXPECT_EQ(0, recorder.Finished().back().first);
    EXPECT_LT(0u, DataPackets(board.Received(mark, board.ReceivedCount()), GetParam().dataLetter))
        << "the new engine's first run sent no serial-field packet";
}

INSTANTIATE_TEST_SUITE_P(SerialFieldModels, EndedRunPacket, ::testing::Values(kModels[1]), Name);
INSTANTIATE_TEST_SUITE_P(SerialFieldModels, MapCommandPacket, ::testing::ValuesIn(kModels), Name);
INSTANTIATE_TEST_SUITE_P(SerialFieldModels, RunStartAnswer, ::testing::ValuesIn(kModels), Name);
INSTANTIATE_TEST_SUITE_P(SerialFieldModels, ReopenedEnginePacket, ::testing::ValuesIn(kModels), Name);
INSTANTIATE_TEST_SUITE_P(SerialFieldModels, RunEndsAnyWay, ::testing::Values(kModels[1]), Name);

}  // namespace
}  // namespace calvex::test
