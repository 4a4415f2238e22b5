/*
 * Runs variable, map, log and packet-wait statements through the script fixture and compares the
 * recorded statement lines, kind-4 explanations and other recorded texts with what each case
 * lists. A parameter table covers MAP and VAR forms, array initialisers and their limits,
 * redeclaration and assignment. Single tests cover log routing by RECORD and a single evaluation
 * of a failing default. They also cover the map-command mode, whose end is signalled by a debug
 * notice, and WAITTX/WAITRX driven by a thread that fires the hardware's packet events.
 */
#include <atomic>
#include <thread>

#include "ScriptFixture.h"
#include "host/TesterHardware.h"
#include "platform/Event.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// One table row holds a script, its expected session result, its exact statement lines in order,
// and an explanation expected among the kind-4 lines unless it is empty.
struct StatementCase {
    const char* script;
    int result;
    std::vector<std::string> lines;
    const char* explanation;  // a line of level 4, or ""
};

class VariableTable : public ScriptFixture, public ::testing::WithParamInterface<StatementCase> {};

TEST_P(VariableTable, RunsAsListed) {
    EXPECT_EQ(GetParam().result, Run(GetParam().script)) << GetParam().script;
    EXPECT_THAT(StatementLines(), ElementsAreArray(GetParam().lines)) << GetParam().script;
    // An empty explanation skips the check; otherwise Contains needs a kind-4 line equal to it in
    // full.
    if (*GetParam().explanation) {
        EXPECT_THAT(recorder.Texts(4), Contains(GetParam().explanation));
    }
}

// Rows that fail at parse leave no statement lines, as with BIT 0 or a STEP of 0 or -2. A
// duplicate MAP shows its line with Success = 0 and stops before the LOG. A repeated GLOBAL VAR is
// accepted and the run succeeds, unlike a repeated plain VAR. A BIT given without GROUP shows as
// GROUP 0.
INSTANTIATE_TEST_SUITE_P(
    Language, VariableTable,
    ::testing::Values(
        StatementCase{"MAP $In ON DIGITAL IN BIT 3;\nMAP $Bus ON DIGITAL OUT GROUP 2, BIT 1 .. 4;\n"
                      "MAP $A ON ANALOG IN 5;\nMAP $B ON ANALOG OUT 6;",
                      0,
                      {"(  1) MAP In ON DIGITAL IN GROUP 0 BIT 3\tSuccess = 1",
                       "(  2) MAP Bus ON DIGITAL OUT GROUP 2 BIT 1 .. 4\tSuccess = 1",
                       "(  3) MAP A ON ANALOG IN 5\tSuccess = 1", "(  4) MAP B ON ANALOG OUT 6\tSuccess = 1"},
                      ""},
        StatementCase{"MAP $X ON DIGITAL IN BIT 0;", 1, {}, "Bit numbering starts at 1"},
        StatementCase{
            "MAP $X ON DIGITAL IN BIT 5 .. 3;", 1, {}, "Range shall start with lowest bit (specified: 5 .. 3)"},
        StatementCase{"MAP $X ON ANALOG IN 1;\nMAP $X ON ANALOG OUT 2;\nLOG \"never\";",
                      1,
                      {"(  1) MAP X ON ANALOG IN 1\tSuccess = 1", "(  2) MAP X ON ANALOG OUT 2\tSuccess = 0"},
                      "The name 'X' is already defined"},
        StatementCase{"VAR #a;\nVAR GLOBAL #g = \"t\";\nVAR #r[];\nVAR #n = -3;",
                      0,
                      {"(  1)  VAR a ", "(  2) GLOBAL VAR g = \"t\"", "(  3)  VAR r[]", "(  4)  VAR n = -3"},
                      ""},
        StatementCase{"VAR #a[] = { 1, 2, 3 };\nLOG \"#a[0]#,#a[1]#,#a[2]#\";",
                      0,
                      {"(  1)  VAR a[]", "(  2) LOG \"#a[0]#,#a[1]#,#a[2]#\" INDENT = 0\t"},
                      ""},
        StatementCase{"VAR #a[] = { 1 .. 5 STEP 0 };\nLOG \"never\";", 1, {}, "The STEP of a range must be 1 or more"},
        StatementCase{"VAR #a[] = { 1 .. 5 STEP -2 };", 1, {}, "The STEP of a range must be 1 or more"},
        StatementCase{
            "VAR #a[] = { 1 .. 2000000000 };\nLOG \"never\";", 1, {}, "An array holds at most 1000000 entries"},
        StatementCase{"VAR #a = 1;\nVAR #a = 2;",
                      1,
                      {"(  1)  VAR a = 1"},
                      "The variable name '#a' is already used. Choose another name"},
        StatementCase{"VAR GLOBAL #g = 1;\n#g = 5;\nVAR GLOBAL #g = 1;\nLOG \"#g#\";",
                      0,
                      {"(  1) GLOBAL VAR g = 1", "(  2) ASSIGN g = 5", "(  3) GLOBAL VAR g = 1",
                       "(  4) LOG \"#g#\" INDENT = 0\t"},
                      ""},
        StatementCase{"VAR #a = 1;\n#a = \"text\";\nVAR #r[];\n#r[3] = 7;\n#r[4] = \"x\";",
                      0,
                      {"(  1)  VAR a = 1", "(  2) ASSIGN a = \"text\"", "(  3)  VAR r[]", "(  4) ASSIGN r[3] = 7",
                       "(  5) ASSIGN r[4] = \"x\""},
                      ""},
        StatementCase{"LOG \"plain\", INDENT = 2, RECORD = ON;", 0, {"(  1) LOG \"plain\" INDENT = 2\t"}, ""}));

class VariableStatements : public ScriptFixture {};

TEST_F(VariableStatements, LogLevelsFollowRecord) {
    // RECORD = ON must send the text to the kind-5 lines and RECORD = OFF to the kind-0 lines.
    Run("LOG \"rec\", RECORD = ON;\nLOG \"plain\", RECORD = OFF;\n");
    EXPECT_THAT(recorder.Texts(5), Contains("rec"));
    EXPECT_THAT(recorder.Texts(0), Contains("plain"));
}

TEST_F(VariableStatements, TheDefaultIsEvaluatedOnceForValueAndLine) {
    // 1 / 0 fails, and the division message must appear once across all kinds, so building the
    // statement line does not evaluate the default again.
    Run("VAR #z = 1 / 0;\n");
    EXPECT_EQ(1u, LinesWith("Division by zero").size());
}

// The end-of-script notice is the one sign that a map-command run is
// through: such runs call no other host callback.
platform::Event mapScriptEnded{true, false};
// Sets the event only for state 3; every other notice is ignored.
void OnDebugNotice(const char16_t*, int, int state) {
    if (state == 3) mapScriptEnded.Set();
}

TEST_F(VariableStatements, MapCommandModeRunsOnlyMaps) {
    const std::u16string path = platform::ToUtf16(Write("maps.tdl", "MAP $M ON ANALOG IN 1;\nWAITMS 60000;\n"));
    // The event is a global shared by uses, so it is reset before each one.
    mapScriptEnded.Reset();
    velSetDebugFn(handle, OnDebugNotice);
    ASSERT_EQ(1, velExecuteMapCommands(handle, path.c_str(), u""));
    // WAITMS 60000 would outlast the 5-second wait, so the notice arriving in time shows the
    // non-map statement was not executed.
    ASSERT_TRUE(mapScriptEnded.Wait(5000));
    // The map still lands in the table, while no statement lines are logged.
    EXPECT_NE(nullptr, MapTable().Find(u"M"));
    EXPECT_TRUE(StatementLines().empty());
}

class PacketWaits : public ScriptFixture {
protected:
    // Fires the board's packet events every few milliseconds until stopped.
    void StartEvents(bool sent) {
        // Each pass reaches the hardware through Engine() again and fires one event, then sleeps 5
        // ms, until stop_ is set.
        firing_ = std::thread([this, sent] {
            while (!stop_.load()) {
                TTesterHardware& hardware = *Engine().Hardware();
                if (sent)
                    hardware.OnPacketSent();
                else
                    hardware.OnPacketReceived();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    // The thread must be stopped and joined before the base TearDown closes the engine that the
    // thread reaches through Engine().
    void TearDown() override {
        stop_.store(true);
        if (firing_.joinable()) firing_.join();
        ScriptFixture::TearDown();
    }
    std::atomic<bool> stop_{false};
    std::thread firing_;
};

TEST_F(PacketWaits, WaitTxCountsEachSentPacket) {
    StartEvents(true);
    // With an event every 5 ms, three sent packets come well within 2000 ms; each shows a Sent
    // Packet line before the success line.
    EXPECT_EQ(0, Run("WAITTX [1] 2000, PACKETS = 3;\n"));
    EXPECT_THAT(StatementLines(), ElementsAreArray({"(  1) WAITTX[1] Sent Packet", "(  1) WAITTX[1] Sent Packet",
                                                   "(  1) WAITTX[1] Sent Packet", "(  1) WAITTX[1] 2000 ms\tSuccess = 1"}));
}

TEST_F(PacketWaits, WaitRxReceivesAndTimesOut) {
    StartEvents(false);
    EXPECT_EQ(0, Run("WAITRX [1] 2000;\n"));
    EXPECT_THAT(StatementLines(), ElementsAreArray({"(  1) WAITRX[1] Received Packet", "(  1) WAITRX[1] 2000"}));
}

TEST_F(PacketWaits, TimeOutReportsWithTheScriptReaction) {
    // Only board 1 has packet events: any other fails at once.
    EXPECT_EQ(1, Run("WAITTX [2] 30;\nLOG \"goes on\";\n"));
    EXPECT_THAT(StatementLines(), Contains("(  1) WAITTX[2] 30 ms\tSuccess = 0"));
    EXPECT_THAT(recorder.Texts(1), Contains("WaitTx command has timed out"));
    // The default reaction lets the script go on past the time-out, yet the run still reports 1.
    EXPECT_THAT(LinesWith("goes on"), ::testing::Not(::testing::IsEmpty()));
    // ELSE ABORT with a text stops the script there; the text shows among the kind-1 lines and the
    // following LOG never runs.
    EXPECT_EQ(1, Run("WAITRX [2] 30 ELSE ABORT, \"no answer\";\nLOG \"never\";\n"));
    EXPECT_THAT(recorder.Texts(1), Contains("no answer"));
    EXPECT_TRUE(LinesWith("never").empty());
}

TEST_F(PacketWaits, IgnoreCountsNothing) {
    // ELSE IGNORE still reports the time-out among the kind-1 lines, but the run ends with 0.
    EXPECT_EQ(0, Run("WAITTX [2] 10 ELSE IGNORE;\n"));
    EXPECT_THAT(recorder.Texts(1), Contains("WaitTx command has timed out"));
}

}  // namespace
}  // namespace calvex::test
