/*
 * Runs REPAIR: it asks the interpreter to record the item with its class and logs the outcome with
 * the class as text. A refused item always aborts. A recorded one is logged as a failure, then
 * reported under the statement's reaction.
 */
#include "statements/messages/RepairCmd.h"

#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {
namespace {

// Names the class for the log lines; any value other than visual or electrical prints as Mixed.
const char* ClassText(int32_t repairClass) {
    switch (repairClass) {
    case kRepairVisual: return "Visual";
    case kRepairElectrical: return "Electrical";
    default: return "Mixed";
    }
}

}  // namespace

TRepairCmd::TRepairCmd(TInterpreter* interpreter, std::u16string text, int32_t repairClass, int32_t mode)
    : TCmd(interpreter), text_(std::move(text)), class_(repairClass), mode_(mode) {}

bool TRepairCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const std::string text = platform::ToUtf8(text_);
    const bool ok = interpreter.Repair(text_, class_) != 0;
    interpreter.SetLastCategory(kCategoryFlow);
    LogFormat(kLogStatement, false, "(%3d) REPAIR \"%s\", type = %s, Success = %d", Line(), text.c_str(),
              ClassText(class_), ok ? 1 : 0);
    if (!ok) {
        LogLine(EngineStrings().Text16(EngineText::kRepairFailed), kLogExplain, false);
        // A refused item aborts whatever the statement's reaction is; the report's answer is
        // ignored and false stops the chain regardless.
        ReportFailure(kAbort, result::kMessageLogged);
        return false;
    }
    LogLine(EngineStrings().Format16(EngineText::kRepairAdded, text.c_str(), ClassText(class_)), kLogFailure, false);
    // With ABORT or ABORT_ALL the report has stopped the script: nothing
    // after the repair item runs.
    return ReportFailure(mode_, result::kMessageLogged);
}

}  // namespace calvex
