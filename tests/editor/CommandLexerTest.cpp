/*
 * Checks the command lexer with tables of input and expected lexemes. LexemesOf pulls lexemes from
 * a LineCursor one call at a time, passing back the lexeme read before, until an empty lexeme ends
 * the text. LineRules and TemplateRules fix how Line and Template modes split brackets, calls,
 * strings, escapes, comments and percent placeholders. The other tests check that unclosed parts
 * stop at the end of the text, and that no lexeme or cursor position goes past the length of a
 * view into a longer buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/document/CommandLexer.h"

namespace {

using editor::LexMode;
using editor::LineCursor;
using Lexemes = std::vector<std::string>;

// Every lexeme of the text, as the matcher reads them one after another.
Lexemes LexemesOf(std::string_view text, LexMode mode) {
    LineCursor cursor{text};
    Lexemes lexemes;
    // NextLexeme is given the lexeme read before it, so the first call gets an empty one.
    std::string previous;
    // A text of n characters holds at most n lexemes, so n + 1 calls are enough to reach the empty
    // lexeme that ends it; for "ab" that is three calls.
    for (int guard = 0; guard <= static_cast<int>(text.size()); ++guard) {
        previous = editor::NextLexeme(cursor, mode, previous);
        // An empty lexeme ends the text; a blank line such as "   " gives one at once, so its list
        // stays empty.
        if (previous.empty()) return lexemes;
        lexemes.push_back(previous);
    }
    // Reached only when every pass returned a lexeme, meaning the cursor did not reach the end.
    ADD_FAILURE() << "the lexer does not advance on: " << text;
    return lexemes;
}

// The rows show the Line rules. A dot joins a number only with digits on both sides ("1.5" against
// "1..5"). An index such as "#a[#b[1]]" and a call such as "F(1, 2)" stay whole, but a keyword
// like IF or WHILE is split from its parenthesis. An escaped ';' and a quoted string stay inside
// their lexeme, a string ends its lexeme ("ab\"c d\"" then "e"), and "<=" gives two lexemes.
TEST(CommandLexer, LineRules) {
    const struct {
        const char* line;
        Lexemes lexemes;
    } cases[] = {
        {"  \tSET_SUPPLY [ 1 ] = ON;", {"SET_SUPPLY", "[", "1", "]", "=", "ON", ";"}},
        {"1..5", {"1", ".", ".", "5"}},
        {"1.5", {"1.5"}},
        {".x", {".", "x"}},
        {"#a[3] = 1;", {"#a[3]", "=", "1", ";"}},
        {"#a[#b[1]]", {"#a[#b[1]]"}},
        {"F(1, 2);", {"F(1, 2)", ";"}},
        {"IF(#a > 1)", {"IF", "(", "#a", ">", "1", ")"}},
        {"WHILE (x(1))", {"WHILE", "(", "x(1)", ")"}},
        {"a\\;b;", {"a\\;b", ";"}},
        {"\"a; b\" x", {"\"a; b\"", "x"}},
        {"ab\"c d\"e", {"ab\"c d\"", "e"}},
        {"// note", {"//", "note"}},
        {"a//b", {"a//", "b"}},
        {"a/b", {"a/b"}},
        {"a<=b", {"a", "<", "=", "b"}},
        {"{x}", {"{", "x", "}"}},
        {"", {}},
        {"   ", {}},
    };
    // The line is streamed into the failure message, so a mismatch names its row.
    for (const auto& c : cases) EXPECT_EQ(LexemesOf(c.line, LexMode::Line), c.lexemes) << c.line;
}

// In Template mode a %Name;codes% placeholder is one lexeme even though it holds ';' and ','. The
// last check shows the same text cut at ';' in Line mode.
TEST(CommandLexer, TemplateRules) {
    EXPECT_EQ(LexemesOf("SET_SUPPLY [ %Channel;p,v,x% ] = %Value;v,e,ON,OFF%;", LexMode::Template),
              (Lexemes{"SET_SUPPLY", "[", "%Channel;p,v,x%", "]", "=", "%Value;v,e,ON,OFF%", ";"}));
    EXPECT_EQ(LexemesOf("{ %Min;i,f,v% .. %Max;i,f,v% }", LexMode::Template),
              (Lexemes{"{", "%Min;i,f,v%", ".", ".", "%Max;i,f,v%", "}"}));
    EXPECT_EQ(LexemesOf("VAR %VarName;v%[];", LexMode::Template), (Lexemes{"VAR", "%VarName;v%", "[", "]", ";"}));
    // Without the template rule a placeholder is cut at its delimiters.
    EXPECT_EQ(LexemesOf("%A;b%", LexMode::Line), (Lexemes{"%A", ";", "b%"}));
}

// What is not closed ends with the text; nothing past it is read.
TEST(CommandLexer, UnclosedPartsEndWithTheText) {
    // Each row ends inside a string, index or call, or after a trailing backslash, and the open
    // part runs to the end of the text as one lexeme.
    const struct {
        const char* line;
        Lexemes lexemes;
    } cases[] = {
        {"\"open", {"\"open"}}, {"#a[3", {"#a[3"}}, {"F(1", {"F(1"}}, {"x\\", {"x\\"}}, {"\\", {"\\"}},
    };
    for (const auto& c : cases) EXPECT_EQ(LexemesOf(c.line, LexMode::Line), c.lexemes) << c.line;
    // An open placeholder in Template mode also ends with the text.
    EXPECT_EQ(LexemesOf("%open", LexMode::Template), (Lexemes{"%open"}));
}

// Every prefix of the buffer is lexed, from empty to full. The prefixes cut the index "#a[1" and
// the quoted "x]" open at each point, and the closing ']' or '"' lies only beyond the view.
TEST(CommandLexer, NoLexemeReadsPastTheEndOfItsText) {
    // A view of the first part of a longer buffer: the rest must stay unread.
    const std::string buffer = "#a[1\"x]\" = 1;";
    for (std::size_t length = 0; length <= buffer.size(); ++length) {
        const std::string_view line(buffer.data(), length);
        // A lexeme longer than the view could only come from bytes beyond it.
        for (const auto& lexeme : LexemesOf(line, LexMode::Line)) EXPECT_LE(lexeme.size(), length);
        // A fresh cursor checks each position directly, calling NextLexeme without a previous
        // lexeme.
        LineCursor cursor{line};
        while (!editor::NextLexeme(cursor, LexMode::Line).empty()) EXPECT_LE(cursor.pos, length);
    }
}

}  // namespace
