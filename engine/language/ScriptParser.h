// TScriptParser: the language front end of the interpreter. Each Parse runs
// the scanner and the grammar over one script, the statements running as
// they are reduced or being collected and dropped, by mode.
#pragma once

#include "interpreter/ScriptParser.h"
#include "language/ScanState.h"

namespace calvex::language {

class TScriptParser final : public IScriptParser {
public:
    explicit TScriptParser(TInterpreter& interpreter) : interpreter_(interpreter) {}

    void Parse(const std::string& text, const std::string& fileName, TParseMode mode) override;
    int32_t CurrentLine() const override { return scan_.line; }

private:
    TInterpreter& interpreter_;
    TScanState scan_;
};

// The script text with every carriage return before a newline removed.
std::string WithoutCarriageReturns(const std::string& text);

}  // namespace calvex::language
