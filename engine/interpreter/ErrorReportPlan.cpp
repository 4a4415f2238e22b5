/*
 * Turns one error report into a plan, without touching the interpreter: the log lines to write,
 * whether the error count goes up, and the run state afterwards. PlanErrorReport looks up the
 * result code's ResultCodeInfo. Its message form decides whether a message line is built, and from
 * which text. A location line naming the script line and script name comes after it whenever the
 * form is not kNone. TInterpreter::ReportError fills the request from its own state, writes the
 * planned lines without expansion and stores the count and run state.
 */
#include "interpreter/ErrorReportPlan.h"

#include "platform/Text.h"
#include "texts/EngineStrings.h"
#include "texts/LogLevels.h"

namespace calvex {
namespace {

// The fixed line number the internal-error message quotes. It sits between the place name
// "Interpreter" and the result code as the message's last number.
constexpr int kInternalErrorLine = 3150;

// Converts the parameter to UTF-8 because the table's format fields take UTF-8 C strings.
std::u16string Fill(EngineText resource, const std::u16string& text) {
    return EngineStrings().Format16(resource, platform::ToUtf8(text).c_str());
}

// The message line of `info`, or nothing.
bool MessageOf(const ResultCodeInfo& info, const ErrorReportRequest& request, std::u16string& message) {
    // Returns false when the form has no message line of its own. The caller still writes the
    // location line unless the form is kNone.
    switch (info.form) {
    case MessageForm::kFixed: message = EngineStrings().Text16(info.resource); return true;
    case MessageForm::kWithText:
        message = Fill(info.resource, request.text);
        // Adds the in-file line phrase only for a positive fileLine. Zero, meaning the fault is
        // not tied to a line of the named file, leaves the message as it is.
        if (request.fileLine > 0) message += EngineStrings().Format16(EngineText::kInFileLine, request.fileLine);
        return true;
    case MessageForm::kStatementText:
        // A statement-text message needs a statement. Without one no message line is written, but
        // the location line still is.
        if (!request.hasStatement) return false;
        message = Fill(info.resource, request.statementText);
        return true;
    case MessageForm::kFileOrGeneric:
        // With no parameter text, the alternate resource's fixed text is used instead of a format
        // with an empty field.
        message =
            request.text.empty() ? EngineStrings().Text16(info.alternateResource) : Fill(info.resource, request.text);
        return true;
    case MessageForm::kInternal:
        message =
            platform::ToUtf16(EngineStrings().Format(info.resource, "Interpreter", kInternalErrorLine, info.code));
        return true;
    case MessageForm::kNone:
    case MessageForm::kLocationOnly: return false;
    }
    return false;
}

// Example: kind kAbort while running, for a code that does not abort the run, gives kStopped. The
// same code with abortsRun gives kAborted, and the kAbort step then leaves it, since the state is
// no longer kRunning. kAbortAll gives kAborted whatever came before.
int32_t RunStateAfter(const ResultCodeInfo& info, const ErrorReportRequest& request) {
    int32_t state = request.runState;
    if (info.abortsRun) state = kAborted;
    if (request.kind == kAbort && state == kRunning) state = kStopped;
    if (request.kind == kAbortAll) state = kAborted;
    return state;
}

}  // namespace

ErrorReportPlan PlanErrorReport(const ErrorReportRequest& request) {
    ErrorReportPlan plan;
    plan.runState = request.runState;
    // IGNORE writes nothing, counts nothing and keeps the run state.
    if (request.kind == kIgnore) return plan;

    // Counting depends only on the request: a kNone code still counts and still changes the run
    // state, though it logs nothing.
    plan.count = !request.countSuppressed;
    const ResultCodeInfo info = LookUpResultCode(request.code);
    if (info.form != MessageForm::kNone) {
        std::u16string message;
        if (MessageOf(info, request, message)) plan.lines.push_back({message, kLogFailure});
        // The location line uses the code's own log level, while the message line above it always
        // uses kLogFailure.
        std::string location = EngineStrings().Format(EngineText::kErrorNearLine, request.line,
                                                      platform::ToUtf8(request.scriptName).c_str());
        plan.lines.push_back({platform::ToUtf16(location), info.locationLevel});
    }
    plan.runState = RunStateAfter(info, request);
    return plan;
}

}  // namespace calvex
