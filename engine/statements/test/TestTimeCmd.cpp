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
    return Conclude(quiet, now, passed, line, kCategoryTest, EngineText::kTimeTestFailed);
}

}  // namespace calvex
