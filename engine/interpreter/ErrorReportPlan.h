// What TInterpreter::ReportError must do for one report, worked out without
// the interpreter so that the rules can be checked on their own.
#pragma once

#include <string>
#include <vector>

#include "interpreter/ResultCodes.h"

namespace calvex {

struct ErrorReportRequest {
    int32_t kind = kAbort;
    ResultCode code = 0;
    bool hasStatement = false;
    std::u16string statementText;  // the statement's own text (the question of ASK)
    int32_t line = 0;              // the statement's line, else the scanner's
    std::u16string text;           // parameter of the messages that take one
    int32_t fileLine = 0;          // the line of the named file the fault is on, else 0
    std::u16string scriptName;
    int32_t runState = kRunning;
    bool countSuppressed = false;
};

struct PlannedLogLine {
    std::u16string text;
    int level;
};

struct ErrorReportPlan {
    bool count = false;                 // add one to the error count
    std::vector<PlannedLogLine> lines;  // logged at their level, without expansion
    int32_t runState = kRunning;        // the run state afterwards
};

ErrorReportPlan PlanErrorReport(const ErrorReportRequest& request);

}  // namespace calvex
