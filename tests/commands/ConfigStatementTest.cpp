/*
 * Checks the board configuration statements against CommandFixture's recording driver. Each table
 * row runs one script, compares the single logged statement line and checks the last call the
 * board received, with words such as EVEN or CRLF turned into numeric codes. Further tests cover
 * the boot-loader programmer whose pins come from MAP statements, and pin mappings refused before
 * the board is asked. They also cover a board failure that stops the script, and CONFIG_LIMITS
 * storing its bounds as key-value pairs that TEST_LIMITS then reads.
 */
#include "CommandFixture.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

// One row: the script, the only statement line it may log, the driver operation it must reach, and
// the call expected last for that operation.
struct BoardConfigCase {
    const char* script;
    const char* line;
    const char* operation;
    DriverCall call;
    const char* device = "";  // the device text of CONFIG_PROGRAMMER
};

class BoardConfigTable : public CommandFixture, public ::testing::WithParamInterface<BoardConfigCase> {};

// Each form reaches its board operation with the words turned into codes, and
// logs its own line.
TEST_P(BoardConfigTable, CallsTheBoardAndLogsTheLine) {
    const BoardConfigCase& c = GetParam();
    ExpectRun(c.script, 0, {c.line}, "");
    const std::string operation = c.operation;
    // ConfigExtIo calls are read through ExtIoCalls; every other operation is looked up by name.
    const std::vector<DriverCall> calls = operation == "ConfigExtIo" ? driver->ExtIoCalls() : driver->Calls(operation);
    ASSERT_FALSE(calls.empty()) << c.script;
    // Only the last call is compared, so earlier calls of the same operation do not affect the
    // row.
    EXPECT_EQ(c.call, calls.back()) << c.script;
    // An empty device skips this check, as in every row that is not a programmer.
    if (*c.device) {
        EXPECT_THAT(driver->ProgrammerKinds(), ElementsAre(c.device));
    }
}

// Codes traced from the rows: PARITY EVEN, ODD and NONE give 2, 1 and 0, TXMODE AUTO gives 1 and
// MANUAL 0, and EOL CRLF gives 51. A CONFIG_SERIAL without EOL passes and logs 0. VOLTAGE = 5.0 is
// logged and passed as 5000 mV, and CLK_IDLE HIGH with TX_EDGE ACT_TO_IDLE gives 1, 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, BoardConfigTable,
    ::testing::Values(
        BoardConfigCase{"CONFIG_SERIAL [1] BAUDRATE = 19200, PARITY = EVEN, TXMODE = AUTO, RXMODE = MANUAL, "
                        "RXTHRESHOLD = 16, RXTIMEOUT = 50, STXMODE = ON, EOL = CRLF;",
                        "(  1) CONFIG_SERIAL[1] BAUDRATE = 19200, PARITY = 2, TXMODE = 1, RXMODE = 0,  RXTRHESHOLD = 16, "
                        "RXTIMEOUT = 50, STXMODE = 1, EOL = 51\tSuccess = 1",
                        "ConfigSerial", {"ConfigSerial", {1, 19200, 2, 1, 0, 16, 50, 1, 51}, true}},
        BoardConfigCase{"CONFIG_SERIAL [1] BAUDRATE = 9600, PARITY = ODD, TXMODE = MANUAL, RXMODE = AUTO, "
                        "RXTHRESHOLD = 1, RXTIMEOUT = 0, STXMODE = OFF;",
                        "(  1) CONFIG_SERIAL[1] BAUDRATE = 9600, PARITY = 1, TXMODE = 0, RXMODE = 1,  RXTRHESHOLD = 1, "
                        "RXTIMEOUT = 0, STXMODE = 0, EOL = 0\tSuccess = 1",
                        "ConfigSerial", {"ConfigSerial", {1, 9600, 1, 0, 1, 1, 0, 0, 0}, true}},
        BoardConfigCase{"CONFIG_RS485 [2] BAUDRATE = 115200, PARITY = NONE, RXTHRESHOLD = 8, RXTIMEOUT = 20, "
                        "TERMINALMODE = LF_RX_ANY;",
                        "(  1) CONFIG_RS485[2] BAUDRATE = 115200, PARITY = 0, RXTRHESHOLD = 8, RXTIMEOUT = 20, EOL = 50"
                        "\tSuccess = 1",
                        "ConfigRs485", {"ConfigRs485", {2, 115200, 0, 8, 20, 50}, true}},
        BoardConfigCase{"CONFIG_CAN [1] BAUDRATE = 500000, EXTID = ON;",
                        "(  1) CONFIG_CAN[1] BAUDRATE = 500000, EXTID = 1\tSuccess = 1", "ConfigCan",
                        {"ConfigCan", {1, 500000, 1}, true}},
        BoardConfigCase{"CONFIG_SPI [1] BAUDRATE = 1000000, CLK_IDLE = HIGH, TX_EDGE = ACT_TO_IDLE;",
                        "(  1) CONFIG_SPI[1] BAUDRATE = 1000000, CLK Idle level = 'H', Tx Edge = Active to Idle"
                        "\tSuccess = 1",
                        "ConfigSpi", {"ConfigSpi", {1, 1000000, 1, 1}, true}},
        BoardConfigCase{"CONFIG_SPI [2] BAUDRATE = 250000, CLK_IDLE = LOW, TX_EDGE = IDLE_TO_ACT;",
                        "(  1) CONFIG_SPI[2] BAUDRATE = 250000, CLK Idle level = 'L', Tx Edge = Idle to Active"
                        "\tSuccess = 1",
                        "ConfigSpi", {"ConfigSpi", {2, 250000, 0, 0}, true}},
        BoardConfigCase{"CONFIG_DIGITAL_GROUP [3] = 3300;", "(  1) CONFIG_DIGITAL_GROUP[3] = 3300 mV\tSuccess = 1",
                        "ConfigDigitalGroup", {"ConfigDigitalGroup", {3, 3300}, true}},
        BoardConfigCase{"CONFIG_PWM [1] FREQUENCY = 1000, DUTY = 25;",
                        "(  1) CONFIG_PWM[1] FREQUENCY = 1000 Hz, DUTY = 25%\tSuccess = 1", "ConfigPwm",
                        {"ConfigPwm", {1, 1000, 25}, true}},
        BoardConfigCase{"CONFIG_COUNTER [2] MODE = FREQUENCY;", "(  1) CONFIG_COUNTER[2] MODE = FREQUENCY\tSuccess = 1",
                        "ConfigCounter", {"ConfigCounter", {2, 1, 0}, true}},
        BoardConfigCase{"CONFIG_COUNTER [1] MODE = COUNTER, EDGE = POS;",
                        "(  1) CONFIG_COUNTER[1] MODE = COUNTER, EDGE = POS\tSuccess = 1", "ConfigCounter",
                        {"ConfigCounter", {1, 0, 1}, true}},
        BoardConfigCase{"CONFIG_COUNTER [1] MODE = PULSEWIDTH, EDGE = NEG;",
                        "(  1) CONFIG_COUNTER[1] MODE = PULSEWIDTH, EDGE = NEG\tSuccess = 1", "ConfigCounter",
                        {"ConfigCounter", {1, 2, 0}, true}},
        BoardConfigCase{"CONFIG_SUPPLY [1] VOLTAGE = 5.0, CURRENTLIMIT = 250;",
                        "(  1) CONFIG_SUPPLY[1] VOLTAGE = 5000 mV, CURRENTLIMIT = 250 mA\tSuccess = 1", "ConfigSupply",
                        {"ConfigSupply", {1, 5000, 250}, true}},
        BoardConfigCase{"CONFIG_EXTIO IN = 2, OUT = 3;", "(  1) CONFIG_EXTIO IN = 2, OUT = 3\tSuccess = 1",
                        "ConfigExtIo", {"ConfigExtIo", {2, 3}, true}}));

// The device text reaches the driver apart from the values and is checked through ProgrammerKinds.
// Without MODE the ninth value is 2; VPP_FIRST gives 1 and VDD_FIRST 0. SPEED SLOW sets the tenth
// to 1, and SUPPLY is the second value and the only option logged.
INSTANTIATE_TEST_SUITE_P(
    Programmer, BoardConfigTable,
    ::testing::Values(
        BoardConfigCase{"CONFIG_PROGRAMMER [1] \"PIC16F877A\";",
                        "(  1) CONFIG_PROGRAMMER[1] \"PIC16F877A\"\t Success = 1", "ConfigProgrammer",
                        {"ConfigProgrammer", {1, 0, 0, 0, 0, 0, 0, 0, 2, 0}, true}, "PIC16F877A"},
        BoardConfigCase{"CONFIG_PROGRAMMER [2] \"PIC16F628\", MODE = VPP_FIRST, SUPPLY = 5000, SPEED = SLOW;",
                        "(  1) CONFIG_PROGRAMMER[2] \"PIC16F628\", SUPPLY = 5000\t Success = 1", "ConfigProgrammer",
                        {"ConfigProgrammer", {2, 5000, 0, 0, 0, 0, 0, 0, 1, 1}, true}, "PIC16F628"},
        BoardConfigCase{"CONFIG_PROGRAMMER [1] \"PIC18F4520\", MODE = VDD_FIRST, SPEED = NORMAL;",
                        "(  1) CONFIG_PROGRAMMER[1] \"PIC18F4520\"\t Success = 1", "ConfigProgrammer",
                        {"ConfigProgrammer", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true}, "PIC18F4520"}));

TEST_F(CommandFixture, BootLoaderProgrammerPinsComeFromTheirMaps) {
    // $R and $B name single bits of digital output group 1, which the programmer line logs as
    // RESET = 1.1 and BOOT = 1.2.
    ExpectRun("MAP $R ON DIGITAL OUT GROUP 1, BIT 1;\nMAP $B ON DIGITAL OUT GROUP 1, BIT 2;\n"
              "CONFIG_PROGRAMMER [0] \"LPC2148\", SERIAL = 2, RESET = $R, BOOT = $B, XTAL = 14745;",
              0,
              {"(  1) MAP R ON DIGITAL OUT GROUP 1 BIT 1\tSuccess = 1", "(  2) MAP B ON DIGITAL OUT GROUP 1 BIT 2\tSuccess = 1",
               "(  3) CONFIG_PROGRAMMER[0] \"LPC2148\"\t SERIAL = 2, RESET = 1.1, BOOT = 1.2, Success = 1"},
              "");
    // Traced values: channel 0, supply 0, SERIAL 2, RESET group 1 bit 1, BOOT group 1 bit 2, XTAL
    // 14745, then 2 and 0 as for a programmer without MODE or SPEED.
    EXPECT_THAT(driver->Calls("ConfigProgrammer"),
                ElementsAre(DriverCall{"ConfigProgrammer", {0, 0, 2, 1, 1, 1, 2, 14745, 2, 0}, true}));
    EXPECT_THAT(driver->ProgrammerKinds(), ElementsAre("LPC2148"));
}

struct RefusedPinCase {
    const char* maps;
    std::vector<std::string> lines;
    const char* explanation;
};

class RefusedPinTable : public CommandFixture, public ::testing::WithParamInterface<RefusedPinCase> {};

// Both MAP lines succeed; the refusal comes at CONFIG_PROGRAMMER, which logs no line, ends the
// session with 1 and never calls the driver.
TEST_P(RefusedPinTable, StopsTheScriptBeforeTheBoardIsAsked) {
    const RefusedPinCase& c = GetParam();
    const std::string script =
        std::string(c.maps) + "CONFIG_PROGRAMMER [0] \"LPC2131\", SERIAL = 1, RESET = $R, BOOT = $B, XTAL = 1;";
    ExpectRun(script.c_str(), 1, c.lines, c.explanation);
    EXPECT_THAT(driver->Calls("ConfigProgrammer"), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Pins, RefusedPinTable,
    ::testing::Values(
        RefusedPinCase{"MAP $R ON DIGITAL OUT GROUP 1, BIT 1 .. 2;\nMAP $B ON DIGITAL OUT GROUP 1, BIT 3;\n",
                       {"(  1) MAP R ON DIGITAL OUT GROUP 1 BIT 1 .. 2\tSuccess = 1",
                        "(  2) MAP B ON DIGITAL OUT GROUP 1 BIT 3\tSuccess = 1"},
                       "The mapping specified for the RESET pin must be single-bit"},
        RefusedPinCase{"MAP $R ON DIGITAL OUT GROUP 1, BIT 1;\nMAP $B ON DIGITAL IN BIT 3;\n",
                       {"(  1) MAP R ON DIGITAL OUT GROUP 1 BIT 1\tSuccess = 1",
                        "(  2) MAP B ON DIGITAL IN GROUP 0 BIT 3\tSuccess = 1"},
                       "The name 'B' is a digital input while the command requires a digital output."}));

TEST_F(CommandFixture, ProgrammerSetUpLeavesItsOutcomeInIn) {
    // With kHwBadChannel the statement logs Success = 0, the session ends with 1 and the LOG after
    // it never runs.
    driver->Answer("ConfigProgrammer", kHwBadChannel);
    EXPECT_EQ(1, Run("VAR #seen = 7;\nCONFIG_PROGRAMMER [3] \"PIC16F877A\";\nLOG \"never\";"));
    EXPECT_THAT(StatementLines(), Contains("(  2) CONFIG_PROGRAMMER[3] \"PIC16F877A\"\t Success = 0"));
    EXPECT_THAT(LinesWith("never"), IsEmpty());
    // A second run on channel 1 succeeds and leaves 1 in _IN_, so the set-up outcome is readable
    // by the script.
    EXPECT_EQ(0, Run("CONFIG_PROGRAMMER [1] \"PIC16F877A\";\nLOG \"in=#_IN_#\";"));
    EXPECT_THAT(LinesWith("in=1"), Not(IsEmpty()));
}

TEST_F(CommandFixture, AFailedBoardConfigurationStopsTheScriptWithTheBoardsMessage) {
    // kHwNotSupported fails CONFIG_SERIAL, which logs EOL = CR as 17 with Success = 0; CONFIG_PWM
    // after it never reaches the driver.
    driver->Answer("ConfigSerial", kHwNotSupported);
    EXPECT_EQ(1, Run("CONFIG_SERIAL [4] BAUDRATE = 9600, PARITY = NONE, TXMODE = MANUAL, RXMODE = MANUAL, "
                     "RXTHRESHOLD = 1, RXTIMEOUT = 10, STXMODE = OFF, EOL = CR;\nCONFIG_PWM [1] FREQUENCY = 1, DUTY = 1;"));
    EXPECT_THAT(StatementLines(),
                ElementsAre("(  1) CONFIG_SERIAL[4] BAUDRATE = 9600, PARITY = 0, TXMODE = 0, RXMODE = 0,  RXTRHESHOLD = 1, "
                            "RXTIMEOUT = 10, STXMODE = 0, EOL = 17\tSuccess = 0"));
    EXPECT_THAT(driver->Calls("ConfigPwm"), IsEmpty());
    // The board's own message for the code is among the recorded texts, not only the explanation
    // levels.
    EXPECT_THAT(recorder.Texts(), Contains("Command not supported by the tester hardware"));
}

struct LimitsCase {
    const char* script;
    const char* line;
    // Every key-value report expected, in order.
    std::vector<KeyValueReport> stored;
};

class ConfigLimitsTable : public CommandFixture, public ::testing::WithParamInterface<LimitsCase> {};

TEST_P(ConfigLimitsTable, StoresOnlyTheBoundsGiven) {
    const LimitsCase& c = GetParam();
    ExpectRun(c.script, 0, {c.line}, "");
    // ElementsAreArray fails on any extra pair, so a bound that was not given must not be stored.
    EXPECT_THAT(KeyValues(), ElementsAreArray(c.stored));
}

// Each bound is stored under the limit name with _low or _high appended, an empty unit and limit,
// and verdict 3.
INSTANTIATE_TEST_SUITE_P(
    Forms, ConfigLimitsTable,
    ::testing::Values(LimitsCase{"CONFIG_LIMITS [\"Vcc\"] LOW = 4750, HIGH = 5250;",
                                 "(  1) CONFIG_LIMITS['Vcc'] LOW = 4750, HIGH = 5250\tSuccess = 1",
                                 {{"Vcc_low", "4750", "", 3, ""}, {"Vcc_high", "5250", "", 3, ""}}},
                      LimitsCase{"CONFIG_LIMITS [\"I\"] LOW = -5;", "(  1) CONFIG_LIMITS['I'] LOW = -5\tSuccess = 1",
                                 {{"I_low", "-5", "", 3, ""}}},
                      LimitsCase{"CONFIG_LIMITS [\"T\"] HIGH = 85;", "(  1) CONFIG_LIMITS['T'] HIGH = 85\tSuccess = 1",
                                 {{"T_high", "85", "", 3, ""}}}));

// The limits are part of each script; 15 lies in 10..20, so the session ends with 0, while 25 is
// above 20 and ends it with 1.
TEST_F(CommandFixture, NamedLimitsServeTheLimitTests) {
    const std::string limits = "CONFIG_LIMITS [\"Vcc\"] LOW = 10, HIGH = 20;\n";
    EXPECT_EQ(0, Run(limits + "TEST_LIMITS [\"Vcc\"] ON 15;"));
    EXPECT_EQ(1, Run(limits + "TEST_LIMITS [\"Vcc\"] ON 25;"));
}

}  // namespace
}  // namespace calvex::test
