#include "values/PredefinedSymbols.h"

#include "values/SymbolTable.h"
#include "values/ValueText.h"

namespace calvex {
std::u16string FormatUShort(uint16_t value) { return IntToText(value); }

void DefinePredefinedSymbols(TSymbolTable& s, const PredefinedValues& v) {
    s.DefineIntSymbol(u"_TEST_NR_", v.testNumber, kNoIndex);
    s.DefineIntSymbol(u"_NUM_OF_TESTS_", v.numberOfTests, kNoIndex);
    s.DefineIntSymbol(u"_IN_", 0, kNoIndex);
    s.DefineIntSymbol(u"_OUT_", 0, kNoIndex);
    s.DefineStringSymbol(u"_LIMIT_NAME_", u"", kNoIndex);
    s.DefineIntSymbol(u"_LOW_LIMIT_", 0, kNoIndex);
    s.DefineIntSymbol(u"_HIGH_LIMIT_", 0, kNoIndex);
    s.DefineStringSymbol(u"_KVP_NAME_", u"", kNoIndex);
    s.DefineStringSymbol(u"_KVP_VALUE_", u"", kNoIndex);
    s.DefineStringSymbol(u"_KVP_UNIT_", u"", kNoIndex);
    s.DefineIntSymbol(u"_ERROR_", 0, kNoIndex);
    s.DefineStringSymbol(u"_SCRIPT_DIR_", v.scriptDirectory, kNoIndex);
    s.DefineIntSymbol(u"_BOARD_POSITION_", v.boardPosition, kNoIndex);
    s.DefineStringSymbol(u"_UUT_TYPE_", v.uutType, kNoIndex);
    s.DefineStringSymbol(u"_SERIAL_NUMBER_", v.serialNumber, kNoIndex);
    s.DefineStringSymbol(u"_SN_PREFIX_", v.snPrefix, kNoIndex);
    s.DefineStringSymbol(u"_SN_COUNTER_", v.snCounter, kNoIndex);
    s.DefineStringSymbol(u"_SN_SUFFIX_", v.snSuffix, kNoIndex);
    s.DefineIntSymbol(u"_UUT_NR_", v.uutNumber, kNoIndex);
    s.DefineIntSymbol(u"_NUM_OF_UUTS_", v.numberOfUuts, kNoIndex);
    s.DefineIntSymbol(u"_QTX_ID_", v.qtxId, kNoIndex);
    s.DefineStringSymbol(u"_QTX_TYPE_", v.qtxType, kNoIndex);
    s.DefineIntSymbol(u"_MODULE_ID_", v.moduleId, kNoIndex);
    s.DefineIntSymbol(u"_EXPANSION_BOARD_ID_", v.expansionBoardId, kNoIndex);
    s.DefineStringSymbol(u"_HEX_FILE_", v.hexFile, kNoIndex);
    s.DefineIntSymbol(u"_PREVIOUS_TESTS_PASSED_", v.previousTestsPassed, kNoIndex);
    s.DefineIntSymbol(u"_TEST_FAILED_", 0, kNoIndex);
    s.DefineIntSymbol(u"_WAITED_", 0, kNoIndex);
    s.DefineIntSymbol(u"_YEAR_", v.year, kNoIndex);
    s.DefineIntSymbol(u"_MONTH_", v.month, kNoIndex);
    s.DefineIntSymbol(u"_DAY_", v.day, kNoIndex);
    s.DefineIntSymbol(u"_HOUR_", v.hour, kNoIndex);
    s.DefineIntSymbol(u"_MINUTE_", v.minute, kNoIndex);
    s.DefineStringSymbol(u"_HOST_NAME_", v.hostName, kNoIndex);
    s.DefineIntSymbol(u"_CAN_RX_ID_", 0, kNoIndex);
    s.DefineIntSymbol(u"_CAN_RX_DLC_", 0, kNoIndex);
    s.DefineIntSymbol(u"_CAN_RX_DATA_", 0, 0);
    s.DefineIntSymbol(u"_CAN_STATUS_", 0, kNoIndex);
    s.DefineStringSymbol(u"_OPERATOR_NAME_", v.operatorName, kNoIndex);
    s.DefineStringSymbol(u"_OPERATOR_CODE_", v.operatorCode, kNoIndex);
    s.DefineStringSymbol(u"_COMPANY_NAME_", v.companyName, kNoIndex);
    s.DefineStringSymbol(u"_COMPANY_CODE_", v.companyCode, kNoIndex);
    s.DefineStringSymbol(u"_ORDER_NUMBER_", v.orderNumber, kNoIndex);
    s.DefineStringSymbol(u"_ORDER_LINE_", v.orderLine, kNoIndex);
    s.DefineIntSymbol(u"_ORDER_QTY_", v.orderQuantity, kNoIndex);
}

}  // namespace calvex
