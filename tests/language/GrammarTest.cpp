/*
 * Checks the parser with a table of scripts it must accept or refuse. Operator precedence and
 * condition grouping are read back from logged values. Other tests check the text of parse errors,
 * with the echoed line, the caret and the column. Further tests cover the name rules for variables
 * and maps and the limits on expression and block depth. All of it runs through ScriptFixture's
 * Run and Check, and their log lines are searched.
 */
#include "ScriptFixture.h"

namespace calvex::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class Grammar : public ScriptFixture {
protected:
    // True when the syntax check passes without a parse error.
    bool Accepts(const std::string& text) {
        const size_t errors = LinesWith("Parse error").size();
        const int result = Check(text);
        return result == 0 && LinesWith("Parse error").size() == errors;
    }
};

struct GrammarCase {
    const char* text;
    bool accepted;
};

class GrammarForms : public Grammar, public ::testing::WithParamInterface<GrammarCase> {};

TEST_P(GrammarForms, SyntaxCheck) {
    // On failure, the script is printed together with its parse errors.
    EXPECT_EQ(GetParam().accepted, Accepts(GetParam().text))
        << GetParam().text << ::testing::PrintToString(LinesWith("Parse error"));
}

// Each script declares what it uses; "#v" and "$m" exist.
#define DECL "VAR #v = 1; VAR #s = \"t\"; VAR #arr[]; MAP $m ON DIGITAL OUT GROUP 1, BIT 2; MAP $a ON ANALOG OUT 1;\n"

// Refusals trace to single rules. WAITMS takes only an integer or a variable, so 1 + 1 fails, and
// PROGRAM takes no variable channel. Options keep a fixed order, so SPEED before MODE or RECORD
// before INDENT fails. IF needs a comparison rather than a bare #v, and every statement needs its
// closing semicolon. A comparison is not a value to assign, and XOR, a map name, # and a quoted
// character are not operands. FAIL takes IGNORE after a comma, not ELSE, and WAITWHILE refuses
// WAITMS as its condition. A definitions block with only a [TX] section is refused.
INSTANTIATE_TEST_SUITE_P(
    Language, GrammarForms,
    ::testing::Values(
        GrammarCase{"", true}, GrammarCase{"// only a comment\n\n", true},
        GrammarCase{DECL "SET_SUPPLY [1] = ON; SET_SUPPLY [#v] = #v; SET_SUPPLY[1] = 1 + 1;", false},
        GrammarCase{DECL "SET_SUPPLY [1] = OFF; SET_DIGITAL [GROUP 1, BIT 2 .. 4] = #v.1;", true},
        GrammarCase{DECL "SET_DIGITAL [$m] = 1; SET_ANALOG [$a] = 1.5; SET_ANALOG [2] = #v[1];", true},
        GrammarCase{DECL "SET_PWM [1] = 3; SET_USB [1] = #v; RESET_COUNTER [1]; PROGRAM [1];", true},
        GrammarCase{DECL "PROGRAM [#v];", false},
        GrammarCase{DECL "PROGRAM [1] = \"a.hex\", TYPE = PRODUCTION; SET_SERIALFIELD [1] $F.3 = 5;", true},
        GrammarCase{DECL "SET_KVP [\"k\"] = 1, UNIT = \"V\", TAG = LIMIT; SET_ACTIVE_BOARD [CURRENT];", true},
        GrammarCase{DECL "I2C_START [1]; I2C_WRITE [1] = 5 ELSE IGNORE; #v = I2C_READ [1]; I2C_STOP [1];", true},
        GrammarCase{DECL "TRANSMIT_SERIAL [1]; TRANSMIT_SERIAL [1] \"x\", LOG = ON; TRANSMIT_CAN [1] #s, ID = 5;", true},
        GrammarCase{DECL "TRANSMIT_TCP [1];", false},
        GrammarCase{DECL "TEST_ANALOG [1] EXPECT == 1 AND < 3;", false},
        GrammarCase{DECL "TEST_ANALOG [$a] EXPECT NOT (>= 1) ELSE ABORT, \"low\", KVP = \"k\", UNIT = \"V\";", true},
        GrammarCase{DECL "TEST_DIGITAL [1 .. 4] EXPECT LIMITS \"L\", KVP = \"k\"; TEST_TIME;", true},
        GrammarCase{DECL "TEST_SERIALFIELD [1] [RX.$Status.3] EXPECT == 1; TEST_LIMITS [1] ON \"L\" ELSE IGNORE;", true},
        GrammarCase{DECL "RECEIVE_SERIAL [1] #s, SIZE = 4, TIMEOUT = 100 ELSE CONTINUE, LOG = OFF;", true},
        GrammarCase{DECL "RECEIVE_CAN [1] #s, ID = 3, TIMEOUT = #v; RECEIVE_SPI [1] LOG = ON;", true},
        GrammarCase{DECL "RECEIVE_TCP [1] #s, TIMEOUT = 1 + 1;", false},
        GrammarCase{DECL "WAITTX [1] 100, PACKETS = 3 ELSE IGNORE, \"none\"; WAITRX [1] #v, \"m\";", true},
        GrammarCase{DECL "CONFIG_SERIAL [1] BAUDRATE = 9600, PARITY = NONE, TXMODE = AUTO, RXMODE = MANUAL, "
                         "RXTHRESHOLD = 1, RXTIMEOUT = 2, STXMODE = ON, TERMINALMODE = CRLF;",
                    true},
        GrammarCase{DECL "CONFIG_RS485 [1] BAUDRATE = 9600, PARITY = EVEN, RXTHRESHOLD = #v, RXTIMEOUT = 2;", false},
        GrammarCase{DECL "CONFIG_CAN [1] BAUDRATE = 5, EXTID = OFF; CONFIG_SPI [1] BAUDRATE = 1, CLK_IDLE = HIGH, "
                         "TX_EDGE = ACT_TO_IDLE; CONFIG_DIGITAL_GROUP [1] = 3;",
                    true},
        GrammarCase{DECL "CONFIG_COUNTER [1] MODE = COUNTER, EDGE = POS; CONFIG_SUPPLY [1] VOLTAGE = 5.0, "
                         "CURRENTLIMIT = #v; CONFIG_PWM [1] FREQUENCY = 1, DUTY = 2;",
                    true},
        GrammarCase{DECL "CONFIG_PROGRAMMER [1] \"PIC\", MODE = VPP_FIRST, SPEED = SLOW; CONFIG_PROGRAMMER [2] "
                         "\"LPC\", SERIAL = 1, RESET = $m, BOOT = $m, XTAL = 12000;",
                    true},
        GrammarCase{DECL "CONFIG_PROGRAMMER [1] \"PIC\", SPEED = SLOW, MODE = VPP_FIRST;", false},
        GrammarCase{DECL "CONFIG_LIMITS [\"L\"] LOW = 1, HIGH = 2; CONFIG_LIMITS [\"H\"] HIGH = 2; "
                         "CONFIG_EXTIO IN = 1, OUT = 2;",
                    true},
        GrammarCase{DECL "CONFIG_TCP [1] HOST = \"h\", PORT = 5, EOL = LF, AUTOCLOSE = ON; CONFIG_TCP [1] CLOSE; "
                         "CONFIG_COM [2] BAUDRATE = 1, DATABITS = 8, PARITY = ODD, STOPBITS = 1, EOL = CR;",
                    true},
        GrammarCase{DECL "CONFIG_VISA [1] INSTRUMENT = \"i\"; CONFIG_BOUNDARY_SCAN [1] CONTROLLER = \"c\", LOG = 1;",
                    true},
        GrammarCase{DECL "ASK \"q\", TYPE = YESNO, PICTURE = \"p\", TIMEOUT = 5 ELSE IGNORE; #v = ASK \"q\", TYPE = OK;",
                    true},
        GrammarCase{DECL "ASK \"q\", TYPE = INPUT ELSE IGNORE;", false},
        GrammarCase{DECL "CALIBRATE ANALOG [1] { 1 .. 2 }, CAPTION = \"c\" ELSE IGNORE, KVP = \"k\", UNIT = \"u\";",
                    true},
        GrammarCase{DECL "CALIBRATE VAR [#v] { LIMITS \"L\" }, CAPTION = \"c\", DECIMAL = 2 DO WAITMS 1; END;", true},
        GrammarCase{DECL "SHOW_MESSAGE \"m\", PICTURE = \"p\"; HIDE_MESSAGE; FAIL \"f\", IGNORE, INDENT = 2;", true},
        GrammarCase{DECL "FAIL \"f\" ELSE IGNORE;", false},
        GrammarCase{DECL "REPAIR \"r\", CLASS = VISUAL, CONTINUE; RUN \"x\", MODE = WAIT, HIDE = ON EXPECT == 0;", true},
        GrammarCase{DECL "ENABLE_BOARDDETECT; DISABLE_BOARDDETECT; BOUNDARY_SCAN [1] PROJECT = \"p\", TEST = \"t\";",
                    true},
        GrammarCase{DECL "PLAY_SOUND FILENAME = \"a.wav\", MODE = NOWAIT; PLAY_SOUND STOP; VEL_CMD 1 2;", true},
        GrammarCase{DECL "LOG \"m\", INDENT = 2, RECORD = ON; LOG #s; LOG \"x\", RECORD = #v;", true},
        GrammarCase{DECL "LOG \"m\", RECORD = ON, INDENT = 2;", false},
        GrammarCase{DECL "WAITMS 10; WAITMS #v; WAITMS 1 + 1;", false},
        GrammarCase{DECL "WAITWHILE (100) \"m\" TEST_DIGITAL [1] EXPECT == 1;", true},
        GrammarCase{DECL "WAITWHILE (100) ELSE ABORT, \"m\" RECEIVE_COM [1] #s, TIMEOUT = 5;", true},
        GrammarCase{DECL "WAITWHILE (100) WAITMS 1;", false},
        GrammarCase{DECL "IF ( #v == 1 ) ENDIF; FOR #i { 1 .. 2 } ENDFOR; WHILE ( #v < 3 ) ENDWHILE;", true},
        GrammarCase{DECL "IF ( #v ) ENDIF;", false}, GrammarCase{DECL "FOR #i { 1 .. 2 } ENDFOR", false},
        GrammarCase{DECL "WAITMS 1", false},
        GrammarCase{DECL "IF (#v == 1 AND NOT (#v < 2) OR #s == \"t\") LOG 1; ELIF (1 > 2) LOG 2; ELSE LOG 3; ENDIF;",
                    true},
        GrammarCase{DECL "FOR #j { \"a\", \"b\" } FOR #k { 1 .. 9 STEP 2 } ENDFOR; ENDFOR;", true},
        GrammarCase{DECL "VAR GLOBAL #g[] = { 1 .. 5 STEP 2 }; VAR #h[] = { 1, 2, 3 }; #arr[2] = #v;", true},
        GrammarCase{DECL "#v = 1 < 2;", false}, GrammarCase{DECL "#v = ~1 * -2;", false},
        GrammarCase{DECL "#v = INT \"5\" + 1; #s = STRING 5; #v = strlen(#s) + max(1, 2);", true},
        GrammarCase{DECL "#v = XOR;", false}, GrammarCase{DECL "#v = $m;", false},
        GrammarCase{DECL "#v = 1 # 2;", false}, GrammarCase{DECL "#v = 'a';", false},
        GrammarCase{"[PACKETDEFINITIONS] ENDIANESS = MSBYTE_FIRST;\n[TX] $Cmd : SIZE = 1, DEFAULT = 0x55;\n"
                    "$Crc : SIZE = 2, DEFAULT = CALC(1 .. 3, XOR, 0);\n[RX] $Ack : SIZE = 1;\n"
                    "$Sum : SIZE = 1, DEFAULT = CALC(2, ADD, YES);",
                    true},
        GrammarCase{"[PACKETDEFINITIONS] ENDIANESS = LSBYTE_FIRST;\n[TX] $Cmd : SIZE = 1;", false},
        GrammarCase{"[PACKETDEFINITIONS] ENDIANESS = LSBYTE_FIRST;\n[RX] $A : SIZE = 1;\nWAITMS 1;", false}));

#undef DECL

struct PrecedenceCase {
    const char* expression;
    const char* logged;
};

class Precedence : public Grammar, public ::testing::WithParamInterface<PrecedenceCase> {};

// The script's second statement logs the value of #a, so each case reads back how its expression
// grouped.
TEST_P(Precedence, ValueOfTheAssignment) {
    Run(std::string("VAR #b = 3;\nVAR #a = ") + GetParam().expression + ";\n");
    EXPECT_THAT(StatementLines(), ::testing::Contains(std::string("(  2)  VAR a = ") + GetParam().logged))
        << GetParam().expression;
}

// Shift, | and ~ bind tighter than the arithmetic around them: 1 << 2 + 3 is 4 + 3 = 7, 6 | 1 + 1
// is 7 + 1 = 8, 2 * 3 | 4 is 2 * 7 = 14, and ~1 * 2 is -2 * 2 = -4. INT and STRING take the whole
// rest, so INT "4" + 1 converts "41". Subtraction groups from the left (10 - 2 - 3 = 5), division
// truncates (3 % 2 + 7 / 2 = 1 + 3), 2147483647 + 1 wraps, and 1.5 reads as 1500.
INSTANTIATE_TEST_SUITE_P(
    Language, Precedence,
    ::testing::Values(PrecedenceCase{"1 + 2 * 3", "7"}, PrecedenceCase{"1 << 2 + 3", "7"},
                      PrecedenceCase{"6 | 1 + 1", "8"}, PrecedenceCase{"2 * 3 | 4", "14"},
                      PrecedenceCase{"- 1 * 2 + 5", "3"}, PrecedenceCase{"10 - 2 - 3", "5"},
                      PrecedenceCase{"~1 * 2", "-4"}, PrecedenceCase{"~0 << 1", "-2"},
                      PrecedenceCase{"INT \"4\" + 1", "41"}, PrecedenceCase{"STRING 4 + 1", "\"5\""},
                      PrecedenceCase{"(1 + 2) * #b", "9"}, PrecedenceCase{"#b % 2 + 7 / 2", "4"},
                      PrecedenceCase{"2147483647 + 1", "-2147483648"}, PrecedenceCase{"1.5 + 1", "1501"}));

struct ConditionCase {
    const char* condition;
    const char* outcome;
};

class ConditionGrouping : public Grammar, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionGrouping, AndOrGroupFromTheRightNotTakesAll) {
    Run(std::string("IF (") + GetParam().condition + ") ENDIF;\n");
    EXPECT_THAT(StatementLines(), ElementsAre(std::string("(  1) IF\t\tCondition = ") + GetParam().outcome))
        << GetParam().condition;
}

// The values show the grouping. false AND (false OR true) is false, where (false AND false) OR
// true would be true. true OR (false AND false) is true, and NOT (true AND false) is true.
INSTANTIATE_TEST_SUITE_P(Language, ConditionGrouping,
                         ::testing::Values(
                             // a AND (b OR c)
                             ConditionCase{"1 == 2 AND 1 == 2 OR 1 == 1", "false"},
                             ConditionCase{"1 == 1 OR 1 == 2 AND 1 == 2", "true"},
                             // NOT (a AND b)
                             ConditionCase{"NOT 1 == 1 AND 1 == 2", "true"},
                             ConditionCase{"(1 == 1) AND NOT (2 < 1)", "true"},
                             ConditionCase{"\"a\" == \"a\" AND \"a\" != \"b\"", "true"}));

// The failing line is echoed with a caret under column 9, counted from 1, which is the ';' of #a =
// 1 +;.
TEST_F(Grammar, SyntaxErrorIsReportedWithLineCaretAndColumn) {
    Run("VAR #a;\n#a = 1 +;\n");
    EXPECT_THAT(recorder.Texts(4), ::testing::Contains("\n#a = 1 +;\n        ^\nParse error in 'script.tdl', line 2 column 9: syntax error, unexpected ';'\n"));
}

TEST_F(Grammar, ErrorOnTheFirstLineShowsNoLineAndListsWhatWasExpected) {
    Run("WAITMS ;\n");
    EXPECT_THAT(recorder.Texts(4),
                ::testing::Contains("\n\n       ^\nParse error in 'script.tdl', line 1 column 8: syntax error, unexpected ';', expecting INTEGER or VARNAME\n"));
}

TEST_F(Grammar, TabsAreShownAsBlanksAndUnterminatedStringsReported) {
    EXPECT_EQ(1, Run("WAITMS 1;\n\tLOG \"abc;\n"));
    EXPECT_THAT(recorder.Texts(4), ::testing::Contains("\n LOG \"abc;\n     ^\nParse error in 'script.tdl', line 2 column 6: String is not terminated\n\n"));
}

// Missing # or $ prefixes are reported with line and column, and so is a VAR inside a block.
// Unknown variables and maps are reported with the line only.
TEST_F(Grammar, NameChecks) {
    Run("VAR a;\n");
    EXPECT_THAT(LinesWith("Parse error"), ElementsAre(HasSubstr("column 5: Variable names must start with a # sign")));
    Run("MAP Led ON ANALOG OUT 1;\n");
    EXPECT_THAT(LinesWith("Parse error").back(), HasSubstr("column 5: MAP names must start with a $ sign"));
    Run("#b = 1;\n");
    EXPECT_THAT(recorder.Texts(4),
                ::testing::Contains("Parse error in line 1: The variable 'b' is unknown (names are case sensitive)"));
    Run("SET_DIGITAL [$nope] = 1;\n");
    EXPECT_THAT(recorder.Texts(4), ::testing::Contains("Parse error in line 1: Map name 'nope' is not defined"));
    Run("IF (1 == 1)\n  VAR #a;\nENDIF;\n");
    EXPECT_THAT(LinesWith("Parse error").back(), HasSubstr("line 2 column 3: Variables must be defined on top level"));
}

// Check resolves a map that is declared earlier in the same text.
TEST_F(Grammar, SyntaxCheckKnowsTheMapsItRead) {
    EXPECT_TRUE(Accepts("MAP $Led ON DIGITAL OUT GROUP 1, BIT 3;\nSET_DIGITAL [$Led] = ON;\n"));
}

// A flat chain of 400 additions passes and a chain of 10000 is refused, while 10000 nested
// parentheses around one value pass.
TEST_F(Grammar, DeepExpressionsAreRefusedLongOnesAccepted) {
    std::string sum = "VAR #a = 1";
    for (int i = 0; i < 400; ++i) sum += " + 1";
    EXPECT_TRUE(Accepts(sum + ";\n"));
    std::string deep = "VAR #a = 1";
    for (int i = 0; i < 10000; ++i) deep += " + 1";
    EXPECT_FALSE(Accepts(deep + ";\n"));
    EXPECT_THAT(LinesWith("Parse error").back(), HasSubstr("Expression is nested too deeply"));
    std::string nested = "VAR #b = ";
    for (int i = 0; i < 10000; ++i) nested += "(";
    nested += "1";
    for (int i = 0; i < 10000; ++i) nested += ")";
    EXPECT_TRUE(Accepts(nested + ";\n"));
}

// 5000 nested IF blocks are refused, with a block-depth message.
TEST_F(Grammar, DeepBlocksAreRefused) {
    std::string script;
    for (int i = 0; i < 5000; ++i) script += "IF (1 == 1)\n";
    for (int i = 0; i < 5000; ++i) script += "ENDIF;\n";
    EXPECT_FALSE(Accepts(script));
    EXPECT_THAT(LinesWith("Parse error").back(), HasSubstr("Blocks are nested too deeply"));
}

}  // namespace
}  // namespace calvex::test
