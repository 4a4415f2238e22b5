// A statement whose operand cannot be evaluated (a variable holding a text
// that is no integer) logs its line with Success = 0, sends nothing to the
// board, hands nothing to the host and asks the operator nothing; a block
// whose condition or bound cannot be evaluated runs no branch and no pass.
// The same statement with the variable holding a number is the control that
// sends.
#include "CommandFixture.h"
#include "ScriptedDialogs.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The explanation every failed row must produce. Contains only requires it to be among the
// explanations, so further explanations do not fail the test; the quoted 'abc' is the text RunWith
// gives #v in the failed run.
constexpr char kNotAnInteger[] = "The text 'abc' is not an integer value";
// The operation of a row whose effect is a dialog in front of the operator.
constexpr char kOperatorDialog[] = "dialog";
// The line left last when the failed statement logs none of its own.
constexpr char kDeclarationLine[] = "(  1)  VAR v = \"abc\"";

// One row per statement kind, read by both tests: the failed run checks failedLine, reads and
// keys, and the control run uses good and operation.
struct OperandCase {
    const char* name;
    const char* statement;          // after "VAR #v = ...;" on line 1; #v is the operand
    const char* good;               // the text #v holds in the control run
    // Picks one of three checks in ControlWithANumberSends: equal to kOperatorDialog means some
    // dialog must open, any other non-empty text means driver calls under that name must exist,
    // and "" means a key-value name containing "k" must be reported.
    const char* operation;          // the driver call the control makes, kOperatorDialog, or "" for the host
    // Compared with the last statement line only. Rows whose statement logs its own line expect
    // "Success = 0" in it; rows whose statement logs nothing expect an earlier line, such as
    // kDeclarationLine or a "VAR x[]" line, showing no branch, pass or dialog logged anything.
    const char* failedLine;         // the statement line when #v holds "abc"
    // Compared with the whole driver call list in order, so {} means no board call of any kind.
    // TestAnalogExpectation and WaitWhileCondition list one TestAnalog read of channel 1: channel
    // 1 evaluates, and only the EXPECT operand fails.
    std::vector<DriverCall> reads;  // the board reads the failed run still makes
    // TestLimits expects v_low and v_high, reported by its CONFIG_LIMITS line before TEST_LIMITS
    // fails, and no "k".
    std::vector<std::string> keys;  // the key-value names the failed run still reports
};

// Lets gtest print a row by its name in failure messages instead of the struct's raw contents.
void PrintTo(const OperandCase& c, std::ostream* out) { *out << c.name; }

// Keeps report order and duplicates, so ElementsAreArray checks the reported names in sequence.
std::vector<std::string> Names(const std::vector<KeyValueReport>& reports) {
    std::vector<std::string> names;
    for (const KeyValueReport& report : reports) names.push_back(report.name);
    return names;
}

// Each instantiated test runs one OperandCase, read through GetParam(), against the command
// fixture.
class UnevaluatedOperandTable : public CommandFixture, public ::testing::WithParamInterface<OperandCase> {
protected:
    // Gives the fixture a factory built from the dialogs member, so dialogs a run opens answer
    // from the plans RunWith makes and leave setups that DialogsShown counts.
    ScriptDialogFactory Dialogs() override { return dialogs.Factory(); }
    // Every dialog a row may open answers OK at once; a CALIBRATE VAR dialog
    // after the first value its body sets.
    int RunWith(const char* text) {
        // Planned before every run, including rows that open no dialog, so the control ASK row
        // gets its OK answer without a row-specific setup.
        dialogs.PlanAsk({kAnswerOkYes, 1, u""});
        dialogs.PlanCalibration({kAnswerOkYes, 1000, kCalibrationOk, 1});
        return Run(std::string("VAR #v = \"") + text + "\";\n" + GetParam().statement);
    }
    // Counts ask and calibration setups together; 0 means neither kind of dialog was opened.
    size_t DialogsShown() const { return dialogs.askSetups.Count() + dialogs.calibrationSetups.Count(); }

    // Shared by Dialogs(), RunWith and DialogsShown, so the plans and the recorded setups all
    // refer to the same run.
    DialogScript dialogs;
};

// The failed run, with #v holding "abc", checks the run result, the logged line, the explanation,
// board calls, reported keys and dialogs.
TEST_P(UnevaluatedOperandTable, SendsNothingAndLogsFailure) {
    const OperandCase& c = GetParam();
    // The failed operand makes the whole run return 1; the control run with a number returns 0.
    EXPECT_EQ(1, RunWith("abc"));
    const std::vector<std::string> lines = StatementLines();
    // Stops the test before back(), which must not be called on an empty vector.
    ASSERT_FALSE(lines.empty());
    // For the block rows this shows the failed condition or bound logged nothing; ElifCondition's
    // last line is the IF whose own condition (1 > 2) evaluated to false.
    EXPECT_EQ(c.failedLine, lines.back());
    EXPECT_THAT(Explanations(), Contains(kNotAnInteger));
    // Any write or read beyond the row's listed reads fails here, since the full call list is
    // compared.
    EXPECT_THAT(driver->Calls(), ElementsAreArray(c.reads));
    // SetKvp and host rows other than TestLimits expect no names, so a failed SET_KVP or
    // CONFIG_LIMITS reports nothing.
    EXPECT_THAT(Names(KeyValues()), ElementsAreArray(c.keys));
    // The dialog plans are in place, so an opened dialog would have been answered and recorded;
    // zero setups means none was asked for.
    EXPECT_EQ(0u, DialogsShown());
}

// Same statement with #v holding the row's good text; it proves the failed run's silence comes
// from the operand and not from the statement itself.
TEST_P(UnevaluatedOperandTable, ControlWithANumberSends) {
    const OperandCase& c = GetParam();
    EXPECT_EQ(0, RunWith(c.good));
    // No statement line may carry the failure marker, in any position.
    EXPECT_THAT(StatementLines(), Not(Contains(HasSubstr("Success = 0"))));
    // A control run that evaluates every operand leaves no explanation at all.
    EXPECT_THAT(Explanations(), IsEmpty());
    // Compares text, not pointers, so a row that spelled "dialog" out would still take this
    // branch.
    if (std::string(c.operation) == kOperatorDialog) {
        EXPECT_NE(0u, DialogsShown());
    } else if (*c.operation) {
        // Only calls under the row's operation name count; other calls the statement makes are not
        // checked.
        EXPECT_THAT(driver->Calls(c.operation), Not(IsEmpty()));
    } else {
        // Host rows are ConfigLimits, SetKvp, TestLimits and RunExpectation. A substring match
        // accepts any reported name containing "k"; TestLimits' v_low and v_high contain no "k",
        // so that row rests on the "k" key alone.
        EXPECT_THAT(Names(KeyValues()), Contains(HasSubstr("k")));
    }
}

// The name generator turns each row's name into the test's suffix, for example
// Statements/UnevaluatedOperandTable.SendsNothingAndLogsFailure/ForStep, so row names must stay
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Statements, UnevaluatedOperandTable,
    ::testing::Values(
        OperandCase{"SetAnalogValue",
                    "SET_ANALOG [1] = #v;",
                    "1500",
                    "SetAnalog",
                    "(  2) SET_ANALOG[1] = 0 mV\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"SetAnalogChannel",
                    "SET_ANALOG [#v] = 1500;",
                    "1",
                    "SetAnalog",
                    "(  2) SET_ANALOG[0] = 1500 mV\tSuccess = 0",
                    {},
                    {}},
        OperandCase{
            "SetSupply", "SET_SUPPLY [1] = #v;", "1", "SetSupply", "(  2) SET_SUPPLY[1] = 0\tSuccess = 0", {}, {}},
        OperandCase{"SetPwm", "SET_PWM [1] = #v;", "1", "SetPwm", "(  2) SET_PWM[1] = 0\tSuccess = 0", {}, {}},
        OperandCase{"SetUsb", "SET_USB [1] = #v;", "1", "SetUsb", "(  2) SET_USB[1] = 0\tSuccess = 0", {}, {}},
        OperandCase{"SetDigitalValue",
                    "SET_DIGITAL [GROUP 1, BIT 1 .. 4] = #v;",
                    "5",
                    "SetDigital",
                    "(  2) SET_DIGITAL[G1 bit 1..4] = 0x0\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"SetDigitalBit",
                    "SET_DIGITAL [GROUP 1, BIT #v] = 1;",
                    "3",
                    "SetDigital",
                    "(  2) SET_DIGITAL[G1 bit 0] = 0x0\tSuccess = 0",
                    {},
                    {}},
        OperandCase{
            "ResetCounter", "RESET_COUNTER [#v];", "1", "ResetCounter", "(  2) RESET_COUNTER[0]\tSuccess = 0", {}, {}},
        OperandCase{"ConfigDigitalGroup",
                    "CONFIG_DIGITAL_GROUP [1] = #v;",
                    "3300",
                    "ConfigDigitalGroup",
                    "(  2) CONFIG_DIGITAL_GROUP[1] = 0 mV\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"ConfigSupply",
                    "CONFIG_SUPPLY [1] VOLTAGE = 5.0, CURRENTLIMIT = #v;",
                    "250",
                    "ConfigSupply",
                    "(  2) CONFIG_SUPPLY[1] VOLTAGE = 5000 mV, CURRENTLIMIT = 0 mA\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"ConfigPwm",
                    "CONFIG_PWM [1] FREQUENCY = 1000, DUTY = #v;",
                    "25",
                    "ConfigPwm",
                    "(  2) CONFIG_PWM[1] FREQUENCY = 1000 Hz, DUTY = 0%\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"ConfigSerial",
                    "CONFIG_SERIAL [1] BAUDRATE = #v, PARITY = NONE, TXMODE = AUTO, RXMODE = MANUAL, "
                    "RXTHRESHOLD = 16, RXTIMEOUT = 50, STXMODE = OFF;",
                    "9600",
                    "ConfigSerial",
                    "(  2) CONFIG_SERIAL[1] BAUDRATE = 0, PARITY = 0, TXMODE = 1, RXMODE = 0,  RXTRHESHOLD = 16, "
                    "RXTIMEOUT = 50, STXMODE = 0, EOL = 0\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"ConfigRs485",
                    "CONFIG_RS485 [2] BAUDRATE = #v, PARITY = NONE, RXTHRESHOLD = 8, RXTIMEOUT = 20;",
                    "9600",
                    "ConfigRs485",
                    "(  2) CONFIG_RS485[2] BAUDRATE = 0, PARITY = 0, RXTRHESHOLD = 8, RXTIMEOUT = 20, EOL = 0"
                    "\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"ConfigCan",
                    "CONFIG_CAN [1] BAUDRATE = #v, EXTID = OFF;",
                    "500000",
                    "ConfigCan",
                    "(  2) CONFIG_CAN[1] BAUDRATE = 0, EXTID = 0\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"ConfigSpi",
                    "CONFIG_SPI [1] BAUDRATE = #v, CLK_IDLE = HIGH, TX_EDGE = ACT_TO_IDLE;",
                    "1000000",
                    "ConfigSpi",
                    "(  2) CONFIG_SPI[1] BAUDRATE = 0, CLK Idle level = 'H', Tx Edge = Active to Idle\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"ConfigCounter",
                    "CONFIG_COUNTER [#v] MODE = COUNTER, EDGE = POS;",
                    "1",
                    "ConfigCounter",
                    "(  2) CONFIG_COUNTER[0] MODE = COUNTER, EDGE = POS\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"ConfigLimits",
                    "CONFIG_LIMITS [\"k\"] LOW = #v, HIGH = 2000;",
                    "10",
                    "",
                    "(  2) CONFIG_LIMITS['k'] LOW = 0, HIGH = 2000\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"SetKvp",
                    "SET_KVP [\"k\"] = INT #v, UNIT = \"\";",
                    "7",
                    "",
                    "(  2) SET_KVP KEY = \"k\", VALUE = 0\t",
                    {},
                    {}},
        OperandCase{"TestAnalogChannel",
                    "TEST_ANALOG [#v], KVP = \"k\", UNIT = \"\";",
                    "1",
                    "TestAnalog",
                    "(  2) TEST_ANALOG[0]\tInput = 0 mV, Success = 0",
                    {},
                    {}},
        OperandCase{"TestAnalogExpectation",
                    "TEST_ANALOG [1] EXPECT == #v, KVP = \"k\", UNIT = \"\";",
                    "0",
                    "TestAnalog",
                    "(  2) TEST_ANALOG[1]\tInput = 0 mV, Success = 0",
                    {{"TestAnalog", {1}, true}},
                    {}},
        OperandCase{"TestDigital",
                    "TEST_DIGITAL [#v], KVP = \"k\";",
                    "1",
                    "TestDigital",
                    "(  2) TEST_DIGITAL[0..0]\tInput = 0, Success = 0",
                    {},
                    {}},
        OperandCase{"TestSupplyCurrent",
                    "TEST_SUPPLYCURRENT [#v], KVP = \"k\";",
                    "1",
                    "TestSupplyCurrent",
                    "(  2) TEST_SUPPLYCURRENT[0]\t Current = 0 mA, Success = 0",
                    {},
                    {}},
        OperandCase{"TestCounter",
                    "TEST_COUNTER [#v], KVP = \"k\";",
                    "1",
                    "TestCounter",
                    "(  2) TEST_COUNTER[0]\tCount = 0, Success = 0",
                    {},
                    {}},
        OperandCase{"TestLimits",
                    "CONFIG_LIMITS [\"v\"] LOW = 3, HIGH = 7;\nTEST_LIMITS [\"v\"] ON #v, KVP = \"k\", UNIT = \"\";",
                    "5",
                    "",
                    "(  3) TEST_LIMITS[v] 3 (low) <= 0 <= 7 (high)\tSuccess = 0",
                    {},
                    {"v_low", "v_high"}},
        OperandCase{"I2cStart", "I2C_START [#v];", "1", "I2cStart", "(  2) I2C_START[0]\tSuccess = 0", {}, {}},
        OperandCase{"I2cWrite",
                    "I2C_WRITE [1] = #v;",
                    "5",
                    "I2cWrite",
                    "(  2) I2C_WRITE[1] = 0x00\tACK = 0, Success = 0",
                    {},
                    {}},
        OperandCase{"TransmitSerial",
                    "TRANSMIT_SERIAL [#v] \"x\";",
                    "1",
                    "UartWrite",
                    "(  2) TRANSMIT_SERIAL[0] \"x\"\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"TransmitRs485",
                    "TRANSMIT_RS485 [#v] \"x\";",
                    "1",
                    "Rs485Write",
                    "(  2) TRANSMIT_RS485[0] \"x\"\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"ReceiveCanTimeout",
                    "RECEIVE_CAN [1] \"\", TIMEOUT = #v ELSE CONTINUE;",
                    "100",
                    "CanReceive",
                    "(  2) RECEIVE_CAN[1] \"\", ID = 0x00",
                    {},
                    {}},
        OperandCase{"ReceiveSpi", "RECEIVE_SPI [#v];", "1", "SpiReceive", "(  2) RECEIVE_SPI[0] \"\"", {}, {}},
        OperandCase{"TransmitSpi",
                    "TRANSMIT_SPI [#v] \"x\";",
                    "1",
                    "SpiTransmit",
                    "(  2) TRANSMIT_SPI[0] 0x78 \tSuccess = 0",
                    {},
                    {}},
        OperandCase{"TransmitCan",
                    "TRANSMIT_CAN [1] \"12\", ID = #v;",
                    "7",
                    "CanSend",
                    "(  2) TRANSMIT_CAN[1] ID: 0x00, DATA: 0x31 0x32\tSuccess = 0",
                    {},
                    {}},
        OperandCase{"IfCondition",
                    "IF (#v > 1) SET_ANALOG [1] = 1000; ELSE SET_ANALOG [1] = 2000; ENDIF;",
                    "5",
                    "SetAnalog",
                    kDeclarationLine,
                    {},
                    {}},
        OperandCase{"ElifCondition",
                    "IF (1 > 2) SET_ANALOG [1] = 500; ELIF (#v > 1) SET_ANALOG [1] = 1000; ELSE SET_ANALOG [1] = 2000; "
                    "ENDIF;",
                    "5",
                    "SetAnalog",
                    "(  2) IF\t\tCondition = false",
                    {},
                    {}},
        OperandCase{"WhileCondition",
                    "WHILE (#v > 1) SET_ANALOG [1] = 1000; #v = 0; ENDWHILE;",
                    "5",
                    "SetAnalog",
                    "(  2) WHILE\t\t",
                    {},
                    {}},
        OperandCase{"WaitWhileTimeout",
                    "WAITWHILE (#v) ELSE IGNORE TEST_ANALOG [1] EXPECT == 0;",
                    "30",
                    "TestAnalog",
                    kDeclarationLine,
                    {},
                    {}},
        OperandCase{"WaitWhileCondition",
                    "WAITWHILE (30) ELSE IGNORE TEST_ANALOG [1] EXPECT == #v;\nSET_ANALOG [1] = 1000;",
                    "0",
                    "SetAnalog",
                    "(  2) TEST_ANALOG[1]\tInput = 0 mV, Success = 0",
                    {{"TestAnalog", {1}, true}},
                    {}},
        OperandCase{"WaitMs", "WAITMS #v;\nSET_ANALOG [1] = 1000;", "1", "SetAnalog", kDeclarationLine, {}, {}},
        OperandCase{
            "ForStart", "FOR #i { #v .. 2 } SET_ANALOG [1] = #i; ENDFOR;", "1", "SetAnalog", kDeclarationLine, {}, {}},
        OperandCase{
            "ForEnd", "FOR #i { 1 .. #v } SET_ANALOG [1] = #i; ENDFOR;", "2", "SetAnalog", kDeclarationLine, {}, {}},
        OperandCase{"ForStep",
                    "FOR #i { 1 .. 3 STEP #v } SET_ANALOG [1] = #i; ENDFOR;",
                    "1",
                    "SetAnalog",
                    kDeclarationLine,
                    {},
                    {}},
        OperandCase{"RunExpectation",
                    "RUN \"true\" EXPECT == #v;\nSET_KVP [\"k\"] = INT 1, UNIT = \"\";",
                    "0",
                    "",
                    "(  2) RUN \"true\", HIDE = OFF, retval = 0, success = 0",
                    {},
                    {}},
        OperandCase{"CalibrateChannel",
                    "CALIBRATE ANALOG [#v] { 900 .. 1100 }, CAPTION = \"Trim\";",
                    "3",
                    kOperatorDialog,
                    kDeclarationLine,
                    {},
                    {}},
        OperandCase{"CalibrateLimit",
                    "CALIBRATE ANALOG [3] { #v .. 1100 }, CAPTION = \"Trim\";",
                    "900",
                    kOperatorDialog,
                    kDeclarationLine,
                    {},
                    {}},
        OperandCase{"CalibrateResultName",
                    "VAR #x[] = {1, 2};\nCALIBRATE ANALOG [3] { 900 .. 1100 }, CAPTION = \"Trim\", KVP = #x[#v], "
                    "UNIT = \"mV\";",
                    "1",
                    kOperatorDialog,
                    "(  2)  VAR x[]",
                    {},
                    {}},
        OperandCase{"CalibrateResultUnit",
                    "VAR #x[] = {1, 2};\nCALIBRATE ANALOG [3] { 900 .. 1100 }, CAPTION = \"Trim\", KVP = \"k\", "
                    "UNIT = #x[#v];",
                    "1",
                    kOperatorDialog,
                    "(  2)  VAR x[]",
                    {},
                    {}},
        OperandCase{"CalibrateVarResultName",
                    "VAR #x[] = {1, 2};\nVAR #w = 1000;\nCALIBRATE VAR [#w] { 900 .. 1100 }, CAPTION = \"Trim\", "
                    "KVP = #x[#v], UNIT = \"mV\" DO\n#w = 1000;\nEND;",
                    "1",
                    kOperatorDialog,
                    "(  3)  VAR w = 1000",
                    {},
                    {}},
        OperandCase{"AskTimeout",
                    "ASK \"Ready?\", TYPE = OK, TIMEOUT = #v;",
                    "2500",
                    kOperatorDialog,
                    kDeclarationLine,
                    {},
                    {}},
        OperandCase{"AssignmentIndex",
                    "VAR #x[] = {1, 2};\n#x[#v] = 3;\nSET_ANALOG [1] = 1000;",
                    "1",
                    "SetAnalog",
                    "(  2)  VAR x[]",
                    {},
                    {}},
        OperandCase{"LogText",
                    "VAR #x[] = {1, 2};\nLOG #x[#v];\nSET_ANALOG [1] = 1000;",
                    "1",
                    "SetAnalog",
                    "(  2)  VAR x[]",
                    {},
                    {}}),
    [](const ::testing::TestParamInfo<OperandCase>& info) { return std::string(info.param.name); });

// The failure names the line of the statement whose operand failed, also
// when the statement runs inside a block, after the scanner has read the
// block to its end. The statement stands on line 4 in every row.
TEST_F(CommandFixture, AnOperandFailureNamesItsStatementsLine) {
    const struct {
        const char* name;
        const char* script;
    } rows[] = {
        {"top level, control", "VAR #v = \"abc\";\nLOG \"a\";\nLOG \"b\";\nSET_ANALOG [1] = #v;\n\n\nLOG \"c\";\n"},
        {"IF", "VAR #v = \"abc\";\nIF (1 == 1)\n  LOG \"a\";\n  SET_ANALOG [1] = #v;\n  LOG \"b\";\nENDIF;\n"},
        {"FOR", "VAR #v = \"abc\";\nVAR #i;\nFOR #i { 1 .. 2 }\n  SET_ANALOG [1] = #v;\n\nENDFOR;\n"},
        {"nested", "VAR #v = \"abc\";\nIF (1 == 1)\n  IF (2 == 2)\n    SET_ANALOG [1] = #v;\n  ENDIF;\nENDIF;\n"},
    };
    // All rows run on one fixture, so output from earlier rows is still there when later rows are
    // checked.
    for (const auto& row : rows) {
        // Labels any failure with the row's name.
        SCOPED_TRACE(row.name);
        // Counting first lets each row demand exactly one new error line, whatever earlier rows
        // logged.
        const size_t before = LinesWith("Error occured near line").size();
        // Each row fails as a whole run, so the result is 1.
        EXPECT_EQ(1, Run(row.script));
        const std::vector<std::string> errors = LinesWith("Error occured near line");
        // Exactly one new error line: a statement inside FOR, which would run twice, still yields
        // only one, so the run stops at the first failure.
        ASSERT_EQ(before + 1, errors.size());
        EXPECT_THAT(errors.back(), HasSubstr("near line 4 "));
    }
}

}  // namespace
}  // namespace calvex::test
