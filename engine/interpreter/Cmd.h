// TCmd: the base of every script statement. The parser builds one object per
// statement; a top-level statement runs at once and is deleted, a statement
// in a block body is linked into the list its block owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/ResultCodes.h"
#include "texts/LogLevels.h"
#include "values/Expression.h"

namespace calvex {

class TInterpreter;

// What a statement leaves in the interpreter after its line; TEST statements
// read it to learn whether a test came just before.
enum StatementCategory : int32_t {
    kCategoryTest = 1,
    kCategorySupplyCurrent = 2,
    kCategorySerialField = 3,
    kCategoryReceive = 4,
    kCategoryStimulus = 5,
    kCategoryConfig = 6,
    kCategoryFlow = 7,
    kCategoryOperator = 8,
    kCategoryOther = 9,
};

// The value _ERROR_ and _TEST_FAILED_ take when a test or FAIL fails.
inline constexpr int32_t kErrorTestFailed = 2;

class TCmd {
public:
    // Records the parser's current line as the statement's script line.
    explicit TCmd(TInterpreter* interpreter);
    // Deletes the rest of the list too, iteratively, so that a long list
    // cannot exhaust the stack.
    virtual ~TCmd();
    TCmd(const TCmd&) = delete;
    TCmd& operator=(const TCmd&) = delete;

    // Runs the statement and, while each one succeeds (or fails with a
    // continuing reaction), the rest of its list: true when the whole chain
    // went through. `quiet` is 1 only while WAITWHILE polls its condition
    // statement; the following statements run with 0. The chain is walked in
    // a loop, so a long body cannot exhaust the stack.
    bool Execute(int quiet);
    // The text the error report quotes for this statement (the question of
    // ASK); empty for most statements.
    virtual std::u16string ReportText() const { return {}; }

    // Logs through the interpreter (which stamps the current tick).
    void LogLine(std::u16string_view text, int level, bool expand) const;
    // Logs the printf-formatted line (UTF-8 arguments).
    void LogFormat(int level, bool expand, const char* format, ...) const __attribute__((format(printf, 4, 5)));

    int32_t Line() const { return line_; }
    int32_t Result() const { return result_; }
    TInterpreter* Interpreter() const { return interpreter_; }
    TCmd* Next() const { return next_.get(); }

    // Appends `statement` (and its list) behind the list headed by `head`;
    // returns the head. Either may be null.
    static std::unique_ptr<TCmd> Append(std::unique_ptr<TCmd> head, std::unique_ptr<TCmd> statement);

protected:
    // Builds a block statement whose line is where the block opened.
    TCmd(TInterpreter* interpreter, int32_t line);

    // This statement alone: true to go on with the next one.
    virtual bool ExecuteOne(int quiet) = 0;

    // The breakpoint check every statement starts with: true to go on.
    bool PassBreakpoint() const;
    bool PassBreakpointAt(int32_t line) const;
    // Stores `code` and reports it with `kind` (nothing with IGNORE): true
    // when the chain goes on.
    bool ReportFailure(int32_t kind, ResultCode code);
    // An argument or name the statement cannot use: `explanation` is logged
    // at `level` and the script stops, the report naming this statement
    // unless `withStatement` is false. Always false.
    bool Refuse(std::u16string_view explanation, int level = kLogExplain, bool withStatement = true);
    // A verdict failure with its reaction: true when the chain goes on.
    static bool Continues(int32_t kind) { return kind == kContinue || kind == kIgnore; }

    // True when an operand of this statement could not be evaluated since it
    // began to run: the value model has reported it and stopped the script.
    bool OperandFailed() const;
    // `send` (a call to the board, a channel or the host) when every operand
    // was evaluated; otherwise nothing is sent and the result is a failure
    // already reported, so the statement line shows Success = 0.
    template <class Send>
    ResultCode Sent(Send send) const {
        return OperandFailed() ? result::kMessageLogged : send();
    }
    // The end of a statement whose operand could not be evaluated, after its
    // line: the report is made already; the chain stops.
    bool Unevaluated();

    int32_t result_ = 0;

private:
    uint64_t valueFailuresAtStart_ = 0;
    std::unique_ptr<TCmd> next_;
    TCmd* tail_;
    int32_t line_;
    TInterpreter* interpreter_;
};

using CmdPtr = std::unique_ptr<TCmd>;

// Base of the TEST_* statements: the argument, the failure reaction, the test
// name and two further arguments (either may be null).
class TTestCmd : public TCmd {
protected:
    TTestCmd(TInterpreter* interpreter, ExpressionPtr argument, int32_t mode, const std::string& testName,
             ExpressionPtr argument2, ExpressionPtr argument3);

    ExpressionPtr argument_;
    int32_t mode_;
    std::u16string testName_;
    ExpressionPtr argument2_;
    ExpressionPtr argument3_;
};

// Base of the TRANSMIT_* statements; the message is null for TRANSMIT_SERIAL
// without one.
class TTransmitCmd : public TCmd {
protected:
    TTransmitCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr logMode, ExpressionPtr message);

    ExpressionPtr channel_;
    ExpressionPtr logMode_;
    ExpressionPtr message_;
};

// Base of the RECEIVE_* statements but RECEIVE_SPI; owns a receive buffer of
// the capacity its class needs.
class TReceiveCmd : public TCmd {
protected:
    TReceiveCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr expected, ExpressionPtr number1,
                ExpressionPtr number2, int32_t mode, ExpressionPtr logMode, size_t capacity);

    ExpressionPtr channel_;
    ExpressionPtr expected_;
    ExpressionPtr number1_;
    ExpressionPtr number2_;
    int32_t mode_;
    ExpressionPtr logMode_;
    std::vector<uint8_t> buffer_;
};

// The one-character text of an 8-bit character, sign-extended as the board
// protocol's traces show it (128-255 give U+FF80-U+FFFF).
std::u16string FormatChar(char c);
// The decimal text of n.
std::u16string FormatInt(int32_t n);

}  // namespace calvex
