/*
 * Checks TVariable and TSymbolTable: sparse arrays, index handling for scalars, switching a
 * variable between integer and text, global variables across Clear, replacement by name,
 * DefineIntSymbol, and the predefined symbol set. The fixture's symbols alias the table inside
 * FakeServices, so variables added here are the ones the services find and report on.
 * AddIntVariable and AddStringVariable take the name, the value, then a global flag and an array
 * flag, as the Clear and array tests show.
 */
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "values/PredefinedSymbols.h"

namespace calvex {
namespace {

using test::FakeServices;

class VariableTest : public testing::Test {
protected:
    FakeServices services;
    TSymbolTable& symbols = services.symbols;
};

TEST_F(VariableTest, ArrayEntriesAreSparse) {
    TVariable* a = symbols.AddIntVariable(u"a", 0, false, true);
    // Entries exist only where they are set, and negative indexes are valid keys.
    a->SetIntValue(10, 0);
    a->SetIntValue(12, 2);
    a->SetIntValue(-30, -3);
    a->SetIntValue(99, -1);  // no index: ignored
    EXPECT_EQ(a->GetIntValue(2), 12);
    EXPECT_EQ(a->GetIntValue(-3), -30);
    EXPECT_TRUE(services.errors.empty());

    // Reading an unset entry gives 0 with a log line and code 9; reading the array with no index
    // gives empty text with a level-4 log line and a second code 9.
    EXPECT_EQ(a->GetIntValue(5), 0);
    EXPECT_EQ(services.logs.at(0).text, "The specified array entry 'a[5]' has never been initialized");
    EXPECT_EQ(a->GetStringValue(-1), u"");
    EXPECT_EQ(services.logs.at(1).text, "No index specified for array variable 'a'");
    EXPECT_EQ(services.logs.at(1).level, 4);
    EXPECT_EQ(services.ErrorCodes(), (std::vector<int>{9, 9}));
}

TEST_F(VariableTest, ScalarIgnoresTheIndex) {
    TVariable* v = symbols.AddIntVariable(u"v", 4, false, false);
    // A scalar ignores the index on both reads and writes.
    EXPECT_EQ(v->GetIntValue(7), 4);
    v->SetIntValue(5, 3);
    EXPECT_EQ(v->GetIntValue(-1), 5);
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(VariableTest, TypeSwitchKeepsEveryEntryReadable) {
    TVariable* a = symbols.AddIntVariable(u"a", 0, false, true);
    a->SetIntValue(1234, 0);
    // Writing a text entry makes the whole array report IsString, yet entry 0 still reads both as
    // 1234 and as its text; writing an integer switches the array back.
    a->SetStringValue(u"text", 1);
    EXPECT_TRUE(a->IsString());
    EXPECT_EQ(a->GetStringValue(0), u"1234");
    EXPECT_EQ(a->GetIntValue(0), 1234);
    EXPECT_EQ(a->GetStringValue(1), u"text");
    a->SetIntValue(7, 1);
    EXPECT_FALSE(a->IsString());
    EXPECT_EQ(a->GetIntValue(1), 7);

    TVariable* s = symbols.AddStringVariable(u"s", u"12", false, false);
    // A text variable holding 12 reads as the integer 12, and after an integer write Evaluate
    // returns a constant of the new type.
    EXPECT_EQ(s->GetIntValue(-1), 12);
    s->SetIntValue(3, -1);
    EXPECT_EQ(s->GetStringValue(-1), u"3");
    EXPECT_EQ(s->Evaluate(-1)->GetIntValue(-1), 3);
    s->SetStringValue(u"x", -1);
    EXPECT_TRUE(s->Evaluate(-1)->IsString());
    EXPECT_EQ(s->Evaluate(-1)->GetStringValue(-1), u"x");
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(VariableTest, GlobalVariablesSurviveClear) {
    symbols.AddIntVariable(u"kept", 42, true, false);
    symbols.AddIntVariable(u"gone", 1, false, false);
    // Clear(false) drops only the non-global variables, and Clear(true) drops every variable.
    symbols.Clear(false);
    ASSERT_NE(symbols.Find(u"kept"), nullptr);
    EXPECT_EQ(symbols.Find(u"kept")->GetIntValue(-1), 42);
    EXPECT_EQ(symbols.Find(u"gone"), nullptr);
    symbols.Clear(true);
    EXPECT_EQ(symbols.Size(), 0u);
}

TEST_F(VariableTest, NamesAreCaseSensitiveAndReplaced) {
    symbols.AddIntVariable(u"Count", 1, false, false);
    symbols.AddIntVariable(u"count", 2, false, false);
    EXPECT_EQ(symbols.Find(u"Count")->GetIntValue(-1), 1);
    EXPECT_EQ(symbols.Find(u"count")->GetIntValue(-1), 2);
    // Adding an existing name replaces that variable, even with a different type, so the count
    // stays 2.
    symbols.AddStringVariable(u"count", u"x", false, false);
    EXPECT_EQ(symbols.Find(u"count")->GetStringValue(-1), u"x");
    EXPECT_EQ(symbols.Size(), 2u);
}

TEST_F(VariableTest, DefineSymbolAddsOrSets) {
    // Index -1 defines a scalar, and index 0 or higher defines an array that is not global; a
    // later call on the same name sets the value at the given index.
    symbols.DefineIntSymbol(u"_X_", 5, -1);
    EXPECT_FALSE(symbols.Find(u"_X_")->IsArray());
    symbols.DefineIntSymbol(u"_X_", 6, -1);
    EXPECT_EQ(symbols.Find(u"_X_")->GetIntValue(-1), 6);
    symbols.DefineIntSymbol(u"_A_", 0, 0);
    EXPECT_TRUE(symbols.Find(u"_A_")->IsArray());
    EXPECT_FALSE(symbols.Find(u"_A_")->IsGlobal());
    symbols.DefineIntSymbol(u"_A_", 8, 3);
    EXPECT_EQ(symbols.Find(u"_A_")->GetIntValue(3), 8);
}

// Supplies fixed values for the predefined symbols; fields it leaves unset, such as the one behind
// _QTX_ID_, read back as -1 in the checks below.
class RecordedOrder : public PredefinedSymbolProvider {
public:
    PredefinedValues CurrentValues(int32_t testNumber, int32_t numberOfTests) override {
        PredefinedValues v;
        v.testNumber = testNumber;
        v.numberOfTests = numberOfTests;
        v.month = 1;
        v.year = 2026;
        v.serialNumber = u"SN-1";
        v.orderQuantity = 25;
        return v;
    }
};

TEST_F(VariableTest, PredefinedSymbols) {
    RecordedOrder provider;
    symbols.AddIntVariable(u"g", 1, true, false);
    DefinePredefinedSymbols(symbols, provider.CurrentValues(3, 7));
    // 46 entries: the 45 predefined names below plus the global g. None of the predefined ones is
    // global, so Clear(false) at the end keeps only g.
    EXPECT_EQ(symbols.Size(), 46u);
    const char16_t* names[] = {
        u"_TEST_NR_", u"_NUM_OF_TESTS_", u"_IN_", u"_OUT_", u"_LIMIT_NAME_", u"_LOW_LIMIT_", u"_HIGH_LIMIT_",
        u"_KVP_NAME_", u"_KVP_VALUE_", u"_KVP_UNIT_", u"_ERROR_", u"_SCRIPT_DIR_", u"_BOARD_POSITION_",
        u"_UUT_TYPE_", u"_SERIAL_NUMBER_", u"_SN_PREFIX_", u"_SN_COUNTER_", u"_SN_SUFFIX_", u"_UUT_NR_",
        u"_NUM_OF_UUTS_", u"_QTX_ID_", u"_QTX_TYPE_", u"_MODULE_ID_", u"_EXPANSION_BOARD_ID_", u"_HEX_FILE_",
        u"_PREVIOUS_TESTS_PASSED_", u"_TEST_FAILED_", u"_WAITED_", u"_YEAR_", u"_MONTH_", u"_DAY_", u"_HOUR_",
        u"_MINUTE_", u"_HOST_NAME_", u"_CAN_RX_ID_", u"_CAN_RX_DLC_", u"_CAN_RX_DATA_", u"_CAN_STATUS_",
        u"_OPERATOR_NAME_", u"_OPERATOR_CODE_", u"_COMPANY_NAME_", u"_COMPANY_CODE_", u"_ORDER_NUMBER_",
        u"_ORDER_LINE_", u"_ORDER_QTY_"};
    for (const char16_t* name : names) {
        TVariable* v = symbols.Find(name);
        ASSERT_NE(v, nullptr) << platform::ToUtf8(name);
        EXPECT_FALSE(v->IsGlobal());
    }
    EXPECT_EQ(symbols.Find(u"_TEST_NR_")->GetIntValue(-1), 3);
    EXPECT_EQ(symbols.Find(u"_NUM_OF_TESTS_")->GetIntValue(-1), 7);
    // The month was given as the integer 1 and reads back as the text 1.
    EXPECT_EQ(symbols.Find(u"_MONTH_")->GetStringValue(-1), u"1");
    EXPECT_EQ(symbols.Find(u"_YEAR_")->GetIntValue(-1), 2026);
    EXPECT_EQ(symbols.Find(u"_QTX_ID_")->GetIntValue(-1), -1);
    EXPECT_TRUE(symbols.Find(u"_SERIAL_NUMBER_")->IsString());
    EXPECT_EQ(symbols.Find(u"_ORDER_QTY_")->GetIntValue(-1), 25);
    EXPECT_TRUE(services.errors.empty());

    // _CAN_RX_DATA_ is an array with no entries yet, so reading entry 0 gives 0 and logs that it
    // was never initialized.
    EXPECT_EQ(symbols.Find(u"_CAN_RX_DATA_")->GetIntValue(0), 0);
    EXPECT_EQ(services.logs.at(0).text, "The specified array entry '_CAN_RX_DATA_[0]' has never been initialized");

    symbols.Clear(false);
    EXPECT_EQ(symbols.Size(), 1u);  // only the GLOBAL one
}

TEST(FormatUShort, PlainDecimal) {
    // Both 0 and 65535 print as plain decimal with no padding.
    EXPECT_EQ(FormatUShort(0), u"0");
    EXPECT_EQ(FormatUShort(65535), u"65535");
}

}  // namespace
}  // namespace calvex
