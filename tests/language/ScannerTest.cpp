/*
 * Feeds text through TScanner with a TScanState and checks the symbol kinds and values it yields,
 * the numbers it forms, the line and column it tracks and the errors it reports. Symbols drives
 * the scanner until end of input and renders each symbol as its grammar name plus its value.
 * RecordingSink captures each scan error together with the state's line and symbol column at the
 * moment of the report. Table-driven cases cover lexemes and float conversion; single tests cover
 * positions, strings, carriage returns and NUL bytes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/ScanNumbers.h"
#include "language/ScannerInterface.h"
#include "language/ScriptParser.h"

namespace calvex::language {
namespace {

using Kind = TGrammar::symbol_kind_type;

// Collects scan errors; state must be set before scanning, since ScanError reads the line and
// column from it at each report.
struct RecordingSink : TScanErrorSink {
    void ScanError(const char* message) override { errors.push_back({message, state->line, state->SymbolColumn()}); }
    struct Error {
        std::string message;
        int32_t line;
        int32_t column;
    };
    TScanState* state = nullptr;
    std::vector<Error> errors;
};

// The symbols of `text` as "NAME" or "NAME=value".
std::vector<std::string> Symbols(const std::string& text, RecordingSink* sink = nullptr) {
    TScanState state;
    RecordingSink local;
    RecordingSink& errors = sink ? *sink : local;
    // The sink and the state point at each other: the scanner reports through state.errors, and
    // the sink reads the position back through its state pointer.
    errors.state = &state;
    state.errors = &errors;
    // The input passes through WithoutCarriageReturns first, so every case sees a CR before LF as
    // a plain LF.
    TScanner scanner(WithoutCarriageReturns(text), state);
    std::vector<std::string> symbols;
    for (;;) {
        const TGrammar::symbol_type symbol = scanner.Next();
        if (symbol.kind() == Kind::S_YYEOF) break;
        std::string item = TGrammar::symbol_name(symbol.kind());
        switch (symbol.kind()) {
        case Kind::S_INTEGER:
        case Kind::S_FLOAT:
        // These kinds carry an int32_t; a FLOAT holds its value in thousandths, as the Floats rows
        // show.
        case Kind::S_BITFIELD: item += "=" + std::to_string(symbol.value.as<int32_t>()); break;
        case Kind::S_STRING:
        case Kind::S_MAPNAME:
        case Kind::S_VARNAME:
        case Kind::S_WORD: item += "=" + symbol.value.as<std::string>(); break;
        default: break;
        }
        symbols.push_back(item);
    }
    return symbols;
}

struct LexemeCase {
    const char* text;
    std::vector<std::string> symbols;
};

class Lexemes : public ::testing::TestWithParam<LexemeCase> {};

// The input text is streamed on failure so the failing row is named.
TEST_P(Lexemes, ScanAsListed) { EXPECT_EQ(GetParam().symbols, Symbols(GetParam().text)) << GetParam().text; }

// Each row gives an input and its expected rendered symbols. For example, 4294967295 and
// 2147483648 wrap to -1 and -2147483648 as 32-bit values, a leading minus is a symbol of its own,
// and digits after a dot scan as a BITFIELD.
INSTANTIATE_TEST_SUITE_P(
    Scanner, Lexemes,
    ::testing::Values(
        // Keywords in any case; an identifier that only starts like one is a word.
        LexemeCase{"set_Supply", {"SET_SUPPLY"}}, LexemeCase{"SET_SUPPLY_X", {"WORD=SET_SUPPLY_X"}},
        LexemeCase{"forx for_ For", {"WORD=forx", "WORD=for_", "FOR"}},
        LexemeCase{"YES no", {"INTEGER=1", "INTEGER=0"}}, LexemeCase{"TERMINALMODE eol", {"EOL", "EOL"}},
        LexemeCase{"int String", {"INT_CAST", "STR_CAST"}},
        // Numbers: a tie goes to the number, a longer word wins.
        LexemeCase{"0x1F 0B101 0b102 0x", {"INTEGER=31", "INTEGER=5", "WORD=0b102", "WORD=0x"}},
        LexemeCase{"007 1e5 0xZZ", {"INTEGER=7", "WORD=1e5", "WORD=0xZZ"}},
        LexemeCase{"4294967295 2147483648 0x00000000FFFFFFFF", {"INTEGER=-1", "INTEGER=-2147483648", "INTEGER=-1"}},
        LexemeCase{"0b11111111111111111111111111111111", {"INTEGER=-1"}}, LexemeCase{"-5", {"'-'", "INTEGER=5"}},
        LexemeCase{"1 .. 5", {"INTEGER=1", "DOTDOT", "INTEGER=5"}},
        LexemeCase{"1..5", {"INTEGER=1", "DOTDOT", "INTEGER=5"}},
        LexemeCase{"1. .5", {"INTEGER=1", "'.'", "BITFIELD=5"}},
        LexemeCase{"#a.3 #a.b", {"VARNAME=a", "BITFIELD=3", "VARNAME=a", "'.'", "WORD=b"}},
        // Names keep their case; lone "$" and "#".
        LexemeCase{"#Count #count $Out $", {"VARNAME=Count", "VARNAME=count", "MAPNAME=Out", "MAPNAME="}},
        LexemeCase{"# ! ? ' `", {"'#'", "'!'", "'?'", "'\\''", "'`'"}},
        LexemeCase{"<= >= == != << >> < >",
                   {"LESS_THAN_OR_EQUAL_TO", "GREATER_THAN_OR_EQUAL_TO", "EQUAL_TO", "NOT_EQUAL_TO", "SHIFT_LEFT",
                    "SHIFT_RIGHT", "LESS_THAN", "GREATER_THAN"}},
        // Strings keep backslash pairs as written.
        LexemeCase{R"("a \"b\" c")", {R"(STRING=a \"b\" c)"}},
        LexemeCase{"\"\xC3\xA9t\xE9\"", {"STRING=\xC3\xA9t\xE9"}},
        // Comments, carriage returns and stray bytes yield nothing.
        LexemeCase{"LOG // comment ; \r\n;", {"LOG", "';'"}},
        LexemeCase{"a\x01\x7F\x80\xFF\rb", {"WORD=a", "WORD=b"}}));

struct FloatCase {
    const char* text;
    int32_t thousandths;
};

class Floats : public ::testing::TestWithParam<FloatCase> {};

TEST_P(Floats, BecomeThousandths) {
    EXPECT_EQ(std::vector<std::string>{"FLOAT=" + std::to_string(GetParam().thousandths)}, Symbols(GetParam().text));
}

// Each text must yield one FLOAT rounded to thousandths: 3.14159 gives 3142, 0.0005 rounds up to 1
// and 0.0004 down to 0.
INSTANTIATE_TEST_SUITE_P(Scanner, Floats,
                         ::testing::Values(FloatCase{"3.14159", 3142}, FloatCase{"0.0004", 0},
                                           FloatCase{"1.5", 1500}, FloatCase{"2.0004", 2000},
                                           FloatCase{"0.0005", 1}, FloatCase{"1000.25", 1000250}));

TEST(ScannerNumbers, FloatBeyondTheIntegerRangeIsAnError) {
    // 2147484.0 would be 2147484000 thousandths, above the int32_t maximum of 2147483647, so
    // Thousandths gives no value.
    EXPECT_EQ(std::nullopt, Thousandths("2147484.0"));
    EXPECT_EQ(std::nullopt, Thousandths("99999999999999999999999999999999999999999.0"));
    RecordingSink sink;
    // An out-of-range float still yields a FLOAT, with value 0, and scanning goes on to the
    // semicolon; exactly one error is recorded.
    EXPECT_EQ((std::vector<std::string>{"FLOAT=0", "';'"}), Symbols("3000000.5;", &sink));
    ASSERT_EQ(1u, sink.errors.size());
    EXPECT_EQ("Number is out of range", sink.errors[0].message);
}

TEST(ScannerPosition, LinesColumnsAndLineText) {
    TScanState state;
    TScanner scanner("LOG 1;\n\tWAITMS ..  7;", state);
    EXPECT_EQ("", state.lineText);  // the first line keeps no text
    scanner.Next();
    // After the first Next, the symbol LOG starts at column 1.
    EXPECT_EQ(1, state.SymbolColumn());
    scanner.Next();
    scanner.Next();
    EXPECT_EQ(1, state.line);
    TGrammar::symbol_type waitms = scanner.Next();
    EXPECT_EQ(2, state.line);
    EXPECT_EQ("\tWAITMS ..  7;", state.lineText);
    EXPECT_EQ(2, state.SymbolColumn());  // after the tab
    EXPECT_EQ(2, waitms.location.line);
    scanner.Next();                        // ".." counts two columns
    TGrammar::symbol_type seven = scanner.Next();
    // Columns count from 1: the tab is column 1, WAITMS takes 2 to 7, the space 8, '..' 9 and 10,
    // two spaces 11 and 12, so 7 is at 13.
    EXPECT_EQ(13, state.SymbolColumn());
    EXPECT_EQ(13, seven.location.column);
}

TEST(ScannerStrings, UnterminatedStringIsReportedAndReturned) {
    RecordingSink sink;
    // The unterminated string ends at the newline, keeps the rest of the line as its text, and
    // scanning resumes on the next line.
    EXPECT_EQ((std::vector<std::string>{"LOG", "STRING=abc ;", "WAITMS"}), Symbols("LOG \"abc ;\nWAITMS", &sink));
    ASSERT_EQ(1u, sink.errors.size());
    // The message carries a trailing newline.
    EXPECT_EQ("String is not terminated\n", sink.errors[0].message);
    EXPECT_EQ(1, sink.errors[0].line);
    EXPECT_EQ(5, sink.errors[0].column);  // under the opening quote
}

TEST(ScannerStrings, QuoteWithoutNewlineBeforeTheEndIsIgnored) {
    // With no newline before the end of input, the quote yields no symbol and abc scans as a word.
    EXPECT_EQ((std::vector<std::string>{"WORD=abc", "';'"}), Symbols("\"abc;"));
}

TEST(ScannerLines, CarriageReturnsBeforeNewlinesAreStripped) {
    // Only a CR directly before an LF is removed; a CR before other bytes or at the very end
    // stays.
    EXPECT_EQ("a\nb\n\rc\r", WithoutCarriageReturns("a\r\nb\r\n\rc\r"));
    TScanState state;
    TScanner scanner(WithoutCarriageReturns("LOG 1;\r\nLOG 2;\r\n"), state);
    while (scanner.Next().kind() != Kind::S_YYEOF) {
    }
    EXPECT_EQ(3, state.line);
}

TEST(ScannerLines, ALoneCarriageReturnEndsALine) {
    TScanState state;
    // The text is not stripped here, so the lone CR itself must advance the line count.
    TScanner scanner("LOG 1;\rWAITMS 2;", state);
    for (int i = 0; i < 4; ++i) scanner.Next();
    EXPECT_EQ(2, state.line);
    EXPECT_EQ("WAITMS 2;", state.lineText);
    EXPECT_EQ(1, state.SymbolColumn());
}

TEST(ScannerStrings, ANulByteIsAnErrorWhereItStands) {
    RecordingSink sink;
    const std::string text = std::string("LOG \"ab") + '\0' + "cd\";";
    Symbols(text, &sink);
    ASSERT_FALSE(sink.errors.empty());
    EXPECT_EQ("The script holds a NUL byte", sink.errors[0].message);
    EXPECT_EQ(1, sink.errors[0].line);
    // The NUL follows the seven bytes of LOG, a space, the quote and "ab", so it stands at column
    // 8.
    EXPECT_EQ(8, sink.errors[0].column);
}

}  // namespace
}  // namespace calvex::language
