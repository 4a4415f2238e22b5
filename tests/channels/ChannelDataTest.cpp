// TRANSMIT_* and RECEIVE_* over the script's channels, against their peers
// on this machine: a loopback TCP echo server, a pseudo-terminal answered
// by the test, the stand-in VISA library.
#include <thread>

#include "Peers.h"
#include "ScriptFixture.h"
#include "SettingsFolder.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets its own settings folder and a loopback echo server, and runs scripts through
// ScriptFixture's Run and recorder.
class ChannelData : public ScriptFixture {
protected:
    // The echo server's port as text, to splice into CONFIG_TCP.
    std::string Port() const { return std::to_string(server.Port()); }
    // The lines of kind 0 (traces and LOG output) that start with `prefix`.
    std::vector<std::string> Traces(const std::string& prefix) {
        // rfind with start position 0 only tests whether the line begins with `prefix`, so a
        // prefix found later in a line does not count.
        std::vector<std::string> found;
        for (const std::string& line : recorder.Texts(0))
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    SettingsFolder settings;
    EchoServer server;
};

// With #v = 0, the text "V=12#v#" is sent as "V=120", and the server echoes it back. The template
// "V=#v#" then captures 120 into #v, and _IN_ and _OUT_ show the received and sent lines.
TEST_F(ChannelData, TcpSendsALineAndMatchesTheAnswer) {
    EXPECT_EQ(0, Run("VAR #v = 0;\nCONFIG_TCP [1] PORT = " + Port() +
                     ", EOL = CRLF;\n"
                     "TRANSMIT_TCP [1] \"V=12#v#\", LOG = ON;\n"
                     "RECEIVE_TCP [1] \"V=#v#\", TIMEOUT = 5000, LOG = ON;\n"
                     "LOG \"v=#v# in=#_IN_# out=#_OUT_#\";"));
    EXPECT_THAT(StatementLines(), Contains("(  3) TRANSMIT_TCP[1] \"V=120\"\tSuccess = 1"));
    EXPECT_THAT(StatementLines(), Contains("(  4) RECEIVE_TCP[1] \"V=120\"\tSuccess = 1"));
    EXPECT_THAT(Traces("TCP"), ElementsAre("TCP TX => V=120", "TCP RX <= V=120"));
    EXPECT_THAT(Traces("v="), ElementsAre("v=120 in=V=120 out=V=120"));
}

// An instrument's overload reading does not fit a variable: the capture
// fails the run, naming what came, and leaves the variable as it was, so
// the script is not steered by a number cut to 32 bits.
TEST_F(ChannelData, TcpOverloadReadingFailsItsCaptureInsteadOfSteeringTheScript) {
    // +9.9E+37 cannot be stored, so #mv keeps 99999 and the run returns 1. "below 5 V" never logs,
    // while the second IF still sees 99999 >= 5000 and logs.
    EXPECT_EQ(1, Run("VAR #mv = 99999;\nCONFIG_TCP [1] PORT = " + Port() +
                     ", EOL = CRLF;\n"
                     "TRANSMIT_TCP [1] \"+9.90000000E+37\";\n"
                     "RECEIVE_TCP [1] \"#mv:f#\", TIMEOUT = 5000;\n"
                     "IF (#mv < 5000)\n  LOG \"below 5 V\";\nENDIF;\n"
                     "IF (#mv >= 5000)\n  LOG \"5 V or more\";\nENDIF;"));
    EXPECT_THAT(StatementLines(), Contains("(  4) RECEIVE_TCP[1] \"+9.90000000E+37\"\tSuccess = 0"));
    EXPECT_THAT(recorder.Texts(),
                Contains("The received number '+9.90000000E+37' does not fit into the variable '#mv'"));
    EXPECT_THAT(Traces("below"), IsEmpty());
    EXPECT_THAT(Traces("5 V"), ElementsAre("5 V or more"));
}

// The muted server never answers, so the 50 ms read times out. ELSE CONTINUE lets the LOG run with
// _ERROR_ = 1, and the statement line shows empty received text.
TEST_F(ChannelData, TcpSilenceIsASoftTimeout) {
    server.Mute();
    EXPECT_EQ(1, Run("CONFIG_TCP [1] PORT = " + Port() +
                     ", EOL = CR;\n"
                     "TRANSMIT_TCP [1] \"?\";\n"
                     "RECEIVE_TCP [1] \"OK\", TIMEOUT = 50 ELSE CONTINUE;\n"
                     "LOG \"error=#_ERROR_#\";"));
    EXPECT_THAT(StatementLines(), Contains("(  3) RECEIVE_TCP[1] \"\"\tSuccess = 0"));
    EXPECT_THAT(recorder.Texts(), Contains("A timeout occured while waiting for received data"));
    EXPECT_THAT(Traces("error="), ElementsAre("error=1"));
}

struct UnconfiguredCase {
    const char* kind;
    const char* message;
};

class UnconfiguredChannel : public ChannelData, public ::testing::WithParamInterface<UnconfiguredCase> {};

// Channel 17 is never configured. TRANSMIT stops the run without a statement line, and RECEIVE
// stops it too despite ELSE CONTINUE; its line shows only the template, with no Success part.
TEST_P(UnconfiguredChannel, TransmitHasNoLineAndReceiveShowsItsTemplate) {
    const std::string kind = GetParam().kind;
    EXPECT_EQ(1, Run("TRANSMIT_" + kind + " [17] \"x\";\nLOG \"never\";"));
    EXPECT_THAT(StatementLines(), IsEmpty());
    EXPECT_THAT(recorder.Texts(), Contains(GetParam().message));
    EXPECT_THAT(Traces("never"), IsEmpty());

    EXPECT_EQ(1, Run("RECEIVE_" + kind + " [17] \"OK\", TIMEOUT = 10 ELSE CONTINUE;\nLOG \"never\";"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) RECEIVE_" + kind + "[17] \"OK\""));
    EXPECT_THAT(LinesWith("TRANSMIT_"), IsEmpty());
    EXPECT_THAT(Traces("never"), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnconfiguredChannel,
    ::testing::Values(
        UnconfiguredCase{"TCP", "The specified TCP channel is not configured.\nUse the CONFIG_TCP command to do so"},
        UnconfiguredCase{"COM", "The specified COM port is not configured.\nUse the CONFIG_COM command to do so"},
        UnconfiguredCase{"VISA",
                         "The specified VISA instrument is not configured.\nUse the CONFIG_VISA command to do so"}),
    [](const auto& info) { return std::string(info.param.kind); });

// COM4 is mapped to a pseudo-terminal in the machine settings. The :f capture stores 2.5 as 2500,
// and the 0xB0 byte appears in lines and traces as \xB0.
TEST_F(ChannelData, ComExchangesLinesWithADeviceOnAPseudoTerminal) {
    Pty pty;
    settings.WriteMachine("[Ports]\nCOM4=" + pty.DevicePath() + "\n");
    // The device answers the first line it is sent.
    std::string request;
    std::thread device([&] {
        // Reads the six bytes "READ\r\n" (the text plus the CRLF line end) for up to 10 s before
        // answering.
        request = pty.Read(6, 10000);
        pty.Write("T=2.5\xB0\r\n");
    });
    EXPECT_EQ(0, Run("VAR #t = 0;\nCONFIG_COM [4] BAUDRATE = 115200, EOL = CRLF;\n"
                     "TRANSMIT_COM [4] \"READ\", LOG = ON;\n"
                     "RECEIVE_COM [4] \"T=#t:f#\\xB0\", TIMEOUT = 10000, LOG = ON;\n"
                     "LOG \"t=#t#\";"));
    // Joined before `request` is checked, so the thread's write to it has finished.
    device.join();
    EXPECT_EQ("READ\r\n", request);
    EXPECT_THAT(StatementLines(), Contains("(  3) TRANSMIT_COM[4] \"READ\"\tSuccess = 1"));
    EXPECT_THAT(StatementLines(), Contains("(  4) RECEIVE_COM[4] \"T=2.5\\xB0\"\tSuccess = 1"));
    EXPECT_THAT(Traces("COM"), ElementsAre("COM TX => READ", "COM RX <= T=2.5\\xB0"));
    EXPECT_THAT(Traces("t="), ElementsAre("t=2500"));
}

// With EOL = NONE, a RECEIVE has no line end to stop at, so it is refused when no SIZE is given.
TEST_F(ChannelData, ComWithoutLineEndNeedsASize) {
    Pty pty;
    settings.WriteMachine("[Ports]\nCOM4=" + pty.DevicePath() + "\n");
    EXPECT_EQ(1, Run("CONFIG_COM [4] BAUDRATE = 9600, EOL = NONE;\n"
                     "RECEIVE_COM [4] \"OK\", TIMEOUT = 10;"));
    EXPECT_THAT(StatementLines(), Contains("(  2) RECEIVE_COM[4] \"OK\""));
    EXPECT_THAT(recorder.Texts(),
                Contains("SIZE parameter must be specified and > 0 when configured with no EOL characters"));
}

// A TCP channel without end-of-line bytes reads blocks of SIZE bytes, which
// the statement's buffer (1023 bytes) must hold; the echo server sends back
// the block the script sent. A size the buffer cannot hold is refused
// before anything is read.
struct BlockCase {
    const char* name;
    const char* size;
    const char* refusal;  // "" for the control, which reads the echo
};

class TcpBlock : public ChannelData, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(TcpBlock, IsReadWhenTheBufferHoldsItOrRefused) {
    const BlockCase& c = GetParam();
    // An empty `refusal` marks the control case, which expects the echo to be read and matched.
    const bool refused = *c.refusal != 0;
    EXPECT_EQ(refused ? 1 : 0, Run("CONFIG_TCP [1] PORT = " + Port() +
                                   ", EOL = NONE;\nTRANSMIT_TCP [1] \"ABCD\";\nRECEIVE_TCP [1] \"ABCD\", SIZE = " +
                                   c.size + ", TIMEOUT = 5000;"));
    if (refused) {
        EXPECT_THAT(StatementLines(), Contains("(  3) RECEIVE_TCP[1] \"ABCD\""));
        EXPECT_THAT(recorder.Texts(), Contains(c.refusal));
        return;
    }
    EXPECT_THAT(StatementLines(), Contains("(  3) RECEIVE_TCP[1] \"ABCD\"\tSuccess = 1"));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TcpBlock,
    ::testing::Values(BlockCase{"FourBytes", "4", ""}, BlockCase{"LargerThanTheBuffer", "1024", "Invalid value"},
                      BlockCase{"Negative", "-1",
                                "SIZE parameter must be specified and > 0 when configured with no EOL characters"}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

TEST_F(ChannelData, VisaAsksAndReadsTheAnswer) {
    settings.WriteMachine(std::string("[Settings]\nVisaLibrary=") + FAKE_VISA_LIBRARY + "\n");
    EXPECT_EQ(0, Run("VAR #m = 0;\nCONFIG_VISA [1] INSTRUMENT = \"FAKE::1::INSTR\";\n"
                     "TRANSMIT_VISA [1] \"MEAS?\\n\", LOG = ON;\n"
                     "RECEIVE_VISA [1] \"#m:f#*\", TIMEOUT = 2000;\n"
                     "LOG \"m=#m#\";"));
    EXPECT_THAT(StatementLines(), Contains("(  3) TRANSMIT_VISA[1] \"MEAS?\\x0A\"\tSuccess = 1"));
    EXPECT_THAT(Traces("VISA TX"), ElementsAre("VISA TX => MEAS?\\x0A"));
    EXPECT_THAT(Traces("m="), ElementsAre("m=1250"));
}

// TIMEOUT = 0 asks a silent instrument not to wait: the read times out at
// once and ELSE CONTINUE goes on.
TEST_F(ChannelData, VisaTimeoutZeroDoesNotWait) {
    // The run returns 1 even though ELSE CONTINUE lets the LOG report _ERROR_ = 1.
    settings.WriteMachine(std::string("[Settings]\nVisaLibrary=") + FAKE_VISA_LIBRARY + "\n");
    EXPECT_EQ(1, Run("CONFIG_VISA [1] INSTRUMENT = \"FAKE::1::INSTR\";\n"
                     "RECEIVE_VISA [1] \"OK\", TIMEOUT = 0 ELSE CONTINUE;\n"
                     "LOG \"error=#_ERROR_#\";"));
    EXPECT_THAT(StatementLines(), Contains("(  2) RECEIVE_VISA[1] \"\"\tSuccess = 0)"));
    EXPECT_THAT(Traces("error="), ElementsAre("error=1"));
}

}  // namespace
}  // namespace calvex::test
