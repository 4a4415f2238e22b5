// Which script line a double-clicked log line points to.
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include "sessions/model/LogLocation.h"

namespace {

struct LocationCase {
    const char* what;
    std::vector<const char*> log;  // the clicked line is the last
    const char* file;              // nullptr: no location
    int line;
};

const LocationCase kCases[] = {
    {"parse error", {"[Error  ] Parse error in 'Supply.tdl', line 12 column 3: syntax error"}, "Supply.tdl", 12},
    {"parse error keeps the file's case",
     {"          Parse error in 'MixedCase.TDL', line 4 column 1: x"},
     "MixedCase.TDL",
     4},
    {"parse error without a closing quote", {"[Error  ] Parse error in 'Supply.tdl"}, nullptr, 0},
    {"parse error ending at the quote", {"[Error  ] Parse error in 'Supply.tdl'"}, nullptr, 0},
    {"parse error without a number", {"[Error  ] Parse error in 'a.tdl', line x"}, nullptr, 0},
    {"parse error with a number beyond int", {"[Error  ] Parse error in 'a.tdl', line 99999999999"}, nullptr, 0},
    {"error near a line, file quoted", {"[Failure] Error occured near line 7 in \"Digital.tdl\""}, "Digital.tdl", 7},
    {"error with the file unquoted", {"Analog.tdl: error in line 9"}, "Analog.tdl", 9},
    {"file from the banner above",
     {"[Info   ] Calvex is initialized", "[Info   ] ==== Analog.tdl ====", "[Info   ]  (  3) x",
      "[Failure] Error in line 3"},
     "Analog.tdl",
     3},
    {"the nearest banner wins",
     {"x", "[Info   ] ==== First.tdl ====", "[Info   ] ==== Second.tdl ====", "[Failure] Error in line 5"},
     "Second.tdl",
     5},
    {"a banner without a script is skipped",
     {"x", "[Info   ] ==== First.tdl ====", "[Info   ] ==== summary ====", "[Failure] Error in line 5"},
     "First.tdl",
     5},
    {"the first line of the log is never a banner",
     {"[Info   ] ==== First.tdl ====", "[Failure] Error in line 5"},
     nullptr,
     0},
    {"no banner and no file", {"x", "[Failure] Error in line 5"}, nullptr, 0},
    {"line word at the end", {"[Failure] Error near Supply.tdl line"}, nullptr, 0},
    {"neither word", {"[Info   ] Supply.tdl passed"}, nullptr, 0},
    {"only the word line", {"[Info   ] line 3 of Supply.tdl"}, nullptr, 0},
    {"empty line", {""}, nullptr, 0},
};

TEST(LogLocationTest, TableOfLines) {
    for (const LocationCase& c : kCases) {
        QStringList log;
        for (const char* line : c.log) log.append(QString::fromUtf8(line));
        const std::optional<ScriptLocation> location = ScriptLocationOfLogLine(log, log.size() - 1);
        if (!c.file) {
            EXPECT_FALSE(location.has_value()) << c.what << ": " << location->fileName.toStdString();
            continue;
        }
        ASSERT_TRUE(location.has_value()) << c.what;
        EXPECT_EQ(location->fileName, QString::fromUtf8(c.file)) << c.what;
        EXPECT_EQ(location->line, c.line) << c.what;
    }
}

TEST(LogLocationTest, ClickedLineOutsideTheLog) {
    const QStringList log{QStringLiteral("[Error  ] Parse error in 'a.tdl', line 2 column 1: x")};
    EXPECT_FALSE(ScriptLocationOfLogLine(log, -1));
    EXPECT_FALSE(ScriptLocationOfLogLine(log, 1));
    EXPECT_FALSE(ScriptLocationOfLogLine({}, 0));
}

}  // namespace
