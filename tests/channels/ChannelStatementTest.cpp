#include "Peers.h"
#include "ScriptFixture.h"
#include "SettingsFolder.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// This fixture owns the settings folder and echo server for each test.
class ChannelScript : public ScriptFixture {
protected:
    // Runs `script`; checks the result, the statement lines and, unless
    // empty, one explanation line.
    void ExpectRun(const std::string& script, int result, const std::vector<std::string>& lines,
                   const std::string& explanation = "") {
        EXPECT_EQ(result, Run(script)) << script;
        // The lines must match whole and in order, so an extra or missing statement line fails the
        // check.
        EXPECT_THAT(StatementLines(), ElementsAreArray(lines)) << script;
        if (!explanation.empty()) {
            EXPECT_THAT(recorder.Texts(), Contains(explanation)) << script;
        }
    }
    std::string Port() const { return std::to_string(server.Port()); }

    SettingsFolder settings;
    EchoServer server;
};

// With AUTOCLOSE = OFF, the connection stays open until the explicit CLOSE. The server then logs
// open and closed for connection 1 only.
TEST_F(ChannelScript, TcpOpensAndCloses) {
    ExpectRun("CONFIG_TCP [2] HOST = \"127.0.0.1\", PORT = " + Port() +
                  ", EOL = CRLF, AUTOCLOSE = OFF;\n"
                  "CONFIG_TCP [2] CLOSE;",
              0,
              {"(  1) CONFIG_TCP [2] Host = \"127.0.0.1\", Port = " + Port() + ", Eol = 51\tSuccess = 1",
               "(  2) CLOSE_TCP [2]\tSuccess = 1"});
    ASSERT_TRUE(server.WaitEvents(2, 2000));
    EXPECT_THAT(server.Events(), ElementsAre("open 1", "closed 1"));
}

// Reconfiguring channel 1 closes the first connection before the second opens, which gives the
// event order open 1, closed 1, open 2. The second connection closes when the script ends.
TEST_F(ChannelScript, ASecondTcpOnTheSameNumberClosesTheFirstBeforeItConnects) {
    ExpectRun("CONFIG_TCP [1] HOST = \"127.0.0.1\", PORT = " + Port() +
                  ", EOL = CR;\n"
                  "CONFIG_TCP [1] HOST = \"localhost\", PORT = " +
                  Port() + ", EOL = LF;",
              0,
              {"(  1) CONFIG_TCP [1] Host = \"127.0.0.1\", Port = " + Port() + ", Eol = 17\tSuccess = 1",
               "(  2) CONFIG_TCP [1] Host = \"localhost\", Port = " + Port() + ", Eol = 34\tSuccess = 1"});
    // The second connection is closed after the script (AUTOCLOSE defaults to ON).
    ASSERT_TRUE(server.WaitEvents(4, 2000));
    EXPECT_THAT(server.Events(), ElementsAre("open 1", "closed 1", "open 2", "closed 2"));
}

TEST_F(ChannelScript, TcpWithoutHostIsTheLocalMachine) {
    ExpectRun("CONFIG_TCP [1] PORT = " + Port() + ", EOL = NONE;", 0,
              {"(  1) CONFIG_TCP [1] Host = \"127.0.0.1\", Port = " + Port() + ", Eol = 0\tSuccess = 1"});
}

// The port comes from a server destroyed at the end of the inner block, so the connect fails. The
// run then stops before the LOG.
TEST_F(ChannelScript, TcpFailuresStopTheScriptWithTheirMessages) {
    int closed = 0;
    {
        EchoServer gone;
        closed = gone.Port();
    }
    const std::string port = std::to_string(closed);
    ExpectRun("CONFIG_TCP [1] PORT = " + port + ", EOL = CR;\nLOG \"never\";", 1,
              {"(  1) CONFIG_TCP [1] Host = \"127.0.0.1\", Port = " + port + ", Eol = 17\tSuccess = 0"},
              "Cannot connect to the specified TCP port");
    EXPECT_THAT(LinesWith("never"), IsEmpty());
}

// With an empty host, the message shows nothing before ":80".
TEST_F(ChannelScript, AnUnknownHostNamesHostAndPort) {
    ExpectRun("CONFIG_TCP [1] HOST = \"\", PORT = 80, EOL = CR;", 1,
              {"(  1) CONFIG_TCP [1] Host = \"\", Port = 80, Eol = 17\tSuccess = 0"},
              "Cannot open the specified TCP port :80");
}

// Each kind's CLOSE on channel 3, never configured, fails with Success = 0. The explanation is
// checked once after all three runs.
TEST_F(ChannelScript, ClosingANumberNeverConfiguredIsABadChannel) {
    for (const char* kind : {"TCP", "COM", "VISA"}) {
        const std::string keyword = std::string("CONFIG_") + kind;
        EXPECT_EQ(1, Run(keyword + " [3] CLOSE;"));
        EXPECT_THAT(StatementLines(), Contains(std::string("(  1) CLOSE_") + kind + " [3]\tSuccess = 0"));
    }
    EXPECT_THAT(recorder.Texts(), Contains("Invalid channel or input/output port"));
}

// The line reports parity (EVEN as 2, none as 0) but neither data bits nor stop bits. CLOSE frees
// COM7 so the same number can be opened again at a new rate.
TEST_F(ChannelScript, ComOverAPseudoTerminal) {
    Pty pty;
    settings.WriteMachine("[Ports]\nCOM7=" + pty.DevicePath() + "\n");
    ExpectRun(
        "CONFIG_COM [7] BAUDRATE = 9600, DATABITS = 7, PARITY = EVEN, STOPBITS = 2, EOL = CRLF;\n"
        "CONFIG_COM [7] CLOSE;\nCONFIG_COM [7] BAUDRATE = 115200, EOL = LF;",
        0,
        {"(  1) CONFIG_COM [7] Channel = COM7, BaudRate = 9600, Parity = 2, Eol = 51\tSuccess = 1",
         "(  2) CLOSE_COM [7]\tSuccess = 1",
         "(  3) CONFIG_COM [7] Channel = COM7, BaudRate = 115200, Parity = 0, Eol = 34\tSuccess = 1"});
}

// COM0 has no mapping, yet an open is still tried and fails.
TEST_F(ChannelScript, ComZeroIsTriedAndRefused) {
    ExpectRun("CONFIG_COM [0] BAUDRATE = 9600, EOL = CR;", 1,
              {"(  1) CONFIG_COM [0] Channel = COM0, BaudRate = 9600, Parity = 0, Eol = 17\tSuccess = 0"},
              "Cannot open COM0");
}

TEST_F(ChannelScript, VisaThroughTheLibraryTheSettingsName) {
    settings.WriteMachine(std::string("[Settings]\nVisaLibrary=") + FAKE_VISA_LIBRARY + "\n");
    ExpectRun(
        "CONFIG_VISA [1] INSTRUMENT = \"FAKE::1::INSTR\", AUTOCLOSE = ON;\nCONFIG_VISA [1] CLOSE;\n"
        "CONFIG_VISA [2] INSTRUMENT = \"GPIB0::1::INSTR\";",
        1,
        {"(  1) CONFIG_VISA [1] Instrument = FAKE::1::INSTR\tSuccess = 1", "(  2) CLOSE_VISA [1]\tSuccess = 1",
         "(  3) CONFIG_VISA [2] Instrument = GPIB0::1::INSTR\tSuccess = 0"},
        "Cannot open 'GPIB0::1::INSTR'");
}

TEST_F(ChannelScript, VisaWithoutALibraryGivesItsMessage) {
    settings.WriteMachine("[Settings]\nVisaLibrary=libordwin-no-such-visa.so\n");
    ExpectRun("CONFIG_VISA [1] INSTRUMENT = \"FAKE::1::INSTR\";", 1,
              {"(  1) CONFIG_VISA [1] Instrument = FAKE::1::INSTR\tSuccess = 0"},
              "There is a problem with loading the VISA libraries.\nPlease check whether a VISA Runtime package is "
              "installed.");
}

// A second CONFIG on controller 1 is refused even with another controller name. LOG = #log shows
// the variable's text, and LOG = ON shows as 1.
TEST_F(ChannelScript, ABoundaryScanControllerIsConfiguredOnce) {
    ExpectRun(
        "VAR #log = \"scan.log\";\nCONFIG_BOUNDARY_SCAN [1] CONTROLLER = \"GOEPEL_UCM1149\", LOG = #log;\n"
        "CONFIG_BOUNDARY_SCAN [1] CONTROLLER = \"GOEPEL_PICOTAB\", LOG = ON;",
        1,
        {"(  1)  VAR log = \"scan.log\"",
         "(  2) CONFIG_BOUNDARYSCAN [1] Controller = GOEPEL_UCM1149, Log = scan.log;\tSuccess = 1",
         "(  3) CONFIG_BOUNDARYSCAN [1] Controller = GOEPEL_PICOTAB, Log = 1;\tSuccess = 0"},
        "Boundary Scan Controller [1] is already configured");
}

// The controller name is matched by exact case. StatementLines still holds the first run's line,
// so the second list starts with it, and the second CLOSE of an already closed controller fails.
TEST_F(ChannelScript, ABoundaryScanControllerOfAnotherNameIsRefused) {
    ExpectRun("CONFIG_BOUNDARY_SCAN [2] CONTROLLER = \"Goepel_UCM1149\", LOG = OFF;", 1,
              {"(  1) CONFIG_BOUNDARYSCAN [2] Controller = Goepel_UCM1149, Log = 0;\tSuccess = 0"},
              "Boundary Scan Controller 'Goepel_UCM1149' is not supported");
    ExpectRun(
        "CONFIG_BOUNDARY_SCAN [2] CONTROLLER = \"GOEPEL_UCM3070\", LOG = OFF;\nCONFIG_BOUNDARY_SCAN [2] CLOSE;\n"
        "CONFIG_BOUNDARY_SCAN [2] CLOSE;",
        1,
        {"(  1) CONFIG_BOUNDARYSCAN [2] Controller = Goepel_UCM1149, Log = 0;\tSuccess = 0",
         "(  1) CONFIG_BOUNDARYSCAN [2] Controller = GOEPEL_UCM3070, Log = 0;\tSuccess = 1",
         "(  2) CLOSE_BOUNDARYSCAN [2]\tSuccess = 1", "(  3) CLOSE_BOUNDARYSCAN [2]\tSuccess = 0"});
}

}  // namespace
}  // namespace calvex::test
