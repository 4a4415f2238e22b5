// How engine log records become log lines: one table row per rule.
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include "calvex/Calvex.h"
#include "sessions/model/LogRecordFormat.h"

namespace {

struct FormatCase {
    const char* what;
    const char* text;
    int kind;
    int value;
    bool showDebug;
    FormattedLogRecord::Action action;
    std::vector<const char*> lines;
};

const FormatCase kCases[] = {
    {"info",
     "Calvex is initialized",
     VelLogInfo,
     0,
     false,
     FormattedLogRecord::kLines,
     {"[Info   ] Calvex is initialized"}},
    {"failure", "boom", VelLogFailure, 0, false, FormattedLogRecord::kLines, {"[Failure] boom"}},
    {"verdict", "PASSED", VelLogVerdict, 0, false, FormattedLogRecord::kLines, {"[Verdict] PASSED"}},
    {"error", "bad", VelLogError, 0, false, FormattedLogRecord::kLines, {"[Error  ] bad"}},
    {"plain has no tag", "raw", VelLogPlain, 0, false, FormattedLogRecord::kLines, {" raw"}},
    {"unknown kind has no tag", "raw", 17, 0, false, FormattedLogRecord::kLines, {" raw"}},
    {"negative kind has no tag", "raw", -1, 0, false, FormattedLogRecord::kLines, {" raw"}},
    {"debug dropped by the filter", "dbg", VelLogDebug, 0, false, FormattedLogRecord::kDropped, {}},
    {"debug shown", "dbg", VelLogDebug, 0, true, FormattedLogRecord::kLines, {"[Debug  ] dbg"}},
    {"marker", "T0.a.tdl", VelLogMarker, 0, false, FormattedLogRecord::kMarker, {}},
    {"depth 1 indents one blank", "x", VelLogInfo, 1, false, FormattedLogRecord::kLines, {"[Info   ]  x"}},
    {"depth 2 indents one blank", "x", VelLogInfo, 2, false, FormattedLogRecord::kLines, {"[Info   ]  x"}},
    {"depth 5 indents four", "x", VelLogInfo, 5, false, FormattedLogRecord::kLines, {"[Info   ]     x"}},
    {"negative depth is none", "x", VelLogInfo, -7, false, FormattedLogRecord::kLines, {"[Info   ] x"}},
    {"empty text is one empty line", "", VelLogInfo, 5, false, FormattedLogRecord::kLines, {""}},
    {"continuation lines",
     "a\nb\nc",
     VelLogFailure,
     0,
     false,
     FormattedLogRecord::kLines,
     {"[Failure] a", "          b", "          c"}},
    {"continuation keeps the indent",
     "a\nb",
     VelLogInfo,
     3,
     false,
     FormattedLogRecord::kLines,
     {"[Info   ]   a", "            b"}},
    {"trailing line feed", "a\n", VelLogError, 2, false, FormattedLogRecord::kLines, {"[Error  ]  a", "           "}},
    {"a format in the text stays text",
     "100%s %d %n",
     VelLogInfo,
     0,
     false,
     FormattedLogRecord::kLines,
     {"[Info   ] 100%s %d %n"}},
};

TEST(LogRecordFormatTest, TableOfRecords) {
    for (const FormatCase& c : kCases) {
        const FormattedLogRecord record = FormatLogRecord(QString::fromUtf8(c.text), c.kind, c.value, c.showDebug);
        EXPECT_EQ(record.action, c.action) << c.what;
        QStringList expected;
        for (const char* line : c.lines) expected.append(QString::fromUtf8(line));
        EXPECT_EQ(record.lines, expected) << c.what;
    }
}

TEST(LogRecordFormatTest, TagsAreNineWide) {
    for (int kind : {VelLogInfo, VelLogFailure, VelLogDebug, VelLogVerdict, VelLogError})
        EXPECT_EQ(LogTag(kind).size(), kLogTagWidth) << kind;
}

TEST(LogRecordFormatTest, HugeDepthIsClamped) {
    const FormattedLogRecord record = FormatLogRecord(QStringLiteral("x"), VelLogInfo, 2000000000, false);
    ASSERT_EQ(record.lines.size(), 1);
    EXPECT_EQ(record.lines[0],
              QStringLiteral("[Info   ] ") + QString(kMaxLogIndent - 1, QLatin1Char(' ')) + QStringLiteral("x"));
}

}  // namespace
