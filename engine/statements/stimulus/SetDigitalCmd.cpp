/*
 * Runs SET_DIGITAL: checks the bit range, evaluates the group and the value, and cuts the value to
 * the range's width. It then publishes the value in the output variable and writes it to the
 * board. The logged line shows a single bit or a first..last range, with the written value in hex.
 */
#include "statements/stimulus/SetDigitalCmd.h"

#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "statements/BitRange.h"

namespace calvex {

namespace {

// The value cut to `width` bits; 32 bits or more keep it whole.
uint32_t Masked(int32_t value, int64_t width) {
    const auto bits = static_cast<uint32_t>(value);
    // A width of 4 keeps the low four bits, so 0x1F becomes 0xF.
    return width >= 32 ? bits : bits & ((1u << width) - 1u);
}

}  // namespace

TSetDigitalCmd::TSetDigitalCmd(TInterpreter* interpreter, ExpressionPtr group, ExpressionPtr firstBit,
                               ExpressionPtr lastBit, ExpressionPtr value)
    : TStimulusCmd(interpreter),
      group_(std::move(group)),
      firstBit_(std::move(firstBit)),
      lastBit_(std::move(lastBit)),
      value_(std::move(value)) {}

bool TSetDigitalCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t first = firstBit_->GetIntValue(kNoIndex);
    const int32_t last = lastBit_ ? lastBit_->GetIntValue(kNoIndex) : first;
    const std::u16string error = BitRangeError(first, last);
    // A bad range that comes from a failed operand is not refused: the statement goes on and
    // writes 0.
    if (!error.empty() && !OperandFailed()) return Refuse(error);
    const int32_t group = group_->GetIntValue(kNoIndex);
    const int32_t written = value_->GetIntValue(kNoIndex);
    // A range read from a failed operand has no width to cut to.
    const uint32_t value = error.empty() ? Masked(written, int64_t{last} - first + 1) : 0;
    Interpreter()->SetOutInt(static_cast<int32_t>(value), kNoIndex);
    const ThwError_t code =
        Sent([&] { return Hardware().SetDigital(group, first, last, static_cast<int32_t>(value)); });
    const int success = code == kHwOk ? 1 : 0;
    if (first == last)
        LogFormat(kLogStatement, true, "(%3d) SET_DIGITAL[G%d bit %d] = 0x%x\tSuccess = %d", Line(), group, first, value,
                  success);
    else
        LogFormat(kLogStatement, true, "(%3d) SET_DIGITAL[G%d bit %d..%d] = 0x%x\tSuccess = %d", Line(), group, first,
                  last, value, success);
    return Conclude(code, kCategoryStimulus);
}

}  // namespace calvex
