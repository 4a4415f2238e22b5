// TRANSMIT_*, RECEIVE_* and I2C_* on the board's lines, run from scripts
// against the recording driver: the bytes that reach the board, the lines
// the statements log and what the scripts see afterwards.
#include "CommandFixture.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

using Bytes = std::vector<uint8_t>;

// Copies each character of the text as one byte, so any escapes must already be resolved by the
// C++ literal.
Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A driver call of a write: the head arguments, then the bytes.
DriverCall Sent(const std::string& operation, std::vector<int32_t> head, const Bytes& bytes) {
    // head is taken by value, so appending the bytes leaves the caller's list untouched.
    for (const uint8_t byte : bytes) head.push_back(byte);
    return {operation, head, false};
}

class BoardData : public CommandFixture {
protected:
    // The lines a LOG statement wrote (kind 0) that start with `prefix`.
    std::vector<std::string> Traces(const std::string& prefix) {
        std::vector<std::string> found;
        // rfind at position 0 can only match at the start, so this is a prefix test over the
        // kind-0 lines.
        for (const std::string& line : recorder.Texts(0))
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
};

// ---- Transmit ----

struct RenderCase {
    // name labels the generated test. sent is what UartWrite must receive, and rendering is the
    // printable form expected in the statement line, in #_OUT_# and, with LOG, in the trace.
    const char* name;
    const char* message;  // script text of the message
    const char* log;      // the LOG option, or ""
    Bytes sent;
    std::string rendering;
};

// Prints the row name instead of its bytes in failure output.
void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

class TransmitRendering : public BoardData, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(TransmitRendering, SendsTheBytesAndShowsThemPrintable) {
    const RenderCase& c = GetParam();
    // The message lands in statement 2 after VAR #v = 5, so #v# inside it resolves to 5, and the
    // LOG after it shows #_OUT_#.
    const std::string script =
        std::string("VAR #v = 5;\nTRANSMIT_SERIAL [2] \"") + c.message + "\"" + c.log + ";\nLOG \"out=#_OUT_#\";";
    EXPECT_EQ(0, Run(script));
    // A serial write is preceded by a flush of the same channel. The write's head is the channel
    // and 1000, followed by the bytes.
    EXPECT_THAT(driver->Calls(),
                ElementsAre(DriverCall{"UartFlush", {2}, false}, Sent("UartWrite", {2, 1000}, c.sent)));
    EXPECT_THAT(StatementLines(), Contains("(  2) TRANSMIT_SERIAL[2] \"" + c.rendering + "\"\tSuccess = 1"));
    EXPECT_THAT(Traces("out="), ElementsAre("out=" + c.rendering));
    // Only a row with a LOG option may produce a SERIAL TX trace.
    if (*c.log) {
        EXPECT_THAT(Traces("SERIAL TX"), ElementsAre("SERIAL TX => " + c.rendering));
    } else {
        EXPECT_THAT(Traces("SERIAL TX"), IsEmpty());
    }
}

// Printable bytes pass unchanged. A control or high byte is shown as \x with two upper-case hex
// digits. LOG = 2 turns every byte into hex, as \x41\x7A for Az. A sent '#' is not read as a
// variable.
INSTANTIATE_TEST_SUITE_P(
    Bytes, TransmitRendering,
    ::testing::Values(
        RenderCase{"Printable", "Az~ 1", "", BytesOf("Az~ 1"), "Az~ 1"},
        RenderCase{"ControlAndHighBytes", "\\x00A\\x80\\r", ", LOG = ON", {0x00, 'A', 0x80, 0x0D}, "\\x00A\\x80\\x0D"},
        RenderCase{"AllHexWithLogTwo", "Az", ", LOG = 2", BytesOf("Az"), "\\x41\\x7A"},
        RenderCase{"VariablesResolvedInTheMessage", "v=#v#", ", LOG = ON", BytesOf("v=5"), "v=5"},
        // A sent '#' reaches the log as it stands: no variable
        // leaks into it and the script goes on.
        RenderCase{"HashSentStaysInTheTrace", "\\x23v\\x23", ", LOG = ON", BytesOf("#v#"), "#v#"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardData, SerialWithoutAMessageWritesNothingAndLeavesOut) {
    // TRANSMIT_SERIAL [3] has no message. It still calls UartWrite with no bytes and logs its line
    // without a Success, and #_OUT_# keeps the earlier "x".
    EXPECT_EQ(0, Run("TRANSMIT_SERIAL [1] \"x\";\nTRANSMIT_SERIAL [3];\nLOG \"out=#_OUT_#\";"));
    EXPECT_THAT(driver->Calls("UartWrite"),
                ElementsAre(Sent("UartWrite", {1, 1000}, BytesOf("x")), Sent("UartWrite", {3, 1000}, {})));
    EXPECT_THAT(StatementLines(), Contains("(  2) TRANSMIT_SERIAL[3]"));
    EXPECT_THAT(Traces("out="), ElementsAre("out=x"));
}

TEST_F(BoardData, Rs485WritesWithoutFlushAndAFailureStopsTheScript) {
    // The RS485 write is the only call (no flush), and its failure leaves Success = 0. The TX
    // trace is still written, and the LOG after it never runs.
    driver->Answer("Rs485Write", kHwNoReply);
    EXPECT_EQ(1, Run("TRANSMIT_RS485 [1] \"AB\", LOG = ON;\nLOG \"never\";"));
    EXPECT_THAT(driver->Calls(), ElementsAre(Sent("Rs485Write", {1, 1000}, BytesOf("AB"))));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) TRANSMIT_RS485[1] \"AB\"\tSuccess = 0"));
    EXPECT_THAT(Traces("RS485 TX"), ElementsAre("RS485 TX => AB"));
    EXPECT_THAT(LinesWith("never"), IsEmpty());
}

TEST_F(BoardData, CanSendsAFrameOfEightBytes) {
    // CAN first clears the channel's status, then sends with the ID ahead of the eight data bytes.
    // The line and the trace show the ID and each byte in hex.
    EXPECT_EQ(0, Run("TRANSMIT_CAN [1] \"12345678\", ID = 0x1A5, LOG = ON;"));
    EXPECT_THAT(driver->Calls(), ElementsAre(DriverCall{"ClearCanStatus", {1}, false},
                                             Sent("CanSend", {1, 0x1A5}, BytesOf("12345678"))));
    const std::string data = "ID: 0x1A5, DATA: 0x31 0x32 0x33 0x34 0x35 0x36 0x37 0x38";
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) TRANSMIT_CAN[1] " + data + "\tSuccess = 1"));
    EXPECT_THAT(Traces("CAN TX"), ElementsAre("CAN TX[1] => " + data));
}

TEST_F(BoardData, CanRefusesNineBytesAndStops) {
    // A nine-byte frame is refused before any driver call. The line shows the ID padded to two
    // digits and all nine bytes with Success = 0, and the LOG after it is not reached.
    EXPECT_EQ(1, Run("TRANSMIT_CAN [2] \"123456789\", ID = 7;\nLOG \"out=#_OUT_#\";"));
    EXPECT_THAT(driver->Calls(), IsEmpty());
    EXPECT_THAT(StatementLines(),
                ElementsAre("(  1) TRANSMIT_CAN[2] ID: 0x07, DATA: 0x31 0x32 0x33 0x34 0x35 0x36 0x37 0x38 0x39"
                            "\tSuccess = 0"));
    EXPECT_THAT(Explanations(), Contains("CAN Packet cannot be more than 8 bytes (actual size = 9 bytes)"));
    EXPECT_THAT(Traces("out="), IsEmpty());
}

struct SpiCase {
    // name labels the generated test. calls and lines are the SPI driver calls and the statement
    // lines expected after the two VAR lines.
    const char* name;
    const char* statement;  // after VAR #d[] = {1, 300, 3}; VAR #n = 2;
    int result;
    std::vector<DriverCall> calls;
    std::vector<std::string> lines;
    const char* explanation;
};

void PrintTo(const SpiCase& c, std::ostream* out) { *out << c.name; }

class SpiArray : public BoardData, public ::testing::WithParamInterface<SpiCase> {};

TEST_P(SpiArray, SendsTheFirstEntriesCutToEightBits) {
    const SpiCase& c = GetParam();
    // The two VAR statements always log first, so each row's own lines are appended behind them.
    std::vector<std::string> lines = {"(  1)  VAR d[]", "(  2)  VAR n = 2"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    ExpectRun((std::string("VAR #d[] = {1, 300, 3};\nVAR #n = 2;\n") + c.statement).c_str(), c.result, lines,
              c.explanation);
    EXPECT_THAT(driver->Calls(), ElementsAreArray(c.calls));
}

// Entries are cut to their low eight bits: 300 is 0x12C and is sent as 0x2C. SIZE = #n sends the
// first two entries, and SIZE = 0 makes an empty transfer. A size above the array's three entries,
// a negative size or a non-array name is refused with no call. A message is sent as its own bytes.
INSTANTIATE_TEST_SUITE_P(
    Counts, SpiArray,
    ::testing::Values(SpiCase{"Two",
                              "TRANSMIT_SPI [1] #d[], SIZE = #n;",
                              0,
                              {Sent("SpiTransmit", {1}, {0x01, 0x2C})},
                              {"(  3) TRANSMIT_SPI[1] 0x01 0x2C \tSuccess = 1"},
                              ""},
                      SpiCase{"All",
                              "TRANSMIT_SPI [1] #d[], SIZE = 3;",
                              0,
                              {Sent("SpiTransmit", {1}, {0x01, 0x2C, 0x03})},
                              {"(  3) TRANSMIT_SPI[1] 0x01 0x2C 0x03 \tSuccess = 1"},
                              ""},
                      SpiCase{"None",
                              "TRANSMIT_SPI [1] #d[], SIZE = 0;",
                              0,
                              {Sent("SpiTransmit", {1}, {})},
                              {"(  3) TRANSMIT_SPI[1] \tSuccess = 1"},
                              ""},
                      SpiCase{"MoreThanTheArrayHolds",
                              "TRANSMIT_SPI [1] #d[], SIZE = 4;",
                              1,
                              {},
                              {},
                              "The specified variable ('d') must be an array with at least 4 entries"},
                      SpiCase{"Negative",
                              "TRANSMIT_SPI [1] #d[], SIZE = -1;",
                              1,
                              {},
                              {},
                              "The specified variable ('d') must be an array with at least -1 entries"},
                      SpiCase{"NotAnArray",
                              "TRANSMIT_SPI [1] #n[], SIZE = 1;",
                              1,
                              {},
                              {},
                              "The specified variable ('n') must be an array with at least 1 entries"},
                      SpiCase{"Message",
                              "TRANSMIT_SPI [2] \"\\x0F\\xF0\";",
                              0,
                              {Sent("SpiTransmit", {2}, {0x0F, 0xF0})},
                              {"(  3) TRANSMIT_SPI[2] 0x0F 0xF0 \tSuccess = 1"},
                              ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- I2C ----

TEST_F(BoardData, I2cWriteShowsTheByteAndAnAcknowledgedWritePasses) {
    // START, WRITE and STOP each make one driver call. An acknowledged write logs ACK = 0 and
    // leaves #_IN_# and #_ERROR_# at 0.
    EXPECT_EQ(0, Run("I2C_START [1];\nI2C_WRITE [1] = 0xA5;\nLOG \"in=#_IN_# error=#_ERROR_#\";\nI2C_STOP [1];"));
    EXPECT_THAT(driver->Calls(), ElementsAre(DriverCall{"I2cStart", {1}, true}, DriverCall{"I2cWrite", {1, 0xA5}, true},
                                             DriverCall{"I2cStop", {1}, true}));
    EXPECT_THAT(StatementLines(),
                ElementsAre("(  1) I2C_START[1]\tSuccess = 1", "(  2) I2C_WRITE[1] = 0xa5\tACK = 0, Success = 1",
                            "(  3) LOG \"in=#_IN_# error=#_ERROR_#\" INDENT = 0\t", "(  4) I2C_STOP[1]\tSuccess = 1"));
    EXPECT_THAT(Traces("in="), ElementsAre("in=0 error=0"));
}

TEST_F(BoardData, I2cNackWithoutElseIsCountedAndTheScriptGoesOn) {
    // With the ACK bit at 1 the write fails: the line shows ACK = 1, the explanation names the
    // byte, and the run returns 1. The following LOG still runs and sees in=1 and error=2.
    driver->Default("I2cAckBit", 1);
    EXPECT_EQ(1, Run("I2C_WRITE [2] = 0x3C;\nLOG \"in=#_IN_# error=#_ERROR_#\";"));
    EXPECT_THAT(StatementLines(), Contains("(  1) I2C_WRITE[2] = 0x3c\tACK = 1, Success = 0"));
    EXPECT_THAT(recorder.Texts(1), Contains("NACK received after writing 0x3c"));
    EXPECT_THAT(Traces("in="), ElementsAre("in=1 error=2"));
}

TEST_F(BoardData, I2cNackWithElseAbortStopsAfterTheExplanation) {
    driver->Default("I2cAckBit", 1);
    // ELSE ABORT turns the same NACK into a stop after its explanation.
    EXPECT_EQ(1, Run("I2C_WRITE [2] = 0x3C ELSE ABORT;\nLOG \"never\";"));
    EXPECT_THAT(recorder.Texts(1), Contains("NACK received after writing 0x3c"));
    EXPECT_THAT(LinesWith("never"), IsEmpty());
}

TEST_F(BoardData, I2cReadPublishesTheByte) {
    driver->Default("I2cReadByte", 0x7F);
    // I2C_READ on the right of an assignment stores the byte read, 0x7F, so #b# logs 127.
    EXPECT_EQ(0, Run("VAR #b = 0;\n#b = I2C_READ [1];\nLOG \"b=#b#\";"));
    EXPECT_THAT(StatementLines(), Contains("(  2) I2C_READ[1] = 0x7f\tSuccess = 1"));
    EXPECT_THAT(Traces("b="), ElementsAre("b=127"));
}

TEST_F(BoardData, AFailedI2cCallStopsTheScript) {
    // A failing I2C start ends the run with Success = 0, and no later statement runs.
    driver->Answer("I2cStart", kHwBadChannel);
    EXPECT_EQ(1, Run("I2C_START [9];\nLOG \"never\";"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) I2C_START[9]\tSuccess = 0"));
    EXPECT_THAT(LinesWith("never"), IsEmpty());
}

// ---- Receive ----

TEST_F(BoardData, SerialReceiveMatchesAndCaptures) {
    // The incoming text V=-12mV matches the pattern and captures -12 into #v, while #_IN_# holds
    // the whole received text. The read passes channel 1, time-out 500, capacity 99 and size 0.
    driver->Incoming("UartRead", BytesOf("V=-12mV"));
    EXPECT_EQ(0, Run("VAR #v = 0;\nRECEIVE_SERIAL [1] \"V=#v#mV\", TIMEOUT = 500, LOG = ON;\n"
                     "LOG \"v=#v# in=#_IN_# error=#_ERROR_#\";"));
    EXPECT_THAT(driver->Calls(), ElementsAre(DriverCall{"UartRead", {1, 500, 99, 0}, false}));
    EXPECT_THAT(StatementLines(), Contains("(  2) RECEIVE_SERIAL[1] \"V=-12mV\"\tSuccess = 1"));
    EXPECT_THAT(Traces("SERIAL RX"), ElementsAre("SERIAL RX <= V=-12mV"));
    EXPECT_THAT(Traces("v="), ElementsAre("v=-12 in=V=-12mV error=0"));
}

TEST_F(BoardData, ReceivedHashesAreLoggedAsTheyStand) {
    driver->Incoming("Rs485Read", BytesOf("#v#$IN$"));
    // Escaped hashes in the pattern match literal '#' bytes, and SIZE = 7 is the length of
    // #v#$IN$. The received hashes reach the trace and the line without #v# being resolved.
    EXPECT_EQ(0, Run("VAR #v = 5;\nRECEIVE_RS485 [1] \"\\#v\\#$IN$\", SIZE = 7, TIMEOUT = 100, LOG = ON;"));
    EXPECT_THAT(driver->Calls(), ElementsAre(DriverCall{"Rs485Read", {1, 100, 99, 7}, false}));
    EXPECT_THAT(Traces("RS485 RX"), ElementsAre("RS485 RX <= #v#$IN$"));
    EXPECT_THAT(StatementLines(), Contains("(  2) RECEIVE_RS485[1] \"#v#$IN$\"\tSuccess = 1"));
}

TEST_F(BoardData, AMismatchLogsThreeLinesAndTheReactionDecides) {
    driver->Incoming("UartRead", BytesOf("ERR"));
    // A mismatch without ELSE logs three kind-4 lines, counts the failure (error=2) and lets the
    // script go on.
    EXPECT_EQ(1, Run("RECEIVE_SERIAL [1] \"OK\", TIMEOUT = 100;\nLOG \"error=#_ERROR_#\";"));
    EXPECT_THAT(StatementLines(), Contains("(  1) RECEIVE_SERIAL[1] \"ERR\"\tSuccess = 0"));
    EXPECT_THAT(recorder.Texts(4),
                ElementsAre("Mismatch in received string", " => Received 'ERR'", " => Expected 'OK'"));
    EXPECT_THAT(Traces("error="), ElementsAre("error=2"));
}

TEST_F(BoardData, WithoutLineEndAndWithoutSizeNothingIsRead) {
    // With no end-of-line mode and no SIZE, the statement is refused before any read. Even ELSE
    // CONTINUE does not let the script go on.
    driver->Default("GetUartEolMode", 0);
    EXPECT_EQ(1, Run("RECEIVE_SERIAL [2] \"OK\", TIMEOUT = 100 ELSE CONTINUE;\nLOG \"never\";"));
    EXPECT_THAT(driver->Calls(), IsEmpty());
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) RECEIVE_SERIAL[2] \"OK\""));
    EXPECT_THAT(Explanations(),
                Contains("SIZE parameter must be specified and > 0 when configured with no EOL characters"));
    EXPECT_THAT(LinesWith("never"), IsEmpty());
}

TEST_F(BoardData, ATimeoutWithElseContinueGoesOn) {
    // A receive time-out under ELSE CONTINUE logs an empty received string, sets #_ERROR_# to 1
    // and lets the LOG run.
    driver->Answer("UartRead", kHwRxTimeout);
    EXPECT_EQ(1, Run("RECEIVE_SERIAL [1] \"OK\", TIMEOUT = 100 ELSE CONTINUE;\nLOG \"error=#_ERROR_#\";"));
    EXPECT_THAT(StatementLines(), Contains("(  1) RECEIVE_SERIAL[1] \"\"\tSuccess = 0"));
    EXPECT_THAT(Explanations(), Contains("A timeout occured while waiting for a packet from the UUT"));
    EXPECT_THAT(Traces("error="), ElementsAre("error=1"));
}

TEST_F(BoardData, AnAbortedReadStopsWhateverTheReaction) {
    // An aborted read stops the script even under ELSE IGNORE, and its line has no Success part.
    driver->Answer("UartRead", kHwAborted);
    EXPECT_EQ(1, Run("RECEIVE_SERIAL [1] \"OK\", TIMEOUT = 100 ELSE IGNORE;\nLOG \"never\";"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) RECEIVE_SERIAL[1] \"OK\""));
    EXPECT_THAT(LinesWith("never"), IsEmpty());
}

TEST_F(BoardData, CanReceivePublishesTheFrameClampedToEightBytes) {
    driver->Default("CanRxId", 0x12);
    driver->Default("GetCanStatus", 4);
    driver->Incoming("CanReceive", BytesOf("ABCDEFGHIJKL"));  // a length of 12 from the board
    // The pattern ABC*H matches the eight kept bytes ABCDEFGH. The DLC is clamped to 8, the ID
    // 0x12 logs as 18, data entry 7 is 'H' (72), and the status variable shows the board's 4.
    EXPECT_EQ(0, Run("RECEIVE_CAN [1] \"ABC*H\", ID = 0x12, TIMEOUT = 100, LOG = ON;\n"
                     "LOG \"dlc=#_CAN_RX_DLC_# id=#_CAN_RX_ID_# d7=#_CAN_RX_DATA_[7]# status=#_CAN_STATUS_#\";"));
    EXPECT_THAT(StatementLines(), Contains("(  1) RECEIVE_CAN[1] \"ABCDEFGH\", ID = 18\tSuccess = 1"));
    EXPECT_THAT(Traces("CAN RX"), ElementsAre("CAN RX[1] <= ID: 0x12, DATA: 0x41 0x42 0x43 0x44 0x45 0x46 0x47 0x48"));
    EXPECT_THAT(Traces("dlc="), ElementsAre("dlc=8 id=18 d7=72 status=4"));
}

TEST_F(BoardData, ACanIdentifierMismatchEndsItsBlockEvenUnderContinue) {
    driver->Default("CanRxId", 0x13);
    driver->Incoming("CanReceive", BytesOf("A"));
    // The received ID 0x13 differs from the expected 0x12. Even with ELSE CONTINUE, the failure
    // skips the rest of the IF block, but the statement after ENDIF still runs.
    EXPECT_EQ(1, Run("IF (1 == 1)\nRECEIVE_CAN [1] \"A\", ID = 0x12, TIMEOUT = 100 ELSE CONTINUE;\nLOG \"never\";\n"
                     "ENDIF;\nLOG \"after\";"));
    EXPECT_THAT(recorder.Texts(1), Contains("Mismatch between received and expected Id (actual = 0x13, exp. = 0x12)"));
    EXPECT_THAT(StatementLines(), Contains("(  2) RECEIVE_CAN[1] \"A\", ID = 19\tSuccess = 0"));
    EXPECT_THAT(Traces("never"), IsEmpty());
    EXPECT_THAT(Traces("after"), ElementsAre("after"));
}

TEST_F(BoardData, AMismatchUnderContinueGoesOnInItsBlock) {
    driver->Incoming("CanReceive", BytesOf("B"));
    // Without an ID the only failure is a data mismatch, which under ELSE CONTINUE lets the next
    // statement in the block run. The line shows ID = 0.
    EXPECT_EQ(1, Run("IF (1 == 1)\nRECEIVE_CAN [1] \"A\", TIMEOUT = 100 ELSE CONTINUE;\nLOG \"next\";\nENDIF;"));
    EXPECT_THAT(StatementLines(), Contains("(  2) RECEIVE_CAN[1] \"B\", ID = 0\tSuccess = 0"));
    EXPECT_THAT(Traces("next"), ElementsAre("next"));
}

TEST_F(BoardData, SpiReceiveFailureLineShowsWhatArrived) {
    // The read fails yet delivers AB, and the line shows what arrived without a Success part.
    driver->Answer("SpiReceive", kHwNoReply);
    driver->Incoming("SpiReceive", BytesOf("AB"));
    EXPECT_EQ(1, Run("RECEIVE_SPI [1];"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) RECEIVE_SPI[1] \"AB\""));
}

TEST_F(BoardData, SpiReceiveLogsTheBytes) {
    driver->Incoming("SpiReceive", {0x01, 0xFF});
    // The line escapes each byte as \xHH, while the SPI RX trace lists them as 0xHH words after a
    // double space.
    EXPECT_EQ(0, Run("RECEIVE_SPI [1] LOG = ON;"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) RECEIVE_SPI[1] \"\\x01\\xFF\"\tSuccess = 1"));
    EXPECT_THAT(Traces("SPI RX"), ElementsAre("SPI RX[1] <=  0x01 0xFF"));
}

TEST_F(BoardData, WaitWhilePollsAReceiveQuietlyWhileItMatches) {
    // Two successful reads of OK keep the wait going, and the third times out and ends it. In this
    // polling the final Success = 0 line is logged but no explanation, and the run returns 0.
    driver->Answer("UartRead", kHwOk);
    driver->Answer("UartRead", kHwOk);
    driver->Answer("UartRead", kHwRxTimeout);
    driver->Incoming("UartRead", BytesOf("OK"));
    driver->Incoming("UartRead", BytesOf("OK"));
    EXPECT_EQ(0, Run("WAITWHILE (5000) RECEIVE_SERIAL [1] \"OK\", TIMEOUT = 10;\nLOG \"after\";"));
    EXPECT_EQ(3u, driver->Calls("UartRead").size());
    EXPECT_THAT(StatementLines(), Contains("(  1) RECEIVE_SERIAL[1] \"\"\tSuccess = 0"));
    // The time-out ended the wait; in quiet mode it is not reported.
    EXPECT_THAT(Explanations(), IsEmpty());
    EXPECT_THAT(Traces("after"), ElementsAre("after"));
}

// ---- Block reads ----

// A line without end-of-line bytes is read as a block of SIZE bytes, which
// the statement's buffer (99 bytes) must hold: a larger block would be
// captured cut and a negative one read up to whatever fills the buffer, so
// both are refused before anything is read. The board's lines send no
// end-of-line bytes here.
struct BlockCase {
    const char* name;
    const char* statement;      // reads 1 .. 4 bytes of the incoming "ABCD"
    const char* operation;      // the driver's read
    const char* refusal;        // the explanation, "" for a read that is made
    std::vector<int32_t> read;  // the read's channel, time-out, capacity, size
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

// The expected explanations for a SIZE above the 99-byte buffer (kInvalidValue) and for a SIZE
// that is not positive (kSizeNeeded).
constexpr char kInvalidValue[] = "Invalid value";
constexpr char kSizeNeeded[] = "SIZE parameter must be specified and > 0 when configured with no EOL characters";

class BlockSize : public BoardData, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockSize, IsReadWhenTheBufferHoldsItOrRefused) {
    const BlockCase& c = GetParam();
    // Both lines report no end-of-line mode, so SIZE alone decides whether a block is read.
    driver->Default("GetUartEolMode", 0);
    driver->Default("GetRs485EolMode", 0);
    driver->Incoming(c.operation, BytesOf("ABCD"));
    // A row with a non-empty refusal expects no call and a stop. Any other row expects exactly one
    // read and the following LOG.
    const bool refused = *c.refusal != 0;
    EXPECT_EQ(refused ? 1 : 0, Run(std::string(c.statement) + "\nLOG \"after\";"));
    if (refused) {
        EXPECT_THAT(driver->Calls(), IsEmpty());
        EXPECT_THAT(Explanations(), Contains(c.refusal));
        EXPECT_THAT(Traces("after"), IsEmpty());
        return;
    }
    EXPECT_THAT(driver->Calls(), ElementsAre(DriverCall{c.operation, c.read, false}));
    EXPECT_THAT(Explanations(), IsEmpty());
    EXPECT_THAT(Traces("after"), ElementsAre("after"));
}

// SIZE 4 and SIZE 99 are read with capacity 99. 100 and 2147483647 exceed the buffer and get
// Invalid value, while -1 and -99 get the SIZE message, all before any read.
INSTANTIATE_TEST_SUITE_P(
    Reads, BlockSize,
    ::testing::Values(
        BlockCase{"SerialFourBytes",
                  "RECEIVE_SERIAL [1] \"ABCD\", SIZE = 4, TIMEOUT = 100;",
                  "UartRead",
                  "",
                  {1, 100, 99, 4}},
        BlockCase{"SerialAsLargeAsTheBuffer",
                  "RECEIVE_SERIAL [1] \"ABCD\", SIZE = 99, TIMEOUT = 100;",
                  "UartRead",
                  "",
                  {1, 100, 99, 99}},
        BlockCase{"SerialLargerThanTheBuffer",
                  "RECEIVE_SERIAL [1] \"ABCD\", SIZE = 100, TIMEOUT = 100;",
                  "UartRead",
                  kInvalidValue,
                  {}},
        BlockCase{
            "SerialNegative", "RECEIVE_SERIAL [1] \"ABCD\", SIZE = -1, TIMEOUT = 100;", "UartRead", kSizeNeeded, {}},
        BlockCase{
            "Rs485FourBytes", "RECEIVE_RS485 [1] \"ABCD\", SIZE = 4, TIMEOUT = 100;", "Rs485Read", "", {1, 100, 99, 4}},
        BlockCase{"Rs485LargerThanTheBuffer",
                  "RECEIVE_RS485 [1] \"ABCD\", SIZE = 2147483647, TIMEOUT = 100;",
                  "Rs485Read",
                  kInvalidValue,
                  {}},
        BlockCase{
            "Rs485Negative", "RECEIVE_RS485 [1] \"ABCD\", SIZE = -99, TIMEOUT = 100;", "Rs485Read", kSizeNeeded, {}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
