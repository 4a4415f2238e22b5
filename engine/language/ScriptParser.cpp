/*
 * Runs one script through the scanner and the generated grammar. Each Parse resets the shared scan
 * state, makes a parse context over it, registers that context to receive scanner errors, and
 * scans a copy of the text with carriage returns before newlines removed. A TScanFailure thrown
 * while scanning becomes an ordinary parse error. MakeScriptParser is the factory the interpreter
 * uses to get this parser.
 */
#include "language/ScriptParser.h"

#include "language/ParseContext.h"
#include "language/ScannerInterface.h"
#include "language/ScriptParserFactory.h"
#include "texts/EngineStrings.h"

namespace calvex::language {

// A CR is dropped only when a LF directly follows it, so "a\r\nb\r" becomes "a\nb\r": a lone CR or
// a CR at the end is kept.
std::string WithoutCarriageReturns(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') result.push_back(text[i]);
    return result;
}

void TScriptParser::Parse(const std::string& text, const std::string& fileName, TParseMode mode) {
    scan_ = TScanState{};
    TParseContext context(interpreter_, scan_, fileName, mode);
    scan_.errors = &context;
    try {
        TScanner scanner(WithoutCarriageReturns(text), scan_);
        TGrammar grammar(scanner.Handle(), context);
        grammar.parse();
    } catch (const TScanFailure& failure) {
        context.ParseError(EngineStrings().Format(EngineText::kScannerFailure, failure.what()));
    }
    // The context is destroyed when Parse returns, so the sink pointer is cleared here rather than
    // left pointing at it.
    scan_.errors = nullptr;
}

}  // namespace calvex::language

namespace calvex {

std::unique_ptr<IScriptParser> MakeScriptParser(TInterpreter& interpreter) {
    return std::make_unique<language::TScriptParser>(interpreter);
}

}  // namespace calvex
