#include "statements/stimulus/ChannelOutputCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

TChannelOutputCmd::TChannelOutputCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr value,
                                     const char* keyword, const char* unit, bool valueFirst)
    : TStimulusCmd(interpreter),
      channel_(std::move(channel)),
      value_(std::move(value)),
      keyword_(keyword),
      unit_(unit),
      valueFirst_(valueFirst) {}

bool TChannelOutputCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    int32_t channel = 0;
    int32_t value = 0;
    if (valueFirst_) {
        value = value_->GetIntValue(kNoIndex);
        channel = channel_->GetIntValue(kNoIndex);
    } else {
        channel = channel_->GetIntValue(kNoIndex);
        value = value_->GetIntValue(kNoIndex);
    }
    Interpreter()->SetOutInt(value, kNoIndex);
    const ThwError_t code = Apply(Hardware(), channel, value);
    LogFormat(kLogStatement, true, "(%3d) %s[%d] = %d%s\tSuccess = %d", Line(), keyword_, channel, value, unit_,
              code == kHwOk ? 1 : 0);
    return Conclude(code, kCategoryStimulus);
}

}  // namespace calvex
