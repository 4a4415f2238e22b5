/*
 * Runs SET_KVP: it evaluates key, value and the optional unit and logs key and value. It then
 * hands them with the tag to the interpreter, with empty strings for the last two arguments.
 */
#include "statements/messages/SetKvpCmd.h"

#include "interpreter/Interpreter.h"
#include "platform/Text.h"

namespace calvex {

TSetKvpCmd::TSetKvpCmd(TInterpreter* interpreter, ExpressionPtr key, ExpressionPtr value, ExpressionPtr unit,
                       int32_t tag)
    : TCmd(interpreter), key_(std::move(key)), value_(std::move(value)), unit_(std::move(unit)), tag_(tag) {}

bool TSetKvpCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const std::u16string key = key_->GetStringValue(kNoIndex);
    const std::u16string value = value_->GetStringValue(kNoIndex);
    const std::u16string unit = unit_ ? unit_->GetStringValue(kNoIndex) : u"";
    LogFormat(kLogStatement, false, "(%3d) SET_KVP KEY = \"%s\", VALUE = %s\t", Line(), platform::ToUtf8(key).c_str(),
              platform::ToUtf8(value).c_str());
    // A refusal from the host becomes kKeyValueNotStored.
    const ResultCode code = Sent([&] {
        return Interpreter()->ReportKeyValue(key, value, unit, tag_, u"", u"") ? result::kSuccess
                                                                               : result::kKeyValueNotStored;
    });
    if (code == result::kSuccess) return true;
    // The statement has no reaction of its own: any code other than success is reported as an
    // abort and stops the chain.
    ReportFailure(kAbort, code);
    return false;
}

}  // namespace calvex
