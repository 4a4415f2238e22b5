// The symbols every script starts with, describing the run, the unit, the
// controller board, the clock and the operator's order.
#pragma once

#include <cstdint>
#include <string>

namespace calvex {

class TSymbolTable;

struct PredefinedValues {
    int32_t testNumber = 0;
    int32_t numberOfTests = 0;
    std::u16string scriptDirectory;
    int32_t boardPosition = 0;
    std::u16string uutType;
    std::u16string serialNumber;
    std::u16string snPrefix;
    std::u16string snCounter;
    std::u16string snSuffix;
    int32_t uutNumber = 0;
    int32_t numberOfUuts = 0;
    int32_t qtxId = -1;
    std::u16string qtxType;
    int32_t moduleId = 0;
    int32_t expansionBoardId = 0;
    std::u16string hexFile;
    int32_t previousTestsPassed = 0;
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    std::u16string hostName;
    std::u16string operatorName;
    std::u16string operatorCode;
    std::u16string companyName;
    std::u16string companyCode;
    std::u16string orderNumber;
    std::u16string orderLine;
    int32_t orderQuantity = 0;
};

// Where the values come from: the interpreter asks the executer, the tester
// hardware, the clock and its own order data.
class PredefinedSymbolProvider {
public:
    virtual ~PredefinedSymbolProvider() = default;
    virtual PredefinedValues CurrentValues(int32_t testNumber, int32_t numberOfTests) = 0;
};

// Defines the 45 predefined symbols, in their fixed order.
void DefinePredefinedSymbols(TSymbolTable& symbols, const PredefinedValues& values);

// "%hu" of a 16-bit value.
std::u16string FormatUShort(uint16_t value);

}  // namespace calvex
