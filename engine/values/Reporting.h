// The value model's way to report a failure: the message is logged at the
// notice level, then counted through result code 9 (message already logged)
// or 8 (no location).
#pragma once

#include <string>

#include "texts/EngineStrings.h"
#include "texts/LogLevels.h"
#include "values/ScriptServices.h"

namespace calvex {

// Logs resource `id` formatted with `args` (UTF-8 texts and ints) and
// reports `code` with `kind`.
template <typename... Args>
void ReportMessage(ScriptServices* services, int code, int kind, EngineText id, Args... args) {
    if (!services) return;
    services->Log(EngineStrings().Format16(id, args...), kLogExplain);
    services->ReportError(kind, code, u"");
}

}  // namespace calvex
