/*
 * Operator codes shared by the grammar's actions and the expression nodes, plus the integer
 * comparison for the ordering and equality codes.
 */
#pragma once

#include <cstdint>

namespace calvex {

// Operator codes of the expression nodes, as the grammar's actions give them.
enum OperatorCode : int32_t {
    // TextlessOperatorName and EvaluateInteger switch on these values, so a new code gives 0 until
    // it has a case there.
    kOpAnd = 0,
    kOpOr = 1,
    kOpNot = 2,
    kOpBitAnd = 3,
    kOpBitOr = 4,
    kOpBitXor = 5,
    kOpComplement = 6,
    kOpLess = 7,
    kOpGreater = 8,
    kOpLessOrEqual = 9,
    kOpGreaterOrEqual = 10,
    kOpEqual = 11,
    kOpNotEqual = 12,
    kOpPlus = 13,
    kOpMinus = 14,
    kOpMultiply = 15,
    kOpDivide = 16,
    kOpModulo = 17,
    kOpShiftLeft = 18,
    kOpShiftRight = 19,
    kOpIntCast = 20,
    kOpStringCast = 21,
    kOpLimits = 22,
};

// Integer comparison of codes 7-12.
inline bool Compare(int32_t code, int32_t left, int32_t right) {
    // Any other code gives false; EvaluateInteger turns the result into 1 or 0.
    switch (code) {
    case kOpLess: return left < right;
    case kOpGreater: return left > right;
    case kOpLessOrEqual: return left <= right;
    case kOpGreaterOrEqual: return left >= right;
    case kOpEqual: return left == right;
    case kOpNotEqual: return left != right;
    default: return false;
    }
}

}  // namespace calvex
