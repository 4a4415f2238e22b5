#include <gtest/gtest.h>

#include <optional>

#include "QStringPrinter.h"
#include "base/PcbFolder.h"

namespace {

// One rule for every name: what the script tree and the PCB grid accept is
// what an archive may hold, and what the paths are built from.
TEST(PcbFolder, OneRuleDecidesEveryName) {
    const struct {
        const char* name;
        bool valid;
    } names[] = {
        {"Board", true},      {"Mike's check", true}, {"Board - Copy (2)", true},
        {"Prüfung Ω", true},  {"..x", true},          {"Test 1.tdl", true},
        {"", false},          {".", false},           {"..", false},
        {"../x", false},      {"/abs", false},        {"a\\b", false},
        {"C:x", false},       {"a\"b", false},        {"a*b", false},
        {"a?b", false},       {"a<b", false},         {"a>b", false},
        {"a|b", false},       {"a^b", false},         {"a\tb", false},
        {"a\nb", false},      {"dir/", false},        {" leading", false},
        {"trailing ", false},
    };
    for (const auto& [name, valid] : names) {
        EXPECT_EQ(IsValidName(QString::fromUtf8(name)), valid) << name;
        EXPECT_EQ(IsValidName(std::string_view(name)), valid) << name;
    }
    EXPECT_FALSE(
        IsValidName(std::string_view("a\xff"
                                     "b")))
        << "no UTF-8";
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

}  // namespace
