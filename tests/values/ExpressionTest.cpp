/*
 * Exercises the value nodes: constants, two-operand and one-operand nodes, variable references,
 * enumerated sets and value ranges. Each is read through GetIntValue, GetStringValue, IsString or
 * Evaluate. The helpers I, T and Dual build trees of owned nodes. Probe appends its name to a
 * shared journal on every read, so tests can see which operands are read, in what order and how
 * often. FakeServices collects the error reports and log lines, and Forget clears them between
 * cases so each expectation sees only its own reports.
 */
#include <gtest/gtest.h>

#include <climits>

#include "FakeServices.h"
#include "interpreter/ResultCodes.h"
#include "values/DualOperandExpression.h"
#include "values/OperatorCode.h"
#include "values/SetOfEnums.h"
#include "values/SingleOperandCondition.h"
#include "values/ValueRange.h"
#include "values/VariableReference.h"

namespace calvex {
namespace {

using test::FakeServices;

ExpressionPtr I(int32_t v) { return std::make_unique<TConstant>(v); }
ExpressionPtr T(std::u16string v) { return std::make_unique<TConstant>(std::move(v)); }
// Dual takes ownership of both operands; the right one may be null for a single-operand operator
// such as NOT, as the NOT tests use it.
ExpressionPtr Dual(ExpressionPtr l, int32_t op, ExpressionPtr r) {
    return std::make_unique<TDualOperandExpression>(std::move(l), op, std::move(r));
}

// Records every read in a shared journal, to check order and short-circuit.
class Probe : public TExpression {
public:
    // The journal is held by reference, so it must outlive the probe.
    Probe(char name, int32_t value, std::string& journal)
        : TExpression(NodeKind::Constant), name_(name), value_(value), journal_(journal) {}
    // Evaluate reads through GetIntValue, so an Evaluate call is journaled too.
    std::unique_ptr<TConstant> Evaluate(int32_t) override { return std::make_unique<TConstant>(GetIntValue(-1)); }
    int32_t GetIntValue(int32_t) override {
        journal_ += name_;
        return value_;
    }
    // Returns p, the same text the comparison test uses as its right operand, and still records
    // the read.
    std::u16string GetStringValue(int32_t) override {
        journal_ += name_;
        return u"p";
    }
    // Reporting false makes the surrounding node treat the probe as an integer operand.
    bool IsString() override { return false; }

private:
    char name_;
    int32_t value_;
    std::string& journal_;
};

class ExpressionTest : public testing::Test {
protected:
    FakeServices services;
};

struct IntCase {
    int32_t left;
    int32_t op;
    int32_t right;
    int32_t expected;
};

TEST_F(ExpressionTest, IntegerOperators) {
    // Arithmetic wraps at 32 bits: INT_MAX+1 is INT_MIN, 65536*65536 is 0, and INT_MIN / -1 gives
    // INT_MIN with remainder 0. Division truncates toward zero (-7/2 = -3, -7%2 = -1, 7%-2 = 1).
    // Shift counts act modulo 32 (1<<32 is 1, 1<<33 is 2, a count of -1 acts as 31), and >> keeps
    // the sign, so INT_MIN>>33 shifts by one. AND and OR give 1 for any nonzero result.
    const IntCase cases[] = {
        {1, kOpAnd, 2, 1},         {0, kOpAnd, 2, 0},          {0, kOpOr, 0, 0},
        {0, kOpOr, -3, 1},         {12, kOpBitAnd, 10, 8},     {12, kOpBitOr, 10, 14},
        {12, kOpBitXor, 10, 6},    {-1, kOpLess, 0, 1},        {0, kOpGreater, -1, 1},
        {5, kOpLessOrEqual, 5, 1}, {4, kOpGreaterOrEqual, 5, 0}, {5, kOpEqual, 5, 1},
        {5, kOpNotEqual, 5, 0},    {1, kOpPlus, 2, 3},         {INT_MAX, kOpPlus, 1, INT_MIN},
        {INT_MIN, kOpMinus, 1, INT_MAX}, {65536, kOpMultiply, 65536, 0}, {-3, kOpMultiply, 7, -21},
        {7, kOpDivide, 2, 3},      {-7, kOpDivide, 2, -3},     {-7, kOpModulo, 2, -1},
        {7, kOpModulo, -2, 1},     {INT_MIN, kOpDivide, -1, INT_MIN}, {INT_MIN, kOpModulo, -1, 0},
        {1, kOpShiftLeft, 32, 1},  {1, kOpShiftLeft, 33, 2},   {1, kOpShiftLeft, 31, INT_MIN},
        {-1, kOpShiftLeft, -1, INT_MIN}, {-8, kOpShiftRight, 1, -4}, {-1, kOpShiftRight, 31, -1},
        {INT_MIN, kOpShiftRight, 33, -1073741824},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " op " << c.op << " " << c.right);
        auto node = Dual(I(c.left), c.op, I(c.right));
        EXPECT_EQ(node->GetIntValue(-1), c.expected);
        // Integer operands under these operators never produce a text node.
        EXPECT_FALSE(node->IsString());
    }
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(ExpressionTest, TextAndIntegerMix) {
    // Equality with a text operand compares texts, so "5" equals 5 but "05" does not; the
    // comparison is case sensitive, so abc differs from ABC.
    EXPECT_EQ(Dual(T(u"5"), kOpEqual, I(5))->GetIntValue(-1), 1);
    EXPECT_EQ(Dual(T(u"05"), kOpEqual, I(5))->GetIntValue(-1), 0);
    EXPECT_EQ(Dual(T(u"05"), kOpNotEqual, I(5))->GetIntValue(-1), 1);
    EXPECT_EQ(Dual(T(u"05"), kOpLess, I(6))->GetIntValue(-1), 1);
    EXPECT_EQ(Dual(T(u"abc"), kOpEqual, T(u"ABC"))->GetIntValue(-1), 0);

    // + with a text operand concatenates in operand order; two integers add, and asking their sum
    // for text gives its decimal form.
    auto a1 = Dual(T(u"a"), kOpPlus, I(1));
    EXPECT_TRUE(a1->IsString());
    EXPECT_EQ(a1->GetStringValue(-1), u"a1");
    EXPECT_EQ(Dual(I(1), kOpPlus, T(u"a"))->GetStringValue(-1), u"1a");
    auto three = Dual(I(1), kOpPlus, I(2));
    EXPECT_FALSE(three->IsString());
    EXPECT_EQ(three->GetStringValue(-1), u"3");
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(ExpressionTest, TextOperandForIntegerOperatorIsReported) {
    // An integer-only operator with a text operand reports code 27 with the operator's name, and
    // the node evaluates to empty text; the logical and bitwise forms share the names AND and OR.
    const std::pair<int32_t, const char*> cases[] = {
        {kOpAnd, "AND"}, {kOpOr, "OR"},  {kOpBitAnd, "AND"}, {kOpBitOr, "OR"}, {kOpBitXor, "XOR"},
        {kOpMinus, "-"}, {kOpMultiply, "*"}, {kOpDivide, "/"}, {kOpModulo, "%"},
        {kOpShiftLeft, "<<"}, {kOpShiftRight, ">>"},
    };
    for (auto [op, name] : cases) {
        services.Forget();
        auto value = Dual(I(1), op, T(u"x"))->Evaluate(-1);
        EXPECT_TRUE(value->IsString());
        EXPECT_EQ(value->GetStringValue(-1), u"");
        ASSERT_EQ(services.errors.size(), 1u) << name;
        EXPECT_EQ(services.errors[0].code, 27);
        EXPECT_EQ(services.errors[0].text, name);
    }
    services.Forget();
    // A Dual with a null right operand serves as NOT, and a text operand is reported under the
    // name NOT.
    auto notText = Dual(T(u"x"), kOpNot, nullptr)->Evaluate(-1);
    EXPECT_EQ(services.errors.at(0).text, "NOT");
}

TEST_F(ExpressionTest, DivisionByZeroReportsOnceAndYieldsZero) {
    for (int32_t op : {kOpDivide, kOpModulo}) {
        services.Forget();
        // A zero divisor yields 0 and exactly one report with code 12.
        EXPECT_EQ(Dual(I(7), op, I(0))->GetIntValue(-1), 0);
        EXPECT_EQ(services.ErrorCodes(), std::vector<int>{12});
    }
}

TEST_F(ExpressionTest, EvaluationOrderAndShortCircuit) {
    struct Case {
        int32_t op;
        int32_t left;
        const char* journal;
    } cases[] = {
        {kOpAnd, 0, "L"},   {kOpAnd, 1, "LR"},     {kOpOr, 1, "L"},     {kOpOr, 0, "LR"},
        {kOpPlus, 1, "LR"}, {kOpDivide, 1, "RLR"}, {kOpModulo, 1, "RLR"},
    };
    for (const Case& c : cases) {
        std::string journal;
        Dual(std::make_unique<Probe>('L', c.left, journal), c.op, std::make_unique<Probe>('R', 3, journal))
            ->GetIntValue(-1);
        EXPECT_EQ(journal, c.journal) << "operator " << c.op;
    }
    std::string journal;
    Dual(std::make_unique<Probe>('L', 1, journal), kOpEqual, T(u"p"))->GetIntValue(-1);
    EXPECT_EQ(journal, "L");  // text comparison: right (a constant) first, then left
}

TEST_F(ExpressionTest, SingleOperandNodes) {
    // A single-operand comparison tests the reference value against the operand, reference on the
    // left: with operand 100, >= passes at reference 100 and fails at 99, and < passes at 99.
    auto node = [&](int32_t op, ExpressionPtr operand, int32_t reference = 0) {
        auto n = std::make_unique<TSingleOperandCondition>(services, op, std::move(operand));
        n->SetReferenceValue(reference);
        return n;
    };
    EXPECT_EQ(node(kOpNot, I(0))->GetIntValue(-1), 1);
    EXPECT_EQ(node(kOpNot, I(5))->GetIntValue(-1), 0);
    // ~0 is -1; ~ applied to the text 5 converts it first and gives -6; negating INT_MIN wraps
    // back to INT_MIN.
    EXPECT_EQ(node(kOpComplement, I(0))->GetIntValue(-1), -1);
    EXPECT_EQ(node(kOpComplement, T(u"5"))->GetIntValue(-1), -6);
    EXPECT_EQ(node(kOpMinus, I(INT_MIN))->GetIntValue(-1), INT_MIN);
    EXPECT_EQ(node(kOpMinus, I(4))->GetIntValue(-1), -4);
    EXPECT_EQ(node(kOpGreaterOrEqual, I(100), 100)->GetIntValue(-1), 1);
    EXPECT_EQ(node(kOpGreaterOrEqual, I(100), 99)->GetIntValue(-1), 0);
    EXPECT_EQ(node(kOpLess, I(100), 99)->GetIntValue(-1), 1);
    EXPECT_EQ(node(kOpIntCast, T(u"-12"))->GetIntValue(-1), -12);
    auto cast = node(kOpStringCast, I(42));
    EXPECT_TRUE(cast->IsString());
    EXPECT_EQ(cast->Evaluate(-1)->GetStringValue(-1), u"42");
    EXPECT_EQ(cast->GetIntValue(-1), 0);  // a STRING cast has no integer value
    // NOT with no operand yields 0 without any report.
    EXPECT_EQ(node(kOpNot, nullptr)->GetIntValue(-1), 0);
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(ExpressionTest, ReferenceValueReachesComparisonsBelowAnOperator) {
    // The NOT node passes its reference value down to the > node below it: 11 > 10 makes NOT give
    // 0, and 5 > 10 makes it give 1.
    auto inner = std::make_unique<TSingleOperandCondition>(services, kOpGreater, I(10));
    auto notNode = Dual(std::move(inner), kOpNot, nullptr);
    notNode->SetReferenceValue(11);
    EXPECT_EQ(notNode->GetIntValue(-1), 0);
    notNode->SetReferenceValue(5);
    EXPECT_EQ(notNode->GetIntValue(-1), 1);
}

TEST_F(ExpressionTest, LimitTest) {
    // A limit passes when low <= reference <= high with both ends included, so 90 and 110 pass and
    // 89 and 111 fail; an unknown name gives 0, and FindLimit reports code 39.
    services.limits[u"vcc"] = {90, 110};
    auto limits = std::make_unique<TSingleOperandCondition>(services, kOpLimits, T(u"vcc"));
    for (auto [reference, pass] : {std::pair{90, 1}, {110, 1}, {89, 0}, {111, 0}}) {
        limits->SetReferenceValue(reference);
        EXPECT_EQ(limits->GetIntValue(-1), pass) << reference;
    }
    auto unknown = std::make_unique<TSingleOperandCondition>(services, kOpLimits, T(u"none"));
    EXPECT_EQ(unknown->GetIntValue(-1), 0);
    EXPECT_EQ(services.ErrorCodes(), std::vector<int>{39});
}

TEST_F(ExpressionTest, TextThatIsNoNumberIsAStatementFailure) {
    // Text to integer conversion is strict: trailing letters, empty text, a leading space, a value
    // beyond 32 bits, a bare sign and a hex prefix each fail with kind kAbort, code 9 and one log
    // line.
    for (const char16_t* text : {u"12a", u"", u" 12", u"99999999999", u"-", u"0x10"}) {
        services.Forget();
        auto cast = std::make_unique<TSingleOperandCondition>(services, kOpIntCast, T(text));
        EXPECT_EQ(cast->GetIntValue(-1), 0);
        ASSERT_EQ(services.errors.size(), 1u);
        EXPECT_EQ(services.errors[0].kind, kAbort);
        EXPECT_EQ(services.errors[0].code, 9);
        ASSERT_EQ(services.logs.size(), 1u);
        EXPECT_EQ(services.logs[0].text, "The text '" + platform::ToUtf8(text) + "' is not an integer value");
    }
    services.Forget();
    // A leading + and both 32-bit extremes are accepted.
    EXPECT_EQ(T(u"+2147483647")->GetIntValue(-1), INT_MAX);
    EXPECT_EQ(T(u"-2147483648")->GetIntValue(-1), INT_MIN);
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(ExpressionTest, VariableReferences) {
    services.symbols.AddIntVariable(u"v", 6, false, false);
    services.symbols.AddStringVariable(u"t", u"txt", false, false);
    auto ref = [&](std::u16string name, int32_t bit = -1, ExpressionPtr index = nullptr) {
        return std::make_unique<TVariableReference>(services, std::move(name), std::move(index), bit);
    };
    // The second argument selects a bit: 6 is binary 110, so bit 0 is 0 and bit 1 is 1; bit 33
    // behaves as bit 1; read as text, a bit is its digit.
    EXPECT_EQ(ref(u"v")->GetIntValue(-1), 6);
    EXPECT_EQ(ref(u"v", 0)->GetIntValue(-1), 0);
    EXPECT_EQ(ref(u"v", 1)->GetIntValue(-1), 1);
    EXPECT_EQ(ref(u"v", 33)->GetIntValue(-1), 1);
    EXPECT_EQ(ref(u"v", 2)->GetStringValue(-1), u"1");
    EXPECT_TRUE(ref(u"t")->IsString());
    EXPECT_EQ(ref(u"t")->Evaluate(-1)->GetStringValue(-1), u"txt");
    EXPECT_TRUE(services.errors.empty());

    // An unknown name behaves as the integer 0; each of the two reads reports code 9, while
    // IsString adds no report.
    auto unknown = ref(u"V");
    EXPECT_FALSE(unknown->IsString());
    EXPECT_EQ(unknown->GetIntValue(-1), 0);
    EXPECT_EQ(unknown->GetStringValue(-1), u"0");
    EXPECT_EQ(services.logs.at(0).text, "The variable 'V' is unknown (names are case sensitive)");
    EXPECT_EQ(services.logs.at(0).level, 4);
    EXPECT_EQ(services.ErrorCodes(), (std::vector<int>{9, 9}));
}

TEST_F(ExpressionTest, EnumeratedSet) {
    // The first value fixes the set's type; Add refuses a value of the other type with a log line
    // and code 9, returns false and leaves the set unchanged, so adding 3 afterwards gives size 2.
    // The walk follows insertion order, GetNextInt fails past the end, and GetLastInt still gives
    // 3 after that.
    TSetOfEnums set(I(1));
    EXPECT_FALSE(set.Add(T(u"two")));
    EXPECT_EQ(services.logs.at(0).text,
              "All enumerated values must be of the same type as the first value.\nThe value \"two\" is not an integer.");
    EXPECT_EQ(services.ErrorCodes(), std::vector<int>{9});
    EXPECT_TRUE(set.Add(I(3)));
    EXPECT_EQ(set.Size(), 2u);
    int32_t v = 0;
    std::vector<int32_t> walked;
    for (bool ok = set.GetFirstInt(v); ok; ok = set.GetNextInt(v)) walked.push_back(v);
    EXPECT_EQ(walked, (std::vector<int32_t>{1, 3}));
    EXPECT_FALSE(set.GetNextInt(v));
    EXPECT_TRUE(set.GetLastInt(v));
    EXPECT_EQ(v, 3);

    services.Forget();
    TSetOfEnums texts(T(u"a"));
    EXPECT_FALSE(texts.Add(I(7)));
    EXPECT_EQ(services.logs.at(0).text,
              "All enumerated values must be of the same type as the first value.\nThe value <7> is not a string.");
    std::u16string s;
    EXPECT_TRUE(texts.IsString());
    EXPECT_TRUE(texts.GetFirstString(s));
    EXPECT_EQ(s, u"a");
    EXPECT_FALSE(texts.GetNextString(s));
}

// Collects at most limit values, a guard against a range that never ends.
std::vector<int32_t> Walk(int32_t start, int32_t end, int32_t step, size_t limit = 10) {
    TValueRange range(I(start), I(end), I(step));
    std::vector<int32_t> values;
    int32_t v = 0;
    for (bool ok = range.GetFirstInt(v); ok && values.size() < limit; ok = range.GetNextInt(v)) values.push_back(v);
    return values;
}

TEST_F(ExpressionTest, ValueRange) {
    // The end is included; a start above the end still yields the start once; step 4 from 0 to 10
    // stops at 8; near INT_MAX the walk stops without wrapping, so INT_MAX-5 with step 4 ends at
    // INT_MAX-1.
    EXPECT_EQ(Walk(1, 3, 1), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Walk(5, 3, 1), (std::vector<int32_t>{5}));
    EXPECT_EQ(Walk(0, 10, 4), (std::vector<int32_t>{0, 4, 8}));
    EXPECT_EQ(Walk(INT_MAX - 1, INT_MAX, 1), (std::vector<int32_t>{INT_MAX - 1, INT_MAX}));
    EXPECT_EQ(Walk(INT_MAX - 5, INT_MAX, 4), (std::vector<int32_t>{INT_MAX - 5, INT_MAX - 1}));
    TValueRange range(I(1), I(9), I(1));
    int32_t last = 0;
    EXPECT_TRUE(range.GetLastInt(last));
    EXPECT_EQ(last, 9);
    std::u16string text;
    EXPECT_FALSE(range.IsString());
    // A range holds only integers, so GetFirstString fails.
    EXPECT_FALSE(range.GetFirstString(text));
}

}  // namespace
}  // namespace calvex
