// Reads script lines and templates lexeme by lexeme for the command editor.
// It never reads past the end of its text: an unclosed quote, bracket group,
// parenthesis or placeholder, or a trailing backslash, ends with the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace editor {

// Templates read a placeholder "%...%" as one lexeme; lines take a "[" or
// "(" group directly after a name into the name.
enum class LexMode { Line, Template };

struct LineCursor {
    std::string_view text;
    // Index of the next character to read.
    std::size_t pos = 0;
    // Where the lexeme read last began.
    std::size_t lexemeStart = 0;

    // Something other than blanks is left.
    bool HasTextLeft() const;
    void SkipBlanks();
    std::string_view Rest() const { return text.substr(pos); }
};

// The next lexeme, empty at the end of the text. `previous` is the lexeme
// read from the line before (a condition keyword keeps its "(" apart).
std::string NextLexeme(LineCursor& cursor, LexMode mode, std::string_view previous = {});

}  // namespace editor
