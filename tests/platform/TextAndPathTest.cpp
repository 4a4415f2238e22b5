/*
 * Tests UTF-8 and UTF-16 conversion, bounded copying of terminated strings, enum-keyed message
 * tables, path splitting and joining over both separators, and thread naming. Each test calls the
 * platform functions with literal inputs and compares the results. The message table is also
 * checked at compile time, so that only the enum, not a plain int, can look up a text.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <thread>
#include <type_traits>

#include "platform/Path.h"
#include "platform/StringTable.h"
#include "platform/Text.h"
#include "platform/Thread.h"

using namespace platform;

TEST(Text, Utf8AndUtf16RoundTrip) {
    const std::string utf8 = "Prüfung \xE2\x82\xAC \xF0\x9F\x94\x8C end";  // umlaut, euro, plug (surrogate pair)
    const std::u16string utf16 = ToUtf16(utf8);
    // The plug takes two UTF-16 units as a surrogate pair and each other character one, so 15
    // characters give 16 units.
    EXPECT_EQ(utf16.size(), 16u);
    EXPECT_EQ(utf16[2], u'ü');
    EXPECT_EQ(ToUtf8(utf16), utf8);
}

TEST(Text, InvalidSequencesBecomeReplacementCharacters) {
    EXPECT_EQ(ToUtf16("a\xC3"), u"a\uFFFD");         // truncated
    EXPECT_EQ(ToUtf16("\xC0\xAF"), u"\uFFFD");       // overlong
    EXPECT_EQ(ToUtf16("\xED\xA0\x80"), u"\uFFFD");   // encoded surrogate
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
}

TEST(Text, CopyTerminatedCutsAndTerminates) {
    char16_t field[4];
    // With room for 4, three characters are copied and the fourth slot gets the terminator.
    CopyTerminated(field, 4, u"QTX80B");
    EXPECT_EQ(std::u16string(field), u"QTX");
    // A null pointer is read as an empty string of length 0.
    EXPECT_EQ(FromNullable(nullptr), u"");
    EXPECT_EQ(Length(nullptr), 0u);
}

enum class Message : int { kInitialized = 40000, kAlreadyRunning = 40004 };

// A number where a message is meant does not compile.
static_assert(!std::is_invocable_v<decltype(&TextTable<Message>::Text), const TextTable<Message>&, int>);
static_assert(std::is_invocable_v<decltype(&TextTable<Message>::Text), const TextTable<Message>&, Message>);

TEST(Text, TypedTableLooksUpAndFormatsByName) {
    static constexpr TextEntry<Message> kTable[] = {{Message::kInitialized, "Calvex is initialized (%s)"},
                                                    {Message::kAlreadyRunning, "A test is already running"}};
    // The table is built at compile time from a static array of entries.
    constexpr TextTable<Message> table(kTable);
    EXPECT_EQ(table.Format(Message::kInitialized, "1.0.0.0"), "Calvex is initialized (1.0.0.0)");
    EXPECT_EQ(table.Format16(Message::kInitialized, "Prüf"), u"Calvex is initialized (Prüf)");
    EXPECT_EQ(table.Text16(Message::kAlreadyRunning), u"A test is already running");
    // An ID missing from the table gives an empty string rather than null.
    EXPECT_STREQ(table.Text(static_cast<Message>(39999)), "");
    // Format follows printf rules: %5ld right-aligns 42 in five columns.
    EXPECT_EQ(Format("<%5ld> %s", 42L, "x"), "<   42> x");
}

TEST(Path, SplitsAtBothSeparatorsAndJoinsWithSlash) {
    struct Case { const char* path; const char* name; const char* dir; const char* ext; };
    // Both backslash and slash split a path. The directory has no trailing separator, and the
    // extension is taken only from the file name, so "dir.d/noext" has none.
    const Case cases[] = {
        {"C:\\PCBs\\Board 1\\test.tdl", "test.tdl", "C:\\PCBs\\Board 1", ".tdl"},
        {"/data/PCBs/x/T1.tdlx", "T1.tdlx", "/data/PCBs/x", ".tdlx"},
        {"mixed/dir\\file", "file", "mixed/dir", ""},
        {"plain.hex", "plain.hex", "", ".hex"},
        {"dir.d/noext", "noext", "dir.d", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameOf(std::string_view(c.path)), c.name) << c.path;
        EXPECT_EQ(DirectoryOf(c.path), c.dir) << c.path;
        EXPECT_EQ(ExtensionOf(c.path), c.ext) << c.path;
    }
    EXPECT_EQ(FileNameOf(std::u16string_view(u"a\\b/c.tdl")), u"c.tdl");
    // A separator at the join is not doubled: "/data/" and "/Log" give "/data/Log". An empty base
    // yields the second part alone.
    EXPECT_EQ(JoinPath("/data/", "/Log"), "/data/Log");
    EXPECT_EQ(JoinPath("/data", "Data/Ordwin"), "/data/Data/Ordwin");
    EXPECT_EQ(JoinPath("", "x"), "x");
    // Backslashes become slashes.
    EXPECT_EQ(ToNativeSeparators("PCBs\\Board\\a.tdl"), "PCBs/Board/a.tdl");
}

TEST(Thread, NamesAreCutToFifteenBytesAtACharacterBoundary) {
    // A fresh thread is used so that renaming it leaves the test runner's own thread name alone.
    std::thread([] {
        EXPECT_EQ(SetThreadName("Test Executer"), "Test Executer");
        EXPECT_EQ(ThreadName(), "Test Executer");
        // The name keeps at most 15 bytes, so "Board 1 Packet Scheduler" becomes its first 15
        // bytes, trailing space included.
        EXPECT_EQ(SetThreadName("Board 1 Packet Scheduler"), "Board 1 Packet ");
        EXPECT_EQ(ThreadName(), "Board 1 Packet ");
        // 14 ASCII bytes + a two-byte character: the character must not be split.
        EXPECT_EQ(SetThreadName("abcdefghijklmn\xC3\xBC"), "abcdefghijklmn");
    }).join();
}
