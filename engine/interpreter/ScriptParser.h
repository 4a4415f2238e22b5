// IScriptParser: the language front end that TInterpreter::ParseScript runs
// over a script. It scans and parses the text and builds the statements,
// which run as they are reduced or are collected and dropped, by mode.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "interpreter/ScriptInterpreter.h"

namespace calvex {

class TInterpreter;

class IScriptParser {
public:
    virtual ~IScriptParser() = default;
    // Parses `text` (the file's bytes) of the script `fileName` (the name
    // the parse errors quote) in `mode`; the statements' failures and parse
    // errors are reported to the interpreter.
    virtual void Parse(const std::string& text, const std::string& fileName, TParseMode mode) = 0;
    // The scanner's current line, recorded by every statement built.
    virtual int32_t CurrentLine() const = 0;
};

using ScriptParserFactory = std::function<std::unique_ptr<IScriptParser>(TInterpreter&)>;

}  // namespace calvex
