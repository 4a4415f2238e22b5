// A stand-in for the script parser: one statement per line, run as soon as
// it is read (modes Execute and MapCommands) or built and dropped, so the
// interpreter's run state, reports and breakpoints can be driven without
// the language.
//   ok              succeeds
//   fail <kind> <code>  reports code with the failure reaction kind
//   wait <ms>       the interpreter's abortable wait
//   log <text>      a statement line
//   loop <n>        runs the statement of the next line n times
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Recorder.h"
#include "interpreter/Cmd.h"
#include "interpreter/Interpreter.h"
#include "interpreter/ScriptParser.h"
#include "platform/Text.h"

namespace calvex::test {

// What the statements did, read by the test after the run.
struct StatementTrace {
    testsupport::Recorder<int> executed;

    void Add(int line) { executed.Add(line); }
    // True once `count` statements have begun.
    bool WaitFor(size_t count, int ms = 5000) { return executed.WaitFor(count, ms); }
    std::vector<int> Lines() { return executed.Items(); }
};

class LineStatement final : public TCmd {
public:
    LineStatement(TInterpreter* interpreter, std::string text, StatementTrace& trace)
        : TCmd(interpreter), text_(std::move(text)), trace_(trace) {}

    std::unique_ptr<TCmd> inner;
    int repeat = 0;

protected:
    bool ExecuteOne(int) override {
        if (Interpreter()->CheckBreakpoint(*this) != 0) return false;
        if (inner) {
            for (int i = 0; i < repeat; ++i)
                if (!inner->Execute(0)) return false;
            return true;
        }
        trace_.Add(Line());
        std::istringstream words(text_);
        std::string verb;
        words >> verb;
        if (verb == "fail") {
            int kind = 0, code = 0;
            words >> kind >> code;
            Interpreter()->ReportError(kind, code, this, u"");
            return kind == kContinue || kind == kIgnore;
        }
        if (verb == "wait") {
            uint32_t ms = 0;
            words >> ms;
            return Interpreter()->WaitMs(ms) == 2;
        }
        if (verb == "log") LogLine(platform::ToUtf16(text_.substr(4)), 2, false);
        return true;
    }

private:
    std::string text_;
    StatementTrace& trace_;
};

class LineParser final : public IScriptParser {
public:
    LineParser(TInterpreter& interpreter, StatementTrace& trace) : interpreter_(interpreter), trace_(trace) {}

    void Parse(const std::string& text, const std::string&, TParseMode mode) override {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        for (size_t i = 0; i < lines.size() && !interpreter_.IsStopped(); ++i) {
            line_ = static_cast<int32_t>(i + 1);
            if (lines[i].empty()) continue;
            auto statement = std::make_unique<LineStatement>(&interpreter_, lines[i], trace_);
            if (lines[i].rfind("loop ", 0) == 0 && i + 1 < lines.size()) {
                statement->repeat = std::stoi(lines[i].substr(5));
                line_ = static_cast<int32_t>(++i + 1);
                statement->inner = std::make_unique<LineStatement>(&interpreter_, lines[i], trace_);
            }
            if (mode != TParseMode::ParseOnly) statement->Execute(0);  // map mode: as if MAP
        }
    }
    int32_t CurrentLine() const override { return line_; }

private:
    TInterpreter& interpreter_;
    StatementTrace& trace_;
    int32_t line_ = 0;
};

}  // namespace calvex::test
