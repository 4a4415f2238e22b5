// The levels engine lines are logged at: the host's log kinds (VelLogKind),
// under the names the interpreter and the statements write them with.
#pragma once

#include <cstdint>

#include "calvex/Calvex.h"

namespace calvex {

enum LogLevel : int32_t {
    kLogTrace = VelLogInfo,        // data traces, LOG without RECORD
    kLogFailure = VelLogFailure,   // failure explanations the report counts
    kLogStatement = VelLogDebug,   // statement lines (the test log stamps them)
    kLogExplain = VelLogError,     // argument and name errors
    kLogRecord = VelLogPlain,      // LOG with RECORD = ON
};

}  // namespace calvex
