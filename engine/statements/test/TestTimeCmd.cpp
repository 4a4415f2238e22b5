#include "statements/test/TestTimeCmd.h"

#include "interpreter/Interpreter.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {

TTestTimeCmd::TTestTimeCmd(TInterpreter* interpreter, ExpressionPtr expectation, int32_t mode,
                           const std::string& message, ExpressionPtr kvp)
    : TJudgedTestCmd(interpreter, std::move(expectation), mode, message, std::move(kvp), nullptr) {}

bool TTestTimeCmd::ExecuteOne(int quiet) {
    if (!PassBreakpoint()) return false;
    // The 32-bit millisecond counter, as the script sees it.
    const auto now = static_cast<int32_t>(platform::TickCount());
    Interpreter()->SetInInt(now, kNoIndex);
    const bool passed = Passes(now);
    const auto line = [&](int verdict) {
        return platform::Format("(%3d) TEST_TIME\tTime = %d, Success = %d", Line(), now, verdict);
    };
    // It takes no sample of the board: the category stays, so that a reading
    // after it waits for a fresh sample when one before it would have.
    return Conclude(quiet, now, passed, line, Interpreter()->LastCategory(), EngineText::kTimeTestFailed);
}

}  // namespace calvex
