// The value model's way to report a failure: the message is logged at the
// notice level, then counted through result code 9 (message already logged)
// or 8 (no location).
#pragma once

#include <string>

#include "interpreter/EngineStrings.h"
#include "values/ScriptServices.h"

namespace calvex {

constexpr int kNoticeLevel = 4;

// Logs resource `id` formatted with `args` (UTF-8 texts and ints) and
// reports `code` with `kind`.
template <typename... Args>
void ReportMessage(ScriptServices* services, int code, int kind, int id, Args... args) {
    if (!services) return;
    services->Log(EngineStrings().Format16(id, args...), kNoticeLevel);
    services->ReportError(kind, code, u"");
}

}  // namespace calvex
