/*
 * Checks how ExpandString rewrites #name# references, format suffixes, backslash escapes and
 * $OUT$/$IN$ placeholders, in both text mode and raw mode. A FakeServices instance supplies the
 * symbols, and SetUp fills it with a few integer, text and array variables. Text runs through
 * Text, which expands in place and returns the UTF-8 result. Raw runs through Raw, which collects
 * bytes and checks that the returned count matches them. The error cases require a failed
 * expansion to return 0, leave both the text and the byte buffer untouched, and produce exactly
 * one log line and one error report.
 */
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "interpreter/InterpolationFormat.h"
#include "interpreter/StringExpander.h"

namespace calvex {
namespace {

using test::FakeServices;

class ExpandStringTest : public testing::Test {
protected:
    void SetUp() override {
        services.symbols.AddIntVariable(u"v", 1234, false, false);
        services.symbols.AddIntVariable(u"n", -1234, false, false);
        services.symbols.AddIntVariable(u"i", 2, false, false);
        services.symbols.AddIntVariable(u"neg", -1, false, false);
        services.symbols.AddStringVariable(u"t", u"text", false, false);
        // esc holds a backslash followed by n; TextMode expects #esc# to come out with a real
        // newline, so escapes inside an inserted value are still processed.
        services.symbols.AddStringVariable(u"esc", u"a\\nb", false, false);
        // The last argument makes a an array, and only entry 2 is set, so #a[2]# and #a[#i]# (i is
        // 2) both give 7, while an unindexed #a# has no value.
        TVariable* a = services.symbols.AddIntVariable(u"a", 0, false, true);
        a->SetIntValue(7, 2);
    }

    // Expands in text mode with no byte buffer; the optional result receives ExpandString's return
    // value, which TextMode compares with the UTF-8 length of the expected output.
    std::string Text(std::u16string text, int* result = nullptr) {
        int length = ExpandString(text, false, nullptr, services);
        if (result) *result = length;
        return platform::ToUtf8(text);
    }

    // In raw mode the expanded content goes to bytes and the returned count must equal their
    // number; the text itself is not checked here.
    std::vector<uint8_t> Raw(std::u16string text) {
        std::vector<uint8_t> bytes;
        const int length = ExpandString(text, true, &bytes, services);
        EXPECT_EQ(length, static_cast<int>(bytes.size()));
        return bytes;
    }

    FakeServices services;
};

TEST_F(ExpandStringTest, TextMode) {
    // Worked numbers: 1234 is 0x4D2, so :4x pads to 04D2 in upper case; n = -1234 under :x prints
    // its 32-bit two's complement FFFFFB2E; :f scales by a thousandth (1234 gives 1.234, :1f 1.2,
    // :0f 1, :5f 1.23400); -1 under :b shows 32 ones. An unknown letter q prints plain decimal,
    // \x41 stays literal outside raw mode, an unknown escape \q yields just q, and a lone trailing
    // backslash is kept.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"plain text", "plain text"},
        {u"#v#", "1234"},
        {u"#v:6d#", "  1234"},
        {u"#v:06d#", "001234"},
        {u"#v:4x#", "04D2"},
        {u"#n:x#", "FFFFFB2E"},
        {u"#v:f#", "1.234"},
        {u"#v:1f#", "1.2"},
        {u"#v:0f#", "1"},
        {u"#v:5f#", "1.23400"},
        {u"#n:2f#", "-1.23"},
        {u"#v:16b#", "0000010011010010"},
        {u"#neg:b#", "11111111111111111111111111111111"},
        {u"#v:q#", "1234"},
        {u"#a[2]#", "7"},
        {u"#a[#i]#", "7"},
        {u"#a[2]:03d#", "007"},
        {u"#t:4d#", "text"},
        {u"A\\tB", "A\tB"},
        {u"\\q", "q"},
        {u"\\\\", "\\"},
        {u"\\x41", "\\x41"},
        {u"#esc#", "a\nb"},
        {u"x=#v#, y=#t#.", "x=1234, y=text."},
        {u"trailing \\", "trailing \\"},
    };
    for (auto [in, out] : cases) {
        int length = -1;
        EXPECT_EQ(Text(in, &length), out) << platform::ToUtf8(in);
        // The length is compared with the UTF-8 byte size of the expected text, which for these
        // ASCII cases equals its character count.
        EXPECT_EQ(length, static_cast<int>(std::string(out).size()));
    }
    EXPECT_TRUE(services.errors.empty());
}

// The f format prints value * 0.001 as "%0.*f" does: an exact tie (1.25)
// goes to the even digit, a product just above one rounds up.
TEST_F(ExpandStringTest, ThousandthsArePrintedAsTheCLibraryPrintsThem) {
    services.symbols.AddIntVariable(u"h", 1250, false, false);
    services.symbols.AddIntVariable(u"m", -1250, false, false);
    services.symbols.AddIntVariable(u"w", 999500, false, false);
    services.symbols.AddIntVariable(u"t", 2500, false, false);
    EXPECT_EQ(Text(u"#h:1f#"), "1.2");
    // m is the negative of h, and the result mirrors it: -1.25 prints as -1.2.
    EXPECT_EQ(Text(u"#m:1f#"), "-1.2");
    EXPECT_EQ(Text(u"#w:0f#"), "1000");
    EXPECT_EQ(Text(u"#h:2f#"), "1.25");
    // 2500 scales to 2.5, an exact tie between 2 and 3, so zero decimals give the even 2.
    EXPECT_EQ(Text(u"#t:0f#"), "2");
}

TEST_F(ExpandStringTest, OutAndIn) {
    // Without an _OUT_ variable, $OUT$ becomes -1; once _OUT_ and _IN_ exist, every occurrence
    // takes their value. The placeholder is case sensitive, so $out$ stays as written.
    EXPECT_EQ(Text(u"U=$OUT$ V"), "U=-1 V");
    services.symbols.AddIntVariable(u"_OUT_", 5, false, false);
    services.symbols.AddIntVariable(u"_IN_", 17, false, false);
    EXPECT_EQ(Text(u"U=$OUT$ V $OUT$ $IN$"), "U=5 V 5 17");
    EXPECT_EQ(Text(u"$out$"), "$out$");
}

TEST_F(ExpandStringTest, RawMode) {
    using Bytes = std::vector<uint8_t>;
    // 1234 is 0x04D2: :r2 and :r2m write the two bytes high first, :r2l low first, :r alone writes
    // only the low byte 0xD2, and :r4 adds two leading zero bytes.
    EXPECT_EQ(Raw(u"#v:r2#"), (Bytes{0x04, 0xD2}));
    EXPECT_EQ(Raw(u"#v:r2l#"), (Bytes{0xD2, 0x04}));
    EXPECT_EQ(Raw(u"#v:r2m#"), (Bytes{0x04, 0xD2}));
    EXPECT_EQ(Raw(u"#v:r#"), (Bytes{0xD2}));
    EXPECT_EQ(Raw(u"#v:r4#"), (Bytes{0x00, 0x00, 0x04, 0xD2}));
    EXPECT_EQ(Raw(u"\\x41\\x0d\\xff"), (Bytes{0x41, 0x0D, 0xFF}));
    // Unlike \x4 at the very end of the text, which is an error below, \x4Z gives only the single
    // byte 0x04.
    EXPECT_EQ(Raw(u"\\x4Z"), (Bytes{0x04}));
    EXPECT_EQ(Raw(u"#v:r2#\\x00"), (Bytes{0x04, 0xD2, 0x00}));
    // Even in raw mode ExpandString writes back into text; here only text is checked, and $OUT$
    // has been replaced there.
    std::u16string text = u"A $OUT$";
    std::vector<uint8_t> bytes;
    ExpandString(text, true, &bytes, services);
    EXPECT_EQ(text, u"A -1");  // keeps the state after the "$OUT$" step
}

// One failing input: its mode, the expected log text, and the kind expected in the single error
// report.
struct ErrorCase {
    const char16_t* text;
    bool raw;
    const char* message;
    int kind;
};

TEST_F(ExpandStringTest, ErrorsAreLoggedReportedAndLeaveTheTextAlone) {
    // The raw-only specifiers r5, r0 and r2m followed by x are rejected, widths above 255 are
    // rejected, and bad hex escapes report kind 2 while every other failure reports kind 0.
    const ErrorCase cases[] = {
        {u"x #v", false, "No terminating '#' after '#v'", 0},
        {u"#a[2#", false, "']' missing in array variable: '#a[2#'", 0},
        {u"#a[#i]", false, "No terminating '#' after '#a[#i]'", 0},
        {u"#v:#", false, "Missing format specifier after the ':' in #v:#", 0},
        {u"#v:zzd#", false, "Invalid format specifier in #v:zzd#", 0},
        {u"#v:r5#", true, "Invalid format specifier in #v:r5#", 0},
        {u"#v:r0#", true, "Invalid format specifier in #v:r0#", 0},
        {u"#v:r2mx#", true, "Invalid format specifier in #v:r2mx#", 0},
        {u"#v:999999999d#", false, "The width in #v:999999999d# is too large (at most 255)", 0},
        {u"#v:256f#", false, "The width in #v:256f# is too large (at most 255)", 0},
        {u"#V#", false, "The variable 'V' is unknown (names are case sensitive)", 0},
        {u"#a[#j]#", false, "The specified index variable 'j' is not defined", 0},
        {u"#a[i]#", false, "The array index must be an integer value.\n(forgot '#' in front of the index name?)", 0},
        {u"#a[-1]#", false, "The array index must be a positive value.\n(actual value is -1)", 0},
        {u"#a[#neg]#", false, "The array index must be a positive value.\n(actual value is -1)", 0},
        {u"\\xZZ", true,
         "Invalid specification of a hex value ('\\xZZ').\n(all values must be 2 digits of 0..9 or A..F)", 2},
        {u"\\x4", true, "Invalid specification of a hex value ('\\x4').\n(all values must be 2 digits of 0..9 or A..F)",
         2},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.text));
        // Forget clears logs and errors, so each case counts only its own reports.
        services.Forget();
        std::u16string text = c.text;
        // The buffer starts with the marker byte 0xAA, so any write to it by a failed call would
        // show in the comparison below.
        std::vector<uint8_t> bytes{0xAA};
        // Every failure returns 0, logs at level 4 and reports code 8.
        EXPECT_EQ(ExpandString(text, c.raw, &bytes, services), 0);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(bytes, std::vector<uint8_t>{0xAA});
        ASSERT_EQ(services.logs.size(), 1u);
        EXPECT_EQ(services.logs[0].text, c.message);
        EXPECT_EQ(services.logs[0].level, 4);
        ASSERT_EQ(services.errors.size(), 1u);
        EXPECT_EQ(services.errors[0].code, 8);
        EXPECT_EQ(services.errors[0].kind, c.kind);
    }
}

TEST_F(ExpandStringTest, EmptyTextGivesZero) {
    int length = -1;
    EXPECT_EQ(Text(u"", &length), "");
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(ExpandStringTest, ValueIsNotExpandedAgain) {
    services.symbols.AddStringVariable(u"h", u"#v#", false, false);
    // h holds the text #v#, and expansion inserts it literally instead of substituting v a second
    // time.
    EXPECT_EQ(Text(u"#h#"), "#v#");
}

TEST_F(ExpandStringTest, ArrayWithoutIndexReportsAndGoesOn) {
    // An array named without an index does not stop expansion: it is logged, reported with code 9
    // rather than the 8 of the failures above, and expands to 0 with the surrounding text kept.
    EXPECT_EQ(Text(u"[#a#]"), "[0]");
    EXPECT_EQ(services.logs.at(0).text, "No index specified for array variable 'a'");
    EXPECT_EQ(services.ErrorCodes(), std::vector<int>{9});
}

TEST_F(ExpandStringTest, NonAsciiTextSurvives) {
    services.symbols.AddStringVariable(u"u", u"Größe µ", false, false);
    // Non-ASCII characters in both the text and a variable's value survive the conversion from
    // UTF-16 to UTF-8.
    EXPECT_EQ(Text(u"é #u# ü"), "é Größe µ ü");
}

}  // namespace
}  // namespace calvex
