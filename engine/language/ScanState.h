// What the scanner keeps about its position: the line and column counters,
// the text of the current line for error messages and the length of the
// last symbol matched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace calvex::language {

// Where scanner-level errors go (the unterminated string, a number out of
// range).
class TScanErrorSink {
public:
    virtual ~TScanErrorSink() = default;
    virtual void ScanError(const char* message) = 0;
};

struct TScanState {
    // The line text kept for error messages is cut to this many bytes.
    static constexpr size_t kLineTextLimit = 499;

    int32_t line = 1;
    int32_t column = 0;
    int32_t lastLength = 0;
    // The text of the current line; the first line keeps none.
    std::string lineText;
    TScanErrorSink* errors = nullptr;

    void Advance(int length) {
        column += length;
        lastLength = length;
    }
    // A newline was consumed; `rest` is the line that follows it.
    void NewLine(std::string_view rest) {
        ++line;
        column = 0;
        lineText.assign(rest.substr(0, kLineTextLimit));
    }
    // The column of the last symbol's first character, counted from 1.
    int32_t SymbolColumn() const { return column + 1 - lastLength; }
};

}  // namespace calvex::language
