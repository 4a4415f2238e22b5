/*
 * Splits a script line or a command template into lexemes, one per call. A LineCursor carries the
 * text, the read position and where the last lexeme began. A lexeme is a comment mark, a single
 * delimiter or dot, a %placeholder% in template mode, or a run of other characters. In line mode a
 * run also takes in bracketed indexes and call arguments, so "f(a, b)" comes back whole. A "("
 * right after a condition word is not taken in and ends the run.
 */
#include "editor/document/CommandLexer.h"

#include <algorithm>
#include <array>

#include "editor/document/BlockIndentation.h"

namespace editor {

namespace {

constexpr std::string_view kDelimiters = " =;,[]<>(){}\n\t";
constexpr std::string_view kCommentStart = "//";
constexpr char kQuote = '"';
constexpr char kEscape = '\\';
constexpr char kPlaceholderMark = '%';
constexpr char kDot = '.';

// Words after which "(" opens their condition rather than a call.
constexpr std::array<std::string_view, 4> kConditionWords = {"if", "elif", "waitwhile", "while"};

bool IsDelimiter(char c) { return kDelimiters.find(c) != std::string_view::npos; }

bool IsConditionWord(std::string_view word) {
    return std::ranges::find(kConditionWords, AsciiLower(word)) != kConditionWords.end();
}

// Index just past the character that closes what opens at `open`, or the
// end of the text when nothing closes it.
std::size_t PastQuote(std::string_view text, std::size_t open, char close) {
    // A quote or placeholder that never closes runs to the end of the text.
    const auto at = text.find(close, open + 1);
    return at == std::string_view::npos ? text.size() : at + 1;
}

std::size_t PastGroup(std::string_view text, std::size_t open) {
    const char opening = text[open];
    // Only the opening kind and its partner are counted, so "[a(b]" closes at the "]".
    const char closing = opening == '[' ? ']' : ')';
    int depth = 0;
    for (std::size_t at = open; at < text.size(); ++at) {
        if (text[at] == opening) ++depth;
        if (text[at] == closing && --depth == 0) return at + 1;
    }
    return text.size();
}

}  // namespace

bool LineCursor::HasTextLeft() const {
    // The position may be past the end of the text; it is clamped so the range stays valid.
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(std::min(pos, text.size())), text.end(),
                       [](char c) { return !IsBlank(c); });
}

void LineCursor::SkipBlanks() {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
}

std::string NextLexeme(LineCursor& cursor, LexMode mode, std::string_view previous) {
    const std::string_view text = cursor.text;
    cursor.SkipBlanks();
    // lexemeStart is set even when nothing is left, and callers read it as where the last lexeme
    // began.
    cursor.lexemeStart = cursor.pos;
    std::size_t& at = cursor.pos;
    if (at >= text.size()) return {};
    const auto take = [&](std::size_t end) {
        const std::size_t begin = cursor.lexemeStart;
        at = end;
        return std::string(text.substr(begin, end - begin));
    };
    const char first = text[at];
    // A "//" at the start of a lexeme yields just the two marks; the rest of the comment is left
    // for later calls.
    if (text.substr(at).starts_with(kCommentStart)) return take(at + kCommentStart.size());
    if (mode == LexMode::Template && first == kPlaceholderMark) return take(PastQuote(text, at, kPlaceholderMark));
    // A dot or a delimiter is a lexeme of its own, so "=" and "[" come back one character at a
    // time.
    if (first == kDot || IsDelimiter(first)) return take(at + 1);
    while (at < text.size()) {
        const char c = text[at];
        const std::string_view sofar = text.substr(cursor.lexemeStart, at - cursor.lexemeStart);
        if (c == kEscape) {
            // An escape skips itself and the next character, so an escaped quote or delimiter
            // stays inside the run.
            at = std::min(at + 2, text.size());
        } else if (c == kQuote) {
            // A quote ends the run at its closing quote: x"a b"y yields x"a b" and leaves y.
            return take(PastQuote(text, at, kQuote));
        } else if (text.substr(at).starts_with(kCommentStart) && !sofar.empty()) {
            // A "//" after some text ends the lexeme with the marks included: "ab//c" yields
            // "ab//".
            return take(at + kCommentStart.size());
        } else if (c == kDot && sofar.ends_with(kDot)) {
            // A second dot in a row steps back before the first: "a..b" yields "a", then each dot
            // alone, then "b"; a single dot as in "a.b" stays inside the run.
            return take(at - 1);
        } else if (mode == LexMode::Template && c == kPlaceholderMark) {
            break;
        } else if (mode == LexMode::Line && c == '[') {
            at = PastGroup(text, at);
        } else if (mode == LexMode::Line && c == '(' && !IsConditionWord(sofar) && !IsConditionWord(previous)) {
            at = PastGroup(text, at);
        } else if (IsDelimiter(c)) {
            break;
        } else {
            ++at;
        }
    }
    return take(at);
}

}  // namespace editor
