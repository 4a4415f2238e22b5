/*
 * Checks the built-in functions through TFunctionCall against FakeServices: integer and string
 * results, substring clamping, fixed case mapping, interpolation, and limit lookups that set
 * symbols or report codes. It also checks binding errors logged as the call is built, and that the
 * function table keeps its built-ins through a Clear unless told to drop them.
 */
#include <gtest/gtest.h>

#include <climits>

#include "FakeServices.h"
#include "values/DualOperandExpression.h"
#include "values/FunctionCall.h"

namespace calvex {
namespace {

using test::FakeServices;

ExpressionPtr I(int32_t v) { return std::make_unique<TConstant>(v); }
ExpressionPtr T(std::u16string v) { return std::make_unique<TConstant>(std::move(v)); }

class BuiltInFunctionTest : public testing::Test {
protected:
    // The fold expression moves each argument into the list in order. The call is then built
    // against services, so binding errors are recorded there.
    template <typename... Args>
    std::unique_ptr<TFunctionCall> Call(std::u16string name, Args... args) {
        ArgumentList list;
        (list.push_back(std::move(args)), ...);
        return std::make_unique<TFunctionCall>(services, std::move(name), std::move(list));
    }

    FakeServices services;
};

TEST_F(BuiltInFunctionTest, IntegerFunctions) {
    EXPECT_EQ(Call(u"abs", I(-5))->GetIntValue(-1), 5);
    // INT_MIN has no positive counterpart in 32 bits, so abs returns it unchanged.
    EXPECT_EQ(Call(u"abs", I(INT_MIN))->GetIntValue(-1), INT_MIN);
    EXPECT_EQ(Call(u"min", I(3), I(-4))->GetIntValue(-1), -4);
    EXPECT_EQ(Call(u"max", I(3), I(3))->GetIntValue(-1), 3);
    EXPECT_EQ(Call(u"max", I(-1), I(INT_MIN))->GetIntValue(-1), -1);
    EXPECT_EQ(Call(u"strlen", T(u""))->GetIntValue(-1), 0);
    // strlen of an integer counts the characters of its decimal text: 1234 gives 4. The result is
    // an integer, never a string.
    EXPECT_EQ(Call(u"strlen", I(1234))->GetIntValue(-1), 4);
    EXPECT_FALSE(Call(u"strlen", T(u"x"))->IsString());
    EXPECT_TRUE(services.errors.empty());
}

// The start is 1-based and clamped. 2 with count 3 gives "bcd"; 0 or -5 start at the first
// character; 7 is past the end and gives "". A count past the end stops there (5, 10 gives "ef").
// A zero or negative count gives "". INT_MIN with INT_MAX returns the whole text.
TEST_F(BuiltInFunctionTest, SubstringClamps) {
    struct Case {
        int32_t start, count;
        const char16_t* expected;
    } cases[] = {
        {2, 3, u"bcd"}, {0, 2, u"ab"}, {5, 10, u"ef"}, {7, 1, u""}, {3, 0, u""}, {6, 1, u"f"},
        {-5, 1, u"a"},  {1, -1, u""},  {INT_MIN, INT_MAX, u"abcdef"}, {INT_MAX, 1, u""},
    };
    for (const Case& c : cases) {
        auto call = Call(u"substring", T(u"abcdef"), I(c.start), I(c.count));
        EXPECT_TRUE(call->IsString());
        EXPECT_EQ(call->GetStringValue(-1), c.expected) << c.start << "," << c.count;
    }
}

TEST_F(BuiltInFunctionTest, TrimAndCase) {
    EXPECT_EQ(Call(u"trim", T(u" \t ab c\r\n"))->GetStringValue(-1), u"ab c");
    EXPECT_EQ(Call(u"trimleft", T(u"  ab  "))->GetStringValue(-1), u"ab  ");
    EXPECT_EQ(Call(u"trimright", T(u"  ab  "))->GetStringValue(-1), u"  ab");
    EXPECT_EQ(Call(u"uppercase", T(u"Abc"))->GetStringValue(-1), u"ABC");
    EXPECT_EQ(Call(u"lowercase", T(u"AbC1"))->GetStringValue(-1), u"abc1");
    // Fixed mapping beyond ASCII, whatever the machine's locale.
    EXPECT_EQ(Call(u"uppercase", T(u"äöüÿčšžłπж"))->GetStringValue(-1), u"ÄÖÜŸČŠŽŁΠЖ");
    EXPECT_EQ(Call(u"lowercase", T(u"ÄÖÜŸČŠŽŁΠЖ"))->GetStringValue(-1), u"äöüÿčšžłπж");
    // ß, ı, × and ÷ have no single upper-case counterpart in the mapping and stay as they are.
    EXPECT_EQ(Call(u"uppercase", T(u"ßı×÷"))->GetStringValue(-1), u"ßı×÷");
}

// "#v:04d#" is replaced by v's value 12 in 04d format, giving "0012".
TEST_F(BuiltInFunctionTest, EvaluateInterpolates) {
    services.symbols.AddIntVariable(u"v", 12, false, false);
    EXPECT_EQ(Call(u"evaluate", T(u"v=#v:04d#"))->GetStringValue(-1), u"v=0012");
}

// lowlimit returns the low value 10 and also stores it in _LOW_LIMIT_, with the name in
// _LIMIT_NAME_. Used as an operand it combines with 1 to give 11. highlimit gives 0 both times:
// "vcc" has no high value (code 41) and "none" is not defined (code 39).
TEST_F(BuiltInFunctionTest, Limits) {
    services.limits[u"vcc"] = {10, {}};
    auto low = Call(u"lowlimit", T(u"vcc"));
    EXPECT_EQ(low->GetIntValue(-1), 10);
    EXPECT_EQ(services.symbols.Find(u"_LOW_LIMIT_")->GetIntValue(-1), 10);
    EXPECT_EQ(services.symbols.Find(u"_LIMIT_NAME_")->GetStringValue(-1), u"vcc");
    TDualOperandExpression plus(std::move(low), 13, I(1));
    EXPECT_EQ(plus.GetIntValue(-1), 11);

    EXPECT_EQ(Call(u"highlimit", T(u"vcc"))->GetIntValue(-1), 0);
    EXPECT_EQ(Call(u"highlimit", T(u"none"))->GetIntValue(-1), 0);
    EXPECT_EQ(services.ErrorCodes(), (std::vector<int>{41, 39}));
}

// An unknown name, including a case mismatch, and a wrong argument count are both logged when the
// call is built, each with code 9. Such a call then yields 0 or "" and is not a string.
TEST_F(BuiltInFunctionTest, BindingErrors) {
    auto unknown = Call(u"Abs", I(-5));
    EXPECT_EQ(services.logs.at(0).text, "The function 'Abs' is unknown (names are case sensitive)");
    EXPECT_EQ(unknown->GetIntValue(-1), 0);
    EXPECT_FALSE(unknown->IsString());

    auto oneArgument = Call(u"min", I(3));
    EXPECT_EQ(services.logs.at(1).text, "Expecting 2 parameters for function 'min' (1 were specified)");
    EXPECT_EQ(services.logs.at(1).level, 4);
    EXPECT_EQ(services.ErrorCodes(), (std::vector<int>{9, 9}));
    EXPECT_EQ(oneArgument->GetIntValue(-1), 0);  // reads only the argument it has
    EXPECT_EQ(Call(u"substring")->GetStringValue(-1), u"");
}

// The table starts with 13 built-ins. Clear(false) removes only the added function; Clear(true)
// removes everything.
TEST_F(BuiltInFunctionTest, TableKeepsBuiltInsAcrossClear) {
    EXPECT_EQ(services.functions.Size(), 13u);
    services.functions.Add(u"user", ValueType_t::Integer, {}, nullptr);
    EXPECT_EQ(services.functions.Find(u"user")->Call({})->GetIntValue(-1), 0);
    services.functions.Clear(false);
    EXPECT_EQ(services.functions.Size(), 13u);
    EXPECT_EQ(services.functions.Find(u"user"), nullptr);
    services.functions.Clear(true);
    EXPECT_EQ(services.functions.Size(), 0u);
}

}  // namespace
}  // namespace calvex
