/*
 * Expands a script text in three passes. First each "$OUT$" and "$IN$" becomes the integer value
 * of the variable "_OUT_" or "_IN_". Then each '#'-delimited reference becomes the value of its
 * variable. Then backslash escapes are translated. The text is worked on as UTF-8: in text mode it
 * is turned back into UTF-16, in raw mode it is handed out as bytes. Every failure goes through
 * Expander::Fail, which reports it and makes Run give nothing.
 */
#include "interpreter/StringExpander.h"

#include <optional>
#include <string_view>

#include "interpreter/InterpolationFormat.h"
#include "interpreter/ResultCodes.h"
#include "platform/Text.h"
#include "values/Reporting.h"
#include "values/ValueText.h"
#include "values/Variable.h"

namespace calvex {
namespace {

constexpr size_t npos = std::string::npos;

// Expands one text; after the first failure (logged and reported) it stops
// and Run gives nothing.
class Expander {
public:
    Expander(ScriptServices& services, bool raw) : services_(services), raw_(raw) {}

    std::optional<std::string> Run(std::string work) {
        if (!ReplaceReferences(work)) return std::nullopt;
        return ApplyEscapes(work);
    }

private:
    template <typename... Args>
    bool Fail(int kind, EngineText id, Args... args) {
        // The message is reported as already logged; `kind` (kAbort or kAbortAll) is passed on
        // unchanged.
        ReportMessage(&services_, result::kMessageLogged, kind, id, args...);
        return false;
    }

    // Scanning goes on after the inserted value, so a '#' inside a variable's value never opens a
    // new reference. Example: in "a#x#b" with x = 5, the reference spans positions 1 to 3 and
    // becomes "5", giving "a5b", and the search goes on from 2.
    bool ReplaceReferences(std::string& work) {
        size_t position = 0;
        while ((position = work.find('#', position)) != npos) {
            size_t close = 0;
            std::string value;
            if (!ExpandReference(work, position, close, value)) return false;
            work.replace(position, close - position + 1, value);
            position += value.size();
        }
        return true;
    }

    // The value of the reference opening at `start`; `close` receives the
    // position of its closing '#'.
    bool ExpandReference(const std::string& work, size_t start, size_t& close, std::string& value) {
        // Example "#a[#i]#": start 0 and the first close is 3, the '#' of "#i". '[' is at 2, so
        // the reference is indexed, and ']' is at 5. Because 3 < 5, close moves on to 6. The
        // reference is "a[#i]", the index text is "#i", and erasing the brackets leaves "a".
        close = work.find('#', start + 1);
        if (close == npos) return Fail(kAbort, EngineText::kNoClosingHash, work.substr(start).c_str());
        const size_t open = work.find('[', start + 1);
        // A '[' found only after the closing '#' belongs to later text, so the reference is not
        // indexed.
        const bool indexed = open != npos && open < close;
        size_t shut = npos;
        if (indexed) {
            shut = work.find(']', open + 1);
            if (shut == npos) return Fail(kAbort, EngineText::kMissingBracket, work.substr(start).c_str());
            if (close < shut) {  // the index itself names a variable: "#a[#i]#"
                close = work.find('#', shut + 1);
                if (close == npos) return Fail(kAbort, EngineText::kNoClosingHash, work.substr(start).c_str());
            }
        }
        std::string reference = work.substr(start + 1, close - start - 1);
        std::string indexText;
        if (indexed) {
            indexText = work.substr(open + 1, shut - open - 1);
            reference.erase(open - start - 1, shut - open + 1);
        }
        return ValueOf(reference, indexed, indexText, value);
    }

    bool ValueOf(const std::string& reference, bool indexed, const std::string& indexText, std::string& value) {
        // The ':' is searched after the brackets were erased, so "#a[2]:4#" reads as name "a" with
        // format "4". Without a ':', substr takes the whole reference as the name.
        const size_t colon = reference.find(':');
        const std::string name = reference.substr(0, colon);
        InterpolationFormat format;
        // The format is checked before the variable is looked up, so a bad format is reported even
        // for an unknown name.
        if (colon != npos && !ReadFormat(reference, reference.substr(colon + 1), format)) return false;
        TVariable* variable = services_.FindVariable(platform::ToUtf16(name));
        if (!variable) return Fail(kAbort, EngineText::kUnknownVariable, name.c_str());
        int32_t index = kNoIndex;
        if (indexed && !ReadIndex(indexText, index)) return false;
        // A string variable ignores the format; only integers go through
        // FormatInterpolatedInteger.
        value = variable->IsString() ? platform::ToUtf8(variable->GetStringValue(index))
                                     : FormatInterpolatedInteger(variable->GetIntValue(index), format);
        return true;
    }

    bool ReadFormat(const std::string& reference, const std::string& formatText, InterpolationFormat& format) {
        if (formatText.empty()) return Fail(kAbort, EngineText::kMissingFormatSpecifier, reference.c_str());
        FormatProblem problem;
        std::optional<InterpolationFormat> parsed = ParseInterpolationFormat(formatText, problem);
        // A width that is too large is tested before the empty result, so it gets its own message
        // quoting kMaxFormatWidth.
        if (problem == FormatProblem::kTooWide) return Fail(kAbort, EngineText::kWidthTooLarge, reference.c_str(), kMaxFormatWidth);
        if (!parsed) return Fail(kAbort, EngineText::kInvalidFormatSpecifier, reference.c_str());
        format = *parsed;
        return true;
    }

    bool ReadIndex(const std::string& indexText, int32_t& index) {
        // A leading '#' names one index variable, and its own scalar value (kNoIndex) is the
        // index. There is no deeper nesting: "#i" gives the value of i.
        if (!indexText.empty() && indexText.front() == '#') {
            const std::string name = indexText.substr(1);
            TVariable* variable = services_.FindVariable(platform::ToUtf16(name));
            if (!variable) return Fail(kAbort, EngineText::kIndexVariableUndefined, name.c_str());
            index = variable->GetIntValue(kNoIndex);
        } else {
            std::optional<int32_t> parsed = ParseInteger(platform::ToUtf16(indexText));
            if (!parsed) return Fail(kAbort, EngineText::kArrayIndexNotInteger);
            index = *parsed;
        }
        // Both ways of giving an index, a literal or a variable, must give 0 or more.
        if (index < 0) return Fail(kAbort, EngineText::kArrayIndexNegative, index);
        return true;
    }

    // Escapes are applied after the references, so a backslash before '#' does not stop a
    // reference, and backslashes that come from a variable's value are translated too.
    std::optional<std::string> ApplyEscapes(const std::string& work) {
        std::string out;
        out.reserve(work.size());
        for (size_t i = 0; i < work.size(); ++i) {
            // A lone backslash at the very end is kept as it is.
            if (work[i] != '\\' || i + 1 == work.size()) {
                out += work[i];
                continue;
            }
            const char next = work[++i];
            // In text mode "\x" stays as the two characters. Only raw mode turns it into a byte,
            // since raw output is a byte vector rather than text.
            if (next == 'x' && !raw_) {
                out += "\\x";
            } else if (next == 'x') {
                std::optional<uint8_t> byte = HexByte(work, i);
                if (!byte) return std::nullopt;
                out += static_cast<char>(*byte);
                i += 2;
            } else {
                // Unknown escapes give the character itself, so "\\" gives one backslash.
                out += Translate(next);
            }
        }
        return out;
    }

    static char Translate(char c) {
        switch (c) {
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        default: return c;
        }
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The byte of the two characters after the 'x' at `x`; a leading hex
    // digit is required, the second counts only when it is one.
    std::optional<uint8_t> HexByte(const std::string& work, size_t x) {
        // Two characters must follow the 'x' even when only the first is a hex digit. Example:
        // "\x41" gives 4*16+1 = 65, while a text ending in "\x4" fails.
        const std::string digits = work.substr(x + 1, 2);
        if (digits.size() < 2 || HexDigit(digits[0]) < 0) {
            // A bad hex value is reported with kAbortAll, unlike the reference failures, which use
            // kAbort.
            Fail(kAbortAll, EngineText::kInvalidHexValue, digits.c_str());
            return std::nullopt;
        }
        const int high = HexDigit(digits[0]);
        const int low = HexDigit(digits[1]);
        return static_cast<uint8_t>(low < 0 ? high : high * 16 + low);
    }

    ScriptServices& services_;
    bool raw_;
};

// Replaces every `token` by the integer value of `variable` (-1 when the
// variable does not exist), read once.
void ReplaceToken(std::u16string& text, std::u16string_view token, std::u16string_view variable,
                  ScriptServices& services) {
    size_t position = text.find(token);
    if (position == std::u16string::npos) return;
    TVariable* cell = services.FindVariable(variable);
    // A missing variable gives -1. The value is looked up once, before any replacement, so every
    // occurrence gets the same text.
    const std::u16string value = IntToText(cell ? cell->GetIntValue(kNoIndex) : -1);
    // The next search starts after the inserted value, so a value that itself contains the token
    // is not replaced again.
    for (; position != std::u16string::npos; position = text.find(token, position + value.size()))
        text.replace(position, token.size(), value);
}

}  // namespace

int ExpandString(std::u16string& text, bool raw, std::vector<uint8_t>* bytes, ScriptServices& services) {
    // The tokens are replaced in `text` itself before expansion, which is why they stay replaced
    // even when the later steps fail.
    ReplaceToken(text, u"$OUT$", u"_OUT_", services);
    ReplaceToken(text, u"$IN$", u"_IN_", services);
    std::optional<std::string> result = Expander(services, raw).Run(platform::ToUtf8(text));
    // A failure and a successful expansion to an empty text both return 0.
    if (!result) return 0;
    const std::string& expanded = *result;
    if (raw) {
        if (bytes) bytes->assign(expanded.begin(), expanded.end());
    } else {
        text = platform::ToUtf16(expanded);
    }
    // The count is in UTF-8 bytes, which in text mode can differ from the UTF-16 length of `text`.
    return static_cast<int>(expanded.size());
}

}  // namespace calvex
