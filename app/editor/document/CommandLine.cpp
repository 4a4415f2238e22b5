/*
 * Matches one script line against one statement template, and writes a line back from a template
 * and its values. FormReader walks two LineCursors in step: the template is read in Template mode
 * and the line in Line mode, and lexemes are compared without regard to case. At each template
 * placeholder, TakeValue stores a value by placeholder order and may move the line cursor over a
 * value of several lexemes. MatchProgress::lastLexeme is shared state: it goes back to NextLexeme
 * as the previous lexeme and starts the EXPECT path.
 */
#include "editor/document/CommandLine.h"

#include <algorithm>

#include "editor/document/BlockIndentation.h"
#include "editor/document/CommandLexer.h"
#include "editor/document/CommandTemplates.h"
#include "editor/document/Placeholder.h"

namespace editor {

namespace {

constexpr std::string_view kCommentStart = "//";
constexpr char kQuote = '"';
constexpr char kVariableMark = '#';

std::string_view TrimmedRight(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Trimmed(std::string_view text) { return TrimmedRight(WithoutLeadingBlanks(text)); }

std::size_t FindNoCase(std::string_view text, std::string_view word) { return AsciiLower(text).find(AsciiLower(word)); }

class FormReader {
public:
    FormReader(std::string_view line, std::size_t commandStart, std::string_view templateText, MatchProgress& progress)
        : line_{line, commandStart}, form_{templateText}, progress_(progress) {
        if (IsExpressionTemplate(templateText)) form_.pos = kExpressionValueStart;
    }

    // Ends in one of four ways. If the template runs out first, the result is true and the rest of
    // the line is kept. If the line runs out first, the result is true only when a "//" was
    // matched, so a bare "//" fits the comment form. A differing literal, or a placeholder that
    // rejects its value, gives false. If both run out together, the result is true.
    bool Match() {
        while (form_.HasTextLeft() || line_.HasTextLeft()) {
            // Checked before the next template lexeme is read, so the condition after EXPECT is
            // taken as raw text up to its end rather than lexeme by lexeme.
            if (AsciiLower(progress_.lastLexeme) == "expect") {
                const auto condition = ReadCondition();
                if (condition) return *condition;
            }
            const std::string expected = NextLexeme(form_, LexMode::Template);
            const std::string found = ReadLine();
            if (expected.empty()) {
                KeepRestAsComment(found);
                return true;
            }
            if (found.empty()) return commentMatched_;
            if (AsciiLower(expected) == AsciiLower(found)) {
                commentMatched_ = commentMatched_ || found == kCommentStart;
                continue;
            }
            const auto placeholder = ParsePlaceholder(expected);
            if (!placeholder || !TakeValue(placeholder->codes, found)) return false;
        }
        return true;
    }

private:
    std::string ReadLine() {
        progress_.lastLexeme = NextLexeme(line_, LexMode::Line, progress_.lastLexeme);
        return progress_.lastLexeme;
    }

    // row_ counts every placeholder in template order, whether stored or not, so values[i] stays
    // the i-th placeholder even when values is shorter than the template.
    void Store(std::string_view value) {
        if (row_ < progress_.values.size()) progress_.values[row_] = std::string(value);
        ++row_;
    }

    // After EXPECT the condition runs to the first ELSE, "," or ";". A line
    // without ";" has no form: its condition is kept for the form the user
    // then picks, rather than matched away empty. Nullopt: matching goes on.
    std::optional<bool> ReadCondition() {
        line_.SkipBlanks();
        const std::string_view rest = line_.Rest();
        const auto semicolon = rest.find(';');
        // Steps the template past the condition placeholder that Store fills, keeping row_ in line
        // with the template.
        NextLexeme(form_, LexMode::Template);
        if (semicolon == std::string_view::npos) {
            Store(TrimmedRight(rest.substr(0, rest.find(kCommentStart))));
            return false;
        }
        // An npos from any search loses to a found position. Example: rest "x > 3 ELSE ABORT;"
        // gives end 6, stores "x > 3" and leaves the line at ELSE for the template's ELSE.
        const auto end = std::min({FindNoCase(rest, "else"), rest.find(','), semicolon});
        Store(TrimmedRight(rest.substr(0, end)));
        line_.pos += end;
        return std::nullopt;
    }

    void KeepRestAsComment(std::string_view found) {
        if (found.empty()) return;
        // Text after the statement that is no comment is kept whole, so a
        // rewritten line does not lose it.
        const std::size_t from = found == kCommentStart ? line_.pos : line_.lexemeStart;
        progress_.comment = std::string(line_.text.substr(from));
    }

    // The value of a placeholder, by its code list; false when the line
    // cannot have it.
    bool TakeValue(std::string_view codes, std::string_view lexeme) {
        const std::string_view fromLexeme = line_.text.substr(line_.lexemeStart);
        if (codes == "l") {
            // Example: at lexeme "1" of "{ 1, 2, 3 }", the value is "1, 2, 3" and the line resumes
            // at "}" to meet the template's "}".
            const auto brace = fromLexeme.find('}');
            Store(brace == std::string_view::npos ? lexeme : TrimmedRight(fromLexeme.substr(0, brace)));
            if (brace == std::string_view::npos) return false;
            line_.pos = line_.lexemeStart + brace;
        } else if (codes == "s") {
            Store(lexeme);
            return lexeme.size() >= 2 && lexeme.front() == kQuote && lexeme.back() == kQuote;
        } else if (codes == "c") {
            // rfind keeps inner parentheses: from lexeme a, the text "a AND (b) )" stores "a AND
            // (b)".
            const auto paren = fromLexeme.rfind(')');
            if (paren == std::string_view::npos) {
                Store(Trimmed(fromLexeme.substr(0, fromLexeme.find(kCommentStart))));
                return false;
            }
            Store(Trimmed(fromLexeme.substr(0, paren)));
            line_.pos = line_.lexemeStart + paren;
        } else if (codes == "a") {
            Store(fromLexeme);
            line_.pos = line_.text.size();
        } else if (codes == "x") {
            const auto semicolon = fromLexeme.find(';');
            Store(TrimmedRight(fromLexeme.substr(0, semicolon)));
            line_.pos = semicolon == std::string_view::npos ? line_.text.size() : line_.lexemeStart + semicolon;
        } else {
            // Code lists other than exactly l, s, c, a or x, such as "s,v,x", take the one lexeme
            // unchecked.
            Store(lexeme);
        }
        return true;
    }

    LineCursor line_;
    LineCursor form_;
    MatchProgress& progress_;
    std::size_t row_ = 0;
    bool commentMatched_ = false;
};

// Adds only the missing quotes: abc gives "abc", an empty value gives "", and a lone quote gets
// its closing one.
std::string Quoted(std::string value) {
    if (!value.starts_with(kQuote)) value.insert(value.begin(), kQuote);
    if (value.size() < 2 || !value.ends_with(kQuote)) value.push_back(kQuote);
    return value;
}

}  // namespace

bool MatchForm(std::string_view line, std::size_t commandStart, std::string_view templateText,
               MatchProgress& progress) {
    // Clamping makes a start past the end read as an empty line.
    return FormReader(line, std::min(commandStart, line.size()), templateText, progress).Match();
}

std::optional<std::string> BuildLine(std::string_view templateText, std::string_view assignTo,
                                     const std::vector<std::string>& values, std::string_view comment) {
    const std::string_view target = Trimmed(assignTo);
    const bool expression = IsExpressionTemplate(templateText);
    std::string line;
    if (target.empty()) {
        if (expression) return std::nullopt;
    } else {
        // The language needs the mark; the hint lets the user leave it out.
        if (!target.starts_with(kVariableMark)) line += kVariableMark;
        line += std::string(target) + " = ";
        // An EXPRESSION line with a target writes only the template from kExpressionValueStart on,
        // the same part FormReader's constructor matches from.
        if (expression) templateText.remove_prefix(std::min(kExpressionValueStart, templateText.size()));
    }
    std::size_t row = 0;
    for (const auto& piece : TemplatePieces(templateText)) {
        if (!piece.placeholder) {
            line += piece.literal;
            continue;
        }
        std::string value = row < values.size() ? values[row] : std::string();
        ++row;
        // Values beyond those given are empty; only the code list exactly "s" is quoted, so
        // "s,v,x" values go in as typed.
        line += piece.placeholder->codes == "s" ? Quoted(std::move(value)) : value;
    }
    if (!Trimmed(comment).empty()) line += " //" + std::string(comment);
    return line;
}

}  // namespace editor
