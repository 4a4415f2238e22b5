/*
 * Rewrites each script line's leading blanks from the block structure in one pass, with an
 * IndentationPass carrying the state from line to line. level_ is the current depth and pending_
 * the statements still inside the innermost reach. stack_ holds the reach to restore once a
 * WAITWHILE's single statement is done. Keywords are matched as prefixes of the stripped,
 * ASCII-lowercased line.
 */
#include "editor/document/BlockIndentation.h"

#include <array>
#include <vector>

namespace editor {

namespace {

// A block opener governs every statement up to its end keyword.
constexpr int kWholeBlock = 99999;
// WAITWHILE governs exactly the one statement after it.
constexpr int kOneStatement = 1;
constexpr std::string_view kIndentUnit = "    ";
// "var" and "do" must come after "calibrate" (1-based position 8 and on).
constexpr std::size_t kCalibrateArgumentsFrom = 8;

constexpr std::array<std::string_view, 3> kOpeners = {"for", "if", "while"};
constexpr std::array<std::string_view, 4> kEnders = {"endfor", "endif", "end", "endwhile"};
constexpr std::array<std::string_view, 2> kAlternatives = {"else", "elif"};

template <std::size_t N>
bool StartsWithAny(std::string_view text, const std::array<std::string_view, N>& words) {
    for (auto word : words)
        if (text.starts_with(word)) return true;
    return false;
}

bool FoundFrom(std::string_view text, std::string_view word, std::size_t from) {
    // Only the first occurrence of the word is compared with `from`.
    const auto at = text.find(word);
    return at != std::string_view::npos && at >= from;
}

bool OpensCalibrateBlock(std::string_view lower) {
    return lower.starts_with("calibrate") && FoundFrom(lower, "var", kCalibrateArgumentsFrom) &&
           FoundFrom(lower, "do", kCalibrateArgumentsFrom);
}

std::string Indented(int level, std::string_view text) {
    std::string result;
    // A negative level, as for an "else" outside any block, adds no indent and reserves only the
    // text's size.
    result.reserve(static_cast<std::size_t>(level > 0 ? level : 0) * kIndentUnit.size() + text.size());
    for (int i = 0; i < level; ++i) result += kIndentUnit;
    result += text;
    return result;
}

class IndentationPass {
public:
    std::string Next(std::string_view text) {
        const std::string lower = AsciiLower(text);
        if (lower.starts_with("waitwhile")) return WaitWhile(text);
        if (StartsWithAny(lower, kOpeners) || OpensCalibrateBlock(lower)) return Opener(text);
        if (StartsWithAny(lower, kEnders)) {
            // An end keyword lowers the level but leaves pending_ and stack_ as they are; a
            // surplus end keyword stays at level 0.
            if (level_ > 0) --level_;
            return Indented(level_, text);
        }
        // Before any opener or WAITWHILE, pending_ is 0 and a line only loses its leading blanks.
        if (pending_ <= 0) return std::string(text);
        return Statement(text, lower);
    }

private:
    std::string WaitWhile(std::string_view text) {
        // Trace inside a FOR at level 1 with pending_ 99998: 99998 is pushed, pending_ becomes 1,
        // the WAITWHILE line is indented once and its statement twice; that statement then drops
        // the level back to 1 and restores 99998.
        const bool outermost = pending_ == 0;
        stack_.push_back(pending_);
        pending_ = kOneStatement;
        const int level = level_++;
        // An outermost WAITWHILE itself gets no indent, but the statement it governs gets one
        // level.
        return outermost ? std::string(text) : Indented(level, text);
    }

    std::string Opener(std::string_view text) {
        // An opener's reach is so large that its statements do not count it down to 0 in a script
        // under 99999 statements; only its end keyword lowers the level.
        pending_ = kWholeBlock;
        stack_.push_back(pending_);
        return Indented(level_++, text);
    }

    std::string Statement(std::string_view text, std::string_view lower) {
        // "else" and "elif" stand one level out, level with their opener.
        std::string result = Indented(StartsWithAny(lower, kAlternatives) ? level_ - 1 : level_, text);
        // A comment line does not use up a WAITWHILE's one statement, so the statement after the
        // comment is the governed one.
        if (!lower.starts_with("//") && --pending_ == 0) {
            // An end keyword inside a WAITWHILE's reach may already have
            // closed its level; the level never goes below 0.
            if (level_ > 0) --level_;
            pending_ = stack_.empty() ? 0 : stack_.back();
            if (!stack_.empty()) stack_.pop_back();
        }
        return result;
    }

    int level_ = 0;
    int pending_ = 0;
    std::vector<int> stack_{0};
};

}  // namespace

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view WithoutLeadingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

void RefreshIndentation(ScriptLines& lines) {
    IndentationPass pass;
    for (auto& line : lines) {
        std::string indented = pass.Next(WithoutLeadingBlanks(line.text));
        // A line is assigned only when its re-indented text differs from its current text.
        if (indented != line.text) line.text = std::move(indented);
    }
}

}  // namespace editor
