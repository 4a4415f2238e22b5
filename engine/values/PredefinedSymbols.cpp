/*
 * Writes the predefined scalar symbols into a symbol table from a PredefinedValues snapshot, in a
 * fixed order. ScalarDefiner picks DefineIntSymbol or DefineStringSymbol by the C++ type of each
 * value, through overload resolution, and always passes kNoIndex. Symbols not taken from the
 * snapshot start at 0 or the empty text.
 */
#include "values/PredefinedSymbols.h"

#include "values/SymbolTable.h"
#include "values/ValueText.h"

namespace calvex {

std::u16string FormatUShort(uint16_t value) { return IntToText(value); }

namespace {

// Defines one scalar symbol of the value's type.
struct ScalarDefiner {
    // Must outlive the definer.
    TSymbolTable& symbols;
    void operator()(std::u16string_view name, int32_t value) const { symbols.DefineIntSymbol(name, value, kNoIndex); }
    // A u"" literal converts to std::u16string but not to int32_t, so it selects this overload and
    // defines a text symbol.
    void operator()(std::u16string_view name, std::u16string value) const {
        symbols.DefineStringSymbol(name, std::move(value), kNoIndex);
    }
};

}  // namespace

void DefinePredefinedSymbols(TSymbolTable& symbols, const PredefinedValues& v) {
    const ScalarDefiner define{symbols};
    define(u"_TEST_NR_", v.testNumber);
    define(u"_NUM_OF_TESTS_", v.numberOfTests);
    // _IN_ and _OUT_ start at 0 whatever the snapshot holds.
    define(u"_IN_", 0);
    define(u"_OUT_", 0);
    define(u"_LIMIT_NAME_", u"");
    define(u"_LOW_LIMIT_", 0);
    define(u"_HIGH_LIMIT_", 0);
    define(u"_KVP_NAME_", u"");
    define(u"_KVP_VALUE_", u"");
    define(u"_KVP_UNIT_", u"");
    define(u"_ERROR_", 0);
    define(u"_SCRIPT_DIR_", v.scriptDirectory);
    define(u"_BOARD_POSITION_", v.boardPosition);
    define(u"_UUT_TYPE_", v.uutType);
    define(u"_SERIAL_NUMBER_", v.serialNumber);
    define(u"_SN_PREFIX_", v.snPrefix);
    define(u"_SN_COUNTER_", v.snCounter);
    define(u"_SN_SUFFIX_", v.snSuffix);
    define(u"_UUT_NR_", v.uutNumber);
    define(u"_NUM_OF_UUTS_", v.numberOfUuts);
    // Passed through as it is; PredefinedValues gives -1 when it is not set.
    define(u"_QTX_ID_", v.qtxId);
    define(u"_QTX_TYPE_", v.qtxType);
    define(u"_MODULE_ID_", v.moduleId);
    define(u"_EXPANSION_BOARD_ID_", v.expansionBoardId);
    define(u"_HEX_FILE_", v.hexFile);
    define(u"_PREVIOUS_TESTS_PASSED_", v.previousTestsPassed);
    define(u"_TEST_FAILED_", 0);
    define(u"_WAITED_", 0);
    define(u"_YEAR_", v.year);
    define(u"_MONTH_", v.month);
    define(u"_DAY_", v.day);
    define(u"_HOUR_", v.hour);
    define(u"_MINUTE_", v.minute);
    define(u"_HOST_NAME_", v.hostName);
    define(u"_CAN_RX_ID_", 0);
    define(u"_CAN_RX_DLC_", 0);
    // It calls DefineIntSymbol directly because ScalarDefiner would pass kNoIndex instead of 0.
    symbols.DefineIntSymbol(u"_CAN_RX_DATA_", 0, 0);  // an array
    define(u"_CAN_STATUS_", 0);
    define(u"_OPERATOR_NAME_", v.operatorName);
    define(u"_OPERATOR_CODE_", v.operatorCode);
    define(u"_COMPANY_NAME_", v.companyName);
    define(u"_COMPANY_CODE_", v.companyCode);
    define(u"_ORDER_NUMBER_", v.orderNumber);
    define(u"_ORDER_LINE_", v.orderLine);
    define(u"_ORDER_QTY_", v.orderQuantity);
}

}  // namespace calvex
