#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "QStringPrinter.h"
#include "TestDatabase.h"
#include "base/PcbFolder.h"

namespace {

// One rule for every name: what the script tree and the PCB grid accept is
// what an archive may hold, and what the paths are built from. A refused
// name is refused for one reason, the one its box names.
TEST(PcbFolder, OneRuleDecidesEveryNameAndWhy) {
    using enum NameFault;
    const std::string longest(kMaxNameBytes, 'L');
    const std::string tooLong(kMaxNameBytes + 1, 'L');
    const struct {
        std::string name;
        NameFault fault;
    } names[] = {
        {"Board", kNone},
        {"Mike's check", kNone},
        {"Board - Copy (2)", kNone},
        {"Prüfung Ω", kNone},
        {"..x", kNone},
        {"Test 1.tdl", kNone},
        {"...tdl", kNone},
        {longest, kNone},
        {"", kEmpty},
        {".", kReserved},
        {"..", kReserved},
        {" leading", kSpaceAtEnd},
        {"trailing ", kSpaceAtEnd},
        {"../x", kCharacter},
        {"/abs", kCharacter},
        {"a\\b", kCharacter},
        {"C:x", kCharacter},
        {"a\"b", kCharacter},
        {"a*b", kCharacter},
        {"a?b", kCharacter},
        {"a<b", kCharacter},
        {"a>b", kCharacter},
        {"a|b", kCharacter},
        {"a^b", kCharacter},
        {"dir/", kCharacter},
        {"a\tb", kControlCharacter},
        {"a\nb", kControlCharacter},
        {"a\x7f"
         "b",
         kControlCharacter},
        {tooLong, kTooLong},
        {"a\xff"
         "b",
         kNotText},
    };
    for (const auto& [name, fault] : names) {
        SCOPED_TRACE(name);
        if (fault != kNotText) EXPECT_EQ(NameFaultOf(QString::fromStdString(name)), fault);
        EXPECT_EQ(NameFaultOf(std::string_view(name)), fault);
        EXPECT_EQ(IsValidName(std::string_view(name)), fault == kNone);
    }
    // A file name may be the 4 bytes longer a name's extension makes it.
    EXPECT_EQ(FileNameFaultOf(std::string_view(tooLong)), kNone);
    EXPECT_EQ(FileNameFaultOf(std::string(kMaxFileNameBytes + 1, 'F')), kTooLong);
}

// Every control character is refused as one, wherever it stands: a tab or
// a line break at an end is no space, and the C1 controls (U+0080..U+009F)
// are controls as much as the C0 ones. Controls: a space at an end, a tab
// inside, a letter of the same block.
TEST(PcbFolder, EveryControlCharacterIsRefusedAsOne) {
    using enum NameFault;
    const struct {
        const char* label;
        QString name;
        NameFault fault;
    } names[] = {
        {"space at the end", QStringLiteral("abc "), kSpaceAtEnd},
        {"tab inside", QStringLiteral("a\tb"), kControlCharacter},
        {"e acute inside", QStringLiteral("a") + QChar(0x00E9) + QStringLiteral("b"), kNone},
        {"tab at the end", QStringLiteral("abc\t"), kControlCharacter},
        {"line break at the start", QStringLiteral("\nabc"), kControlCharacter},
        {"carriage return at the end", QStringLiteral("abc\r"), kControlCharacter},
        {"next line (U+0085) inside", QStringLiteral("a") + QChar(0x0085) + QStringLiteral("b"), kControlCharacter},
        {"CSI (U+009B) inside", QStringLiteral("a") + QChar(0x009B) + QStringLiteral("b"), kControlCharacter},
        {"next line (U+0085) at the end", QStringLiteral("abc") + QChar(0x0085), kControlCharacter},
    };
    for (const auto& row : names) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(NameFaultOf(row.name), row.fault);
        const QByteArray utf8 = row.name.toUtf8();
        EXPECT_EQ(NameFaultOf(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))), row.fault);
    }
}

// A name typed in the tree or the grid is checked as text, one stored or
// read from an archive as UTF-8: both checks give the same answer, or a
// name the tree took is one export refuses. Control: plain letters.
TEST(PcbFolder, TheTypedAndTheStoredCheckAgree) {
    const struct {
        const char* label;
        QString name;
    } names[] = {
        {"plain", QStringLiteral("abc")},
        {"byte order mark first", QChar(0xFEFF) + QStringLiteral("abc")},
        {"byte order mark last", QStringLiteral("abc") + QChar(0xFEFF)},
    };
    for (const auto& row : names) {
        SCOPED_TRACE(row.label);
        const QByteArray utf8 = row.name.toUtf8();
        EXPECT_EQ(NameFaultOf(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))),
                  NameFaultOf(row.name));
    }
}

TEST(PcbFolder, APathIsMadeOnlyInsideTheFolder) {
    const QString folder = QStringLiteral("/data/PCBs/DemoBoard");
    const struct {
        const char* given;
        std::optional<QString> path;  // by name, and as a path given whole
        std::optional<QString> whole;
    } cases[] = {
        {"Supplies.tdl", folder + "/Supplies.tdl", folder + "/Supplies.tdl"},
        {"/data/PCBs/DemoBoard/Supplies.tdl", std::nullopt, folder + "/Supplies.tdl"},
        {"/data/PCBs/DemoBoard/./Supplies.tdl", std::nullopt, folder + "/Supplies.tdl"},
        {"../Other PCB/Supplies.tdl", std::nullopt, std::nullopt},
        {"../../../../outside.tdl", std::nullopt, std::nullopt},
        {"/data/PCBs/Other PCB/Supplies.tdl", std::nullopt, std::nullopt},
        {"/data/PCBs/DemoBoard/../Other PCB/Supplies.tdl", std::nullopt, std::nullopt},
        {"/data/PCBs/DemoBoard/sub/Supplies.tdl", std::nullopt, std::nullopt},
        {"/data/PCBs/DemoBoard/..", std::nullopt, std::nullopt},
        {"/tmp/outside.tdl", std::nullopt, std::nullopt},
        {"..", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathInFolder(folder, QString::fromUtf8(c.given)), c.path) << c.given;
        EXPECT_EQ(FolderFileOf(folder, QString::fromUtf8(c.given)), c.whole) << c.given;
    }
    EXPECT_EQ(PathInFolder(QString(), QStringLiteral("Supplies.tdl")), std::nullopt) << "no folder, no path";
}

// A stored script folder is a folder the person chose (stored whole) or a
// folder name of the PCBs' root; a relative path would lead wherever the
// program runs, and is no folder.
TEST(PcbFolder, AStoredFolderIsAChosenPathOrANameOfTheRoot) {
    const QString root = QStringLiteral("/data/PCBs");
    const struct {
        const char* stored;
        std::optional<QString> path;
    } cases[] = {
        {"DemoBoard", root + "/DemoBoard"}, {"/srv/boards/DemoBoard", QStringLiteral("/srv/boards/DemoBoard")},
        {"../Other PCB", std::nullopt},     {"sub/DemoBoard", std::nullopt},
        {"..\\Other PCB", std::nullopt},    {"..", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(StoredFolderPath(root, QString::fromUtf8(c.stored)), c.path) << c.stored;
}

// A name of the folder that is a link gives a path only when the link's
// real place is in the folder too; a dangling one counts where it leads.
TEST(PcbFolder, ALinkGivesAPathOnlyWhenItStaysInTheFolder) {
    namespace fs = std::filesystem;
    const TestFolder temp;
    const fs::path pcb = temp.Path() / "Board", other = temp.Path() / "Other";
    fs::create_directories(pcb);
    fs::create_directories(other);
    std::ofstream(pcb / "A.tdl") << "LOG 1;";
    std::ofstream(other / "S.tdl") << "LOG 2;";
    fs::create_symlink(pcb / "A.tdl", pcb / "Same.tdl");
    fs::create_symlink("A.tdl", pcb / "Relative.tdl");
    fs::create_symlink(other / "S.tdl", pcb / "Out.tdl");
    fs::create_symlink("../Other/S.tdl", pcb / "RelativeOut.tdl");
    fs::create_symlink(other / "New.tdl", pcb / "Dangling.tdl");
    fs::create_symlink("Loop.tdl", pcb / "Loop.tdl");
    const QString folder = QString::fromStdString(pcb.string());
    const struct {
        const char* name;
        bool inside;
    } cases[] = {{"A.tdl", true},    {"Same.tdl", true},         {"Relative.tdl", true},  {"Missing.tdl", true},
                 {"Out.tdl", false}, {"RelativeOut.tdl", false}, {"Dangling.tdl", false}, {"Loop.tdl", false}};
    for (const auto& [name, inside] : cases) {
        const QString path = folder + "/" + name;
        EXPECT_EQ(PathInFolder(folder, QString::fromUtf8(name)).has_value(), inside) << name;
        EXPECT_EQ(FolderFileOf(folder, path).has_value(), inside) << name;
    }
}

}  // namespace
