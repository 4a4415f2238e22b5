/*
 * TCmd is a node in a singly linked list of statements. next_ owns the following node, and the
 * head's tail_ points at the last node so Append takes constant time. Execute runs the nodes in
 * order, each with the interpreter's executing line set to its own. The failure helpers compare
 * the interpreter's value-failure count with the count taken at the statement's start, so an
 * operand error reported already is not reported twice.
 */
#include "interpreter/Cmd.h"

#include <cstdarg>

#include "interpreter/Interpreter.h"
#include "platform/Text.h"
#include "values/ValueText.h"

namespace calvex {

TCmd::TCmd(TInterpreter* interpreter)
    : tail_(this), line_(interpreter ? interpreter->ParserLine() : 0), interpreter_(interpreter) {}

TCmd::TCmd(TInterpreter* interpreter, int32_t line) : tail_(this), line_(line), interpreter_(interpreter) {}

TCmd::~TCmd() {
    // The chain is unlinked in a loop: each node loses its successor before it is destroyed, so a
    // long list does not recurse once per node.
    std::unique_ptr<TCmd> rest = std::move(next_);
    while (rest) rest = std::move(rest->next_);
}

bool TCmd::Execute(int quiet) {
    for (TCmd* statement = this; statement; statement = statement->next_.get()) {
        TInterpreter* interpreter = statement->interpreter_;
        // The failure count is recorded per statement, which lets OperandFailed tell whether
        // evaluating this statement's operands failed.
        if (interpreter) statement->valueFailuresAtStart_ = interpreter->ValueFailures();
        // The outer line is restored after each statement, so nested execution returns the
        // interpreter to its caller's line.
        const int32_t outer = interpreter ? interpreter->SwapExecutingLine(statement->Line()) : 0;
        const bool goesOn = statement->ExecuteOne(quiet);
        if (interpreter) interpreter->SwapExecutingLine(outer);
        if (!goesOn) return false;
        // Only the first statement gets the caller's quiet value; each one after it runs with 0.
        quiet = 0;
    }
    return true;
}

void TCmd::LogLine(std::u16string_view text, int level, bool expand) const {
    if (interpreter_) interpreter_->Log(text, level, 0, 0, expand);
}

void TCmd::LogFormat(int level, bool expand, const char* format, ...) const {
    if (!interpreter_) return;
    va_list args;
    va_start(args, format);
    const std::string text = platform::FormatV(format, args);
    va_end(args);
    LogLine(platform::ToUtf16(text), level, expand);
}

bool TCmd::PassBreakpoint() const { return !interpreter_ || interpreter_->CheckBreakpoint(*this) == 0; }

bool TCmd::PassBreakpointAt(int32_t line) const { return !interpreter_ || interpreter_->CheckBreakpointAt(line) == 0; }

bool TCmd::OperandFailed() const { return interpreter_ && interpreter_->ValueFailures() != valueFailuresAtStart_; }

bool TCmd::Unevaluated() {
    result_ = result::kMessageLogged;
    return false;
}

bool TCmd::ReportFailure(int32_t kind, ResultCode code) {
    // A failed operand was reported already, so the statement only marks kMessageLogged and stops.
    if (OperandFailed()) return Unevaluated();
    result_ = code;
    if (interpreter_ && kind != kIgnore) interpreter_->ReportError(kind, code, this, u"");
    return Continues(kind);
}

bool TCmd::Refuse(std::u16string_view explanation, int level, bool withStatement) {
    // An operand that could not be evaluated is the cause, reported already.
    if (OperandFailed()) return Unevaluated();
    LogLine(explanation, level, true);
    result_ = result::kMessageLogged;
    // The error points at this statement only when withStatement is set; otherwise it goes without
    // a statement.
    if (interpreter_) interpreter_->ReportError(kAbort, result::kMessageLogged, withStatement ? this : nullptr, u"");
    return false;
}

std::unique_ptr<TCmd> TCmd::Append(std::unique_ptr<TCmd> head, std::unique_ptr<TCmd> statement) {
    if (!statement) return head;
    if (!head) return statement;
    // statement's own tail_ is taken first, so appending a list of three nodes leaves the head's
    // tail_ at that list's last node.
    TCmd* last = statement->tail_;
    head->tail_->next_ = std::move(statement);
    head->tail_ = last;
    return head;
}

TTestCmd::TTestCmd(TInterpreter* interpreter, ExpressionPtr argument, int32_t mode, const std::string& testName,
                   ExpressionPtr argument2, ExpressionPtr argument3)
    : TCmd(interpreter),
      argument_(std::move(argument)),
      mode_(mode),
      testName_(platform::ToUtf16(testName)),
      argument2_(std::move(argument2)),
      argument3_(std::move(argument3)) {
    // The interpreter's current limit name is cleared when a test statement is parsed.
    if (interpreter) interpreter->ClearCurrentLimitName();
}

TTransmitCmd::TTransmitCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr logMode,
                           ExpressionPtr message)
    : TCmd(interpreter), channel_(std::move(channel)), logMode_(std::move(logMode)), message_(std::move(message)) {}

TReceiveCmd::TReceiveCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr expected,
                         ExpressionPtr number1, ExpressionPtr number2, int32_t mode, ExpressionPtr logMode,
                         size_t capacity)
    : TCmd(interpreter),
      channel_(std::move(channel)),
      expected_(std::move(expected)),
      number1_(std::move(number1)),
      number2_(std::move(number2)),
      mode_(mode),
      logMode_(std::move(logMode)),
      buffer_(capacity) {}

std::u16string FormatChar(char c) {
    // The char is widened as a signed value through int16_t, so characters 0 to 127 become the
    // same UTF-16 unit.
    const auto widened = static_cast<int16_t>(static_cast<signed char>(c));
    return std::u16string(1, static_cast<char16_t>(widened));
}

std::u16string FormatInt(int32_t n) { return IntToText(n); }

}  // namespace calvex
