// An integer literal that does not fit 32 bits is a syntax error on its
// line and its statement never runs; one from 2147483648 to 4294967295
// keeps its 32-bit pattern, and arithmetic on literals wraps.
#include "CommandFixture.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// One literal row: a script and its expected Run result. It also gives the statement lines logged
// in order, the driver calls made, and the tail of the parse error.
struct LiteralCase {
    const char* name;
    std::string script;
    int result;
    // Statements before the bad one still run and log. The literal's own statement never logs, so
    // a script failing on its first line expects none.
    std::vector<std::string> lines;
    // Each expected call gives its name, its arguments and its success. A refused literal must
    // leave no call of its own.
    std::vector<DriverCall> calls;
    const char* error;  // the end of the parse error, or "" when the script runs
};

// Makes gtest print a row by its name in failure messages, not as raw struct bytes.
void PrintTo(const LiteralCase& c, std::ostream* out) { *out << c.name; }

class NumberLiteralTable : public CommandFixture, public ::testing::WithParamInterface<LiteralCase> {};

TEST_P(NumberLiteralTable, RefusedOrSentWithItsBits) {
    const LiteralCase& c = GetParam();
    // Streaming the script attaches it to any failure, so the failing row shows up even among many
    // instantiations.
    EXPECT_EQ(c.result, Run(c.script)) << c.script;
    EXPECT_THAT(StatementLines(), ElementsAreArray(c.lines)) << c.script;
    EXPECT_THAT(driver->Calls(), ElementsAreArray(c.calls)) << c.script;
    // The parse error carries a "line L column C:" prefix, so it is matched as a substring of the
    // texts recorded under 4.
    if (*c.error) {
        EXPECT_THAT(recorder.Texts(4), Contains(HasSubstr(c.error))) << c.script;
    } else {
        // A literal that fits must run with no explanation at all.
        EXPECT_THAT(Explanations(), IsEmpty()) << c.script;
    }
}

// A 1 followed by 32 zeros is 2^32, one bit more than 32.
const std::string k33Bits = "1" + std::string(32, '0');
// Thirty-two ones is 0xFFFFFFFF, the widest pattern that still fits.
const std::string k32Ones(32, '1');

// The column points at the literal: "SET_ANALOG [1] = " takes 17 characters, so the number starts
// at column 18. Fitting values keep their bits as a signed 32-bit value: 4294967295 = 0xFFFFFFFF
// is sent as -1, and 2147483648 = 0x80000000 becomes INT32_MIN. Leading zeros do not count toward
// the width, so 0x00000000FFFFFFFF is also -1. In ArithmeticWraps, 4294967295 + 2 wraps to 1,
// which both the VAR line and the SetAnalog call show.
INSTANTIATE_TEST_SUITE_P(
    Literals, NumberLiteralTable,
    ::testing::Values(
        LiteralCase{
            "DecimalAboveRange", "SET_ANALOG [1] = 4294968796;", 1, {}, {}, "line 1 column 18: Number is out of range"},
        LiteralCase{"DecimalJustAboveRange",
                    "SET_ANALOG [1] = 1;\nSET_ANALOG [2] = 4294967296;",
                    1,
                    {"(  1) SET_ANALOG[1] = 1 mV\tSuccess = 1"},
                    {{"SetAnalog", {1, 1}, true}},
                    "line 2 column 18: Number is out of range"},
        LiteralCase{"ExpectedValue",
                    "TEST_ANALOG [1] EXPECT == 4294968530;",
                    1,
                    {},
                    {},
                    "line 1 column 27: Number is out of range"},
        LiteralCase{"ComparedBound",
                    "TEST_ANALOG [1] EXPECT < 4294967296;",
                    1,
                    {},
                    {},
                    "line 1 column 26: Number is out of range"},
        LiteralCase{"JudgedLimitValue",
                    "CONFIG_LIMITS [\"v\"] LOW = 0, HIGH = 2000;\nTEST_LIMITS [\"v\"] ON 4294968796;",
                    1,
                    {"(  1) CONFIG_LIMITS['v'] LOW = 0, HIGH = 2000\tSuccess = 1"},
                    {},
                    "line 2 column 22: Number is out of range"},
        LiteralCase{"HexOver32Bits",
                    "SET_DIGITAL [GROUP 1, BIT 1 .. 32] = 0x1FFFFFFFF;",
                    1,
                    {},
                    {},
                    "line 1 column 38: Number is out of range"},
        LiteralCase{"BinaryOver32Bits",
                    "SET_ANALOG [1] = 0b" + k33Bits + ";",
                    1,
                    {},
                    {},
                    "line 1 column 18: Number is out of range"},
        LiteralCase{"BitNumberOver32Bits",
                    "VAR #a = 1;\nSET_ANALOG [1] = #a.4294967297;",
                    1,
                    {"(  1)  VAR a = 1"},
                    {},
                    "line 2 column 20: Number is out of range"},
        LiteralCase{
            "FractionOver32Bits", "SET_ANALOG [1] = 3000000.5;", 1, {}, {}, "line 1 column 18: Number is out of range"},
        LiteralCase{"DecimalTop",
                    "SET_ANALOG [1] = 4294967295;",
                    0,
                    {"(  1) SET_ANALOG[1] = -1 mV\tSuccess = 1"},
                    {{"SetAnalog", {1, -1}, true}},
                    ""},
        LiteralCase{"DecimalSignBit",
                    "SET_ANALOG [1] = 2147483648;",
                    0,
                    {"(  1) SET_ANALOG[1] = -2147483648 mV\tSuccess = 1"},
                    {{"SetAnalog", {1, INT32_MIN}, true}},
                    ""},
        LiteralCase{"HexWithLeadingZeros",
                    "SET_ANALOG [1] = 0x00000000FFFFFFFF;",
                    0,
                    {"(  1) SET_ANALOG[1] = -1 mV\tSuccess = 1"},
                    {{"SetAnalog", {1, -1}, true}},
                    ""},
        LiteralCase{"Binary32Ones",
                    "SET_ANALOG [1] = 0b" + k32Ones + ";",
                    0,
                    {"(  1) SET_ANALOG[1] = -1 mV\tSuccess = 1"},
                    {{"SetAnalog", {1, -1}, true}},
                    ""},
        LiteralCase{"ArithmeticWraps",
                    "VAR #w = 4294967295 + 2;\nSET_ANALOG [1] = #w;",
                    0,
                    {"(  1)  VAR w = 1", "(  2) SET_ANALOG[1] = 1 mV\tSuccess = 1"},
                    {{"SetAnalog", {1, 1}, true}},
                    ""}),
    [](const ::testing::TestParamInfo<LiteralCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
