#include "statements/config/ConfigCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

TTesterHardware& TConfigCmd::Hardware() const { return Interpreter()->GetTesterHardware(); }

bool TConfigCmd::Conclude(ResultCode code) {
    Interpreter()->SetLastCategory(kCategoryConfig);
    result_ = code;
    if (code == result::kSuccess) return true;
    return ReportFailure(kAbort, code);
}

}  // namespace calvex
