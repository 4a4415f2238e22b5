/*
 * Tests MatchReceivedString and ToPrintable. MatchReceivedString compares received bytes with a
 * pattern, stores captured values through a MatchServices object and logs why a match failed.
 * ToPrintable renders bytes as text with escapes. Each table row runs through one parameterised
 * test, which checks the return code, the whole variable map and the logged lines together.
 * Separate tests cover pattern characters above one byte and real-number captures under a locale
 * that uses a decimal comma.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <variant>

#include "channels/ChannelResults.h"
#include "channels/PatternMatch.h"
#include "channels/Printable.h"
#include "platform/Text.h"

namespace calvex::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Value = std::variant<int32_t, std::string>;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Each character becomes one byte and no terminator is added, so BytesOf("\x01") is the single
// byte 1.
Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The variables a, b, s, t, v exist (as 0); others do not.
class Variables final : public MatchServices {
public:
    bool StoreInt(std::u16string_view name, int32_t value) override { return Store(name, value); }
    // Captured text is stored as UTF-8, so the expected text in a row is written as a plain
    // std::string.
    bool StoreText(std::u16string_view name, std::u16string value) override {
        return Store(name, platform::ToUtf8(value));
    }
    // Each call adds one entry, and a row's expected lines are compared with these entries one to
    // one, in order.
    void LogMessage(std::u16string_view text) override { lines.push_back(platform::ToUtf8(text)); }

    std::map<std::string, Value> values{{"a", 0}, {"b", 0}, {"s", 0}, {"t", 0}, {"v", 0}};
    std::vector<std::string> lines;

private:
    // The lookup fails for any name outside the five preset ones, which is how the
    // UndefinedVariable row reaches the "not defined" message.
    bool Store(std::u16string_view name, Value value) {
        auto it = values.find(platform::ToUtf8(name));
        if (it == values.end()) return false;
        it->second = std::move(value);
        return true;
    }
};

// One row of the matcher table, with its expected return code and expected side effects.
struct MatchCase {
    const char* name;
    const char* pattern;
    Bytes received;
    int32_t result;
    std::map<std::string, Value> changed;  // the variables that take a new value
    std::vector<std::string> lines;        // what the matcher logs
};

std::ostream& operator<<(std::ostream& out, const MatchCase& c) { return out << c.name; }

// The three lines logged for a mismatch. The received bytes appear in ToPrintable form, so bytes 1
// and 2 show as \x01\x02 in RawTooFew.
std::vector<std::string> MismatchLines(const std::string& received, const std::string& pattern) {
    return {"Mismatch in received string", " => Received '" + received + "'", " => Expected '" + pattern + "'"};
}

// The lines of a captured number too wide for its variable: the number, then
// the whole received text (the number alone when `received` is empty).
std::vector<std::string> TooWide(const std::string& number, const std::string& name, std::string received = {}) {
    // With received left empty, TooWide("1e30", "t") repeats the number as the received text,
    // because the number was all that arrived.
    if (received.empty()) received = number;
    return {"The received number '" + number + "' does not fit into the variable '#" + name + "'",
            " => Received '" + received + "'"};
}

const MatchCase kMatchCases[] = {
    {"LineEndLeftOver", "OK", BytesOf("OK\r\n"), channel::kStringMismatch, {}, {}},
    {"WholeLine", "OK", BytesOf("OK"), channel::kOk, {}, {}},
    {"EscapedLineEnd", "OK\\r\\n", BytesOf("OK\r\n"), channel::kOk, {}, {}},
    {"TooFewBytes", "OKAY", BytesOf("OK"), channel::kMessageLogged, {}, MismatchLines("OK", "OKAY")},
    {"DecimalCapture", "V=#v#mV", BytesOf("V=-12mV"), channel::kOk, {{"v", -12}}, {}},
    {"DecimalWithPlus", "#v:d#", BytesOf("+7"), channel::kOk, {{"v", 7}}, {}},
    {"RealInThousandths", "T=#t:f#", BytesOf("T=2.5"), channel::kOk, {{"t", 2500}}, {}},
    {"RealWithExponent", "#t:f#", BytesOf("-1.25e-1"), channel::kOk, {{"t", -125}}, {}},
    {"RealTruncated", "#t:f#", BytesOf("1.2349"), channel::kOk, {{"t", 1234}}, {}},
    {"HexCapture", "#v:x#;", BytesOf("1aF;"), channel::kOk, {{"v", 0x1AF}}, {}},
    {"BinaryCapture", "#v:b#2", BytesOf("1012"), channel::kOk, {{"v", 5}}, {}},
    {"TextCaptureEndsAtLineEnd", "#s:s#\\r", BytesOf("a #b\r"), channel::kOk, {{"s", "a #b"}}, {}},
    {"RawMostFirst", "#a:r2#", {1, 2}, channel::kOk, {{"a", 258}}, {}},
    {"RawLeastFirst", "#a:r2l#", {1, 2}, channel::kOk, {{"a", 513}}, {}},
    {"RawDefaultOneByte", "#a:r#", {0xFE}, channel::kOk, {{"a", 254}}, {}},
    {"RawTooFew", "#a:r3#", {1, 2}, channel::kMessageLogged, {}, MismatchLines("\\x01\\x02", "#a:r3#")},
    {"WildcardToTarget", "A*Z", BytesOf("A123Z"), channel::kOk, {}, {}},
    {"WildcardNoTarget", "A*Z", BytesOf("A123"), channel::kMessageLogged, {}, MismatchLines("A123", "A*Z")},
    {"WildcardAtEnd", "A*", BytesOf("A\x01xyz"), channel::kOk, {}, {}},
    // The target is the character after the `*` as written: for an escape
    // that is its backslash.
    {"WildcardTargetIsTheEscapesBackslash",
     "*\\r",
     BytesOf("abc\r"),
     channel::kMessageLogged,
     {},
     MismatchLines("abc\\x0D", "*\\r")},
    {"WildcardToABackslash", "*\\\\x", BytesOf("ab\\x"), channel::kOk, {}, {}},
    {"AnyByte", "A?C", BytesOf("AbC"), channel::kOk, {}, {}},
    {"AnyByteNoneLeft", "A?", BytesOf("A"), channel::kMessageLogged, {}, MismatchLines("A", "A?")},
    {"EscapedSpecials", "\\*\\?\\#\\\\", BytesOf("*?#\\"), channel::kOk, {}, {}},
    {"HexByte", "\\x00\\x80\\x4a", {0x00, 0x80, 0x4A}, channel::kOk, {}, {}},
    {"NoClosingHash", "#v", BytesOf("1"), channel::kMessageLogged, {}, {"Missing '#' in 'expected' string"}},
    {"CaptureAfterWildcard",
     "*#v#",
     BytesOf("1"),
     channel::kMessageLogged,
     {},
     {"A variable ('#') is not allowed immediately after a wildcard ('*')"}},
    {"WildcardAfterWildcard",
     "**",
     BytesOf("1"),
     channel::kMessageLogged,
     {},
     {"A second wildcard ('*') is not allowed immediately after a wildcard ('*')"}},
    {"ShortHexEscape",
     "\\x4",
     BytesOf("\x04"),
     channel::kMessageLogged,
     {},
     {"Invalid specification of a hex value ('\\x4').\n(all values must be 2 digits of 0..9 or A..F)"}},
    {"BadHexEscape",
     "\\xG1",
     BytesOf("\x01"),
     channel::kMessageLogged,
     {},
     {"Invalid specification of a hex value ('\\xG1').\n(all values must be 2 digits of 0..9 or A..F)"}},
    {"TwoFormatLetters", "#v:dd#", BytesOf("1"), channel::kMessageLogged, {}, {"Invalid format specifier in #v:dd#"}},
    {"RawTooLong", "#a:r2lx#", BytesOf("12"), channel::kMessageLogged, {}, {"Invalid format specifier in #a:r2lx#"}},
    {"UnknownFormatLetter", "#v:q#", BytesOf("1"), channel::kMessageLogged, {}, {"Invalid format specifier 'q'"}},
    {"UndefinedVariable",
     "#w#",
     BytesOf("5"),
     channel::kMessageLogged,
     {},
     {"The variable '#w' is not defined. Use a VAR command to do so"}},
    {"CapturesBeforeAFailureStay",
     "#a#,#b#",
     BytesOf("5,x"),
     channel::kMessageLogged,
     {{"a", 5}},
     MismatchLines("5,x", "#a#,#b#")},
    {"ReceivedBytesShownPrintable",
     "A",
     {'B', 0x00, '#', 0xFF},
     channel::kMessageLogged,
     {},
     MismatchLines("B\\x00#\\xFF", "A")},
    // A capture that takes no byte, or bytes that are no number, is a
    // mismatch, never a failed conversion.
    {"SignAlone", "V=#v#", BytesOf("V=-"), channel::kMessageLogged, {}, MismatchLines("V=-", "V=#v#")},
    {"SignInside", "#v#", BytesOf("1-2"), channel::kMessageLogged, {}, MismatchLines("1-2", "#v#")},
    {"NothingTaken", "V=#v#", BytesOf("V=x"), channel::kMessageLogged, {}, MismatchLines("V=x", "V=#v#")},
    {"NoDataLeft", "V=#v#", BytesOf("V="), channel::kMessageLogged, {}, MismatchLines("V=", "V=#v#")},
    {"RealWithoutDigits", "#t:f#", BytesOf("e."), channel::kMessageLogged, {}, MismatchLines("e.", "#t:f#")},
    {"RealTwoPoints", "#t:f#", BytesOf("1.2.3"), channel::kMessageLogged, {}, MismatchLines("1.2.3", "#t:f#")},
    // A number that does not fit the variable fails the capture, naming
    // what came; it is never stored cut to 32 bits.
    {"Overload", "#t:f#", BytesOf("+9.90000000E+37"), channel::kMessageLogged, {}, TooWide("+9.90000000E+37", "t")},
    {"HugeReal", "#t:f#", BytesOf("1e30"), channel::kMessageLogged, {}, TooWide("1e30", "t")},
    {"HugeNegativeReal", "#t:f#", BytesOf("-1e30"), channel::kMessageLogged, {}, TooWide("-1e30", "t")},
    {"RealBeyondADouble", "#t:f#", BytesOf("1e999"), channel::kMessageLogged, {}, TooWide("1e999", "t")},
    {"RealJustAboveTheRange",
     "#t:f#",
     BytesOf("2147483.648"),
     channel::kMessageLogged,
     {},
     TooWide("2147483.648", "t")},
    {"RealAtTheTop", "#t:f#", BytesOf("2147483.647"), channel::kOk, {{"t", 2147483647}}, {}},
    {"RealAtTheBottom", "#t:f#", BytesOf("-2147483.648"), channel::kOk, {{"t", -2147483647 - 1}}, {}},
    {"RealBelowADoubleIsZero", "#t:f#", BytesOf("1e-999"), channel::kOk, {{"t", 0}}, {}},
    {"TwentyDigits",
     "V=#v:d#;",
     BytesOf("V=99999999999999999999;"),
     channel::kMessageLogged,
     {},
     TooWide("99999999999999999999", "v", "V=99999999999999999999;")},
    {"DecimalJustAboveTheRange", "#v#", BytesOf("2147483648"), channel::kMessageLogged, {}, TooWide("2147483648", "v")},
    {"DecimalJustBelowTheRange",
     "#v#",
     BytesOf("-2147483649"),
     channel::kMessageLogged,
     {},
     TooWide("-2147483649", "v")},
    {"DecimalAtTheTop", "#v#", BytesOf("+2147483647"), channel::kOk, {{"v", 2147483647}}, {}},
    {"DecimalAtTheBottom", "#v#", BytesOf("-2147483648"), channel::kOk, {{"v", -2147483647 - 1}}, {}},
    {"LeadingZerosFit", "#v#", BytesOf("000000000000000000042"), channel::kOk, {{"v", 42}}, {}},
    {"ThirtyTwoHexBits", "#v:x#", BytesOf("FFFFFFFF"), channel::kOk, {{"v", -1}}, {}},
    {"ThirtyThreeHexBits", "#v:x#", BytesOf("1FFFFFFFF"), channel::kMessageLogged, {}, TooWide("1FFFFFFFF", "v")},
    {"ThirtyThreeBinaryBits",
     "#v:b#",
     BytesOf("100000000000000000000000000000000"),
     channel::kMessageLogged,
     {},
     TooWide("100000000000000000000000000000000", "v")},
    {"CapturesBeforeATooWideNumberStay",
     "#a#,#b#",
     BytesOf("5,4294967296"),
     channel::kMessageLogged,
     {{"a", 5}},
     TooWide("4294967296", "b", "5,4294967296")},
    {"NineRawBytesWithZerosAboveFit", "#a:r9#", {0, 0, 0, 0, 0, 1, 2, 3, 4}, channel::kOk, {{"a", 0x01020304}}, {}},
    {"NineRawBytesLeastFirst", "#a:r9l#", {1, 2, 3, 4, 0, 0, 0, 0, 0}, channel::kOk, {{"a", 0x04030201}}, {}},
    {"FiveRawBytesTooWide",
     "#a:r5#",
     {1, 0, 0, 0, 0},
     channel::kMessageLogged,
     {},
     TooWide("\\x01\\x00\\x00\\x00\\x00", "a")},
};

class MatchTable : public ::testing::TestWithParam<MatchCase> {};

// Each row starts from a new Variables with all five variables at 0, and the expected map is that
// start overlaid with changed. A row therefore also fails if a variable it does not list is
// changed.
TEST_P(MatchTable, ResultCapturesAndMessages) {
    const MatchCase& c = GetParam();
    Variables variables;
    std::map<std::string, Value> expected = variables.values;
    for (const auto& [name, value] : c.changed) expected[name] = value;
    // The pattern goes in as UTF-16 text, while the received data stays raw bytes.
    EXPECT_EQ(c.result, MatchReceivedString(platform::ToUtf16(c.pattern), c.received, variables));
    EXPECT_EQ(expected, variables.values);
    EXPECT_THAT(variables.lines, ElementsAreArray(c.lines));
}

// Each row's name becomes the test name, so every name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Patterns, MatchTable, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MatchTemplate, CharactersAbove255NeverMatch) {
    Variables variables;
    // U+0141 has 0x41 as its low byte, so this test expects that a pattern character is not
    // compared by its low byte alone against the received 'A'.
    EXPECT_EQ(channel::kMessageLogged, MatchReceivedString(u"\u0141", Bytes{0x41}, variables));
}

// Switches LC_NUMERIC to a locale with a decimal comma while it lives,
// building one when the machine has none installed.
class CommaLocale {
public:
    // Saves the current LC_NUMERIC name and tries de_DE.UTF-8. If that locale is not installed,
    // builds it with localedef in a temporary folder named after the process id and selects it
    // again through LOCPATH.
    CommaLocale() {
        // The returned name is copied into a std::string because later setlocale calls may
        // overwrite the text it points to.
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        if (Select()) return;
        folder_ = std::filesystem::temp_directory_path() / ("locale_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::string command =
            "localedef -i de_DE -f UTF-8 " + (folder_ / "de_DE.UTF-8").string() + " 2>/dev/null";
        // std::system returns 0 only when localedef exits with 0. Its error output is discarded,
        // so a failed build just leaves the object inactive and the test is skipped.
        if (std::system(command.c_str()) == 0) {
            ::setenv("LOCPATH", folder_.c_str(), 1);
            Select();
        }
    }
    // Restores the saved LC_NUMERIC name, removes LOCPATH and deletes any locale folder this
    // object built.
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, previous_.c_str());
        ::unsetenv("LOCPATH");
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    bool Active() const { return active_; }

private:
    bool Select() {
        // A locale is counted only if it loads and its decimal point is a comma, so a locale that
        // loads but uses a point leaves active_ false.
        active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && std::localeconv()->decimal_point[0] == ',';
        return active_;
    }

    std::string previous_;
    std::filesystem::path folder_;
    bool active_ = false;
};

TEST(MatchTemplate, RealCapturesReadAPointUnderACommaLocale) {
    CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    // The locale does take effect: the C library reads only "2" of "2.5".
    EXPECT_EQ(2.0, std::strtod("2.5", nullptr));
    Variables variables;
    // The matcher must read "2.5" as 2500 even though strtod, just shown, stops at the point under
    // this locale.
    EXPECT_EQ(channel::kOk, MatchReceivedString(u"T=#t:f#", BytesOf("T=2.5"), variables));
    EXPECT_EQ(Value(2500), variables.values["t"]);
}

// One ToPrintable call: allHex is the flag passed to it, and text is the UTF-8 form of the
// expected output.
struct PrintableCase {
    const char* name;
    Bytes bytes;
    bool allHex;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const PrintableCase& c) { return out << c.name; }

// The rows show the range kept as is: space (0x20) through '~' (0x7E) appear as themselves. 0x1F,
// 0x7F and higher bytes become \xHH with upper-case digits, and with allHex even "A1" becomes
// \x41\x31.
const PrintableCase kPrintableCases[] = {
    {"PrintableAsThemselves", BytesOf(" Az~"), false, " Az~"},
    {"ControlAndHighBytesEscaped", {0x00, 0x1F, 0x7F, 0x80, 0xFF}, false, "\\x00\\x1F\\x7F\\x80\\xFF"},
    {"AllHex", BytesOf("A1"), true, "\\x41\\x31"},
    {"Empty", {}, false, ""},
};

class PrintableTable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTable, Renders) {
    const PrintableCase& c = GetParam();
    // ToPrintable returns UTF-16, so it is converted to UTF-8 before the comparison.
    EXPECT_EQ(c.text, platform::ToUtf8(ToPrintable(c.bytes, c.allHex)));
}

INSTANTIATE_TEST_SUITE_P(Bytes, PrintableTable, ::testing::ValuesIn(kPrintableCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
