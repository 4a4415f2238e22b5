// The run screen's log without its window: lines, markers and the log file.
#include <gtest/gtest.h>

#include <QFile>

#include "QStringPrinter.h"
#include "TestDatabase.h"
#include "calvex/Calvex.h"
#include "sessions/model/SessionLog.h"

namespace {

class SessionLogTest : public ::testing::Test {
protected:
    // Each test gets its own fresh folder. The "Log" directory inside it does not exist yet; the
    // first test asserts that OpenFile creates it.
    SessionLogTest() { log.SetLogDirectory(QString::fromStdString((folder.Path() / "Log").string())); }

    // Reads the file at the path TLogFile derives for "Board", or returns "<missing>" when it
    // cannot be opened, so a test can tell a missing file from an empty one.
    QByteArray FileBytes() {
        QFile file(TLogFile::PathOf(log.LogDirectory(), QStringLiteral("Board")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    TestFolder folder;
    TSessionLog log;
};

TEST_F(SessionLogTest, FileHoldsTheShownLinesWithLineEnds) {
    ASSERT_TRUE(log.OpenFile(QStringLiteral("Board"), true)) << "the log directory is created";
    log.HandleLogRecord(QStringLiteral("first"), VelLogInfo, 0);
    log.HandleLogRecord(QStringLiteral("hidden"), VelLogDebug, 0);
    log.HandleLogRecord(QStringLiteral("T0.a.tdl"), VelLogMarker, 0);
    log.HandleLogRecord(QString(), VelLogInfo, 0);
    log.HandleLogRecord(QStringLiteral("a\nb %s"), VelLogFailure, 0);
    log.CloseFile();
    // The debug and marker records never reach the file, and the empty record gives a blank line.
    // The second line of a multi-line record is indented ten columns under the text, "%s" is
    // written as it stands, and every line ends in CRLF. LineCount is 4: first, blank, a, b.
    EXPECT_EQ(FileBytes(), QByteArray("[Info   ] first\r\n\r\n[Failure] a\r\n          b %s\r\n"));
    EXPECT_EQ(log.LineCount(), 4);
}

TEST_F(SessionLogTest, NewFileReplacesAndRerunAppends) {
    ASSERT_TRUE(log.OpenFile(QStringLiteral("Board"), true));
    log.HandleLogRecord(QStringLiteral("run 1"), VelLogInfo, 0);
    log.CloseFile();
    // Passing false appends to the existing file; passing true, as at the third open, replaces its
    // contents.
    ASSERT_TRUE(log.OpenFile(QStringLiteral("Board"), false));
    log.HandleLogRecord(QStringLiteral("rerun"), VelLogInfo, 0);
    log.CloseFile();
    EXPECT_EQ(FileBytes(), QByteArray("[Info   ] run 1\r\n[Info   ] rerun\r\n"));
    ASSERT_TRUE(log.OpenFile(QStringLiteral("Board"), true));
    log.HandleLogRecord(QStringLiteral("run 2"), VelLogInfo, 0);
    log.CloseFile();
    EXPECT_EQ(FileBytes(), QByteArray("[Info   ] run 2\r\n"));
}

TEST_F(SessionLogTest, ClosedFileIsNotWrittenButTheWindowIs) {
    // With no file open, the line still counts as shown, but nothing is written to disk.
    log.HandleLogRecord(QStringLiteral("no session"), VelLogInfo, 0);
    EXPECT_EQ(log.LineCount(), 1);
    EXPECT_EQ(FileBytes(), QByteArray("<missing>"));
}

TEST_F(SessionLogTest, MarkersPointAtTheirLatestArrival) {
    log.HandleLogRecord(QStringLiteral("x"), VelLogInfo, 0);
    log.HandleLogRecord(QStringLiteral("T0.a.tdl"), VelLogMarker, 0);
    log.HandleLogRecord(QStringLiteral("y\nz"), VelLogInfo, 0);
    EXPECT_EQ(log.ScriptLogLine(QStringLiteral("a.tdl")), 1);
    log.HandleLogRecord(QStringLiteral("T0.a.tdl"), VelLogMarker, 0);
    EXPECT_EQ(log.ScriptLogLine(QStringLiteral("a.tdl")), 3);
    EXPECT_FALSE(log.ScriptLogLine(QStringLiteral("b.tdl")));
    // The marker's prefix selects the board; ScriptLogLine looks up only markers with the T0
    // prefix.
    log.HandleLogRecord(QStringLiteral("T1.b.tdl"), VelLogMarker, 0);
    EXPECT_FALSE(log.ScriptLogLine(QStringLiteral("b.tdl"))) << "only the first board's markers are looked up";
    // ClearLines empties only the shown lines, while Clear also drops the markers.
    log.ClearLines();
    EXPECT_EQ(log.ScriptLogLine(QStringLiteral("a.tdl")), 3) << "clearing the screen keeps the markers";
    log.Clear();
    EXPECT_FALSE(log.ScriptLogLine(QStringLiteral("a.tdl")));
}

TEST_F(SessionLogTest, DebugFilter) {
    // Records dropped while the debug filter is off are not shown again once it is turned on.
    log.HandleLogRecord(QStringLiteral("d1"), VelLogDebug, 0);
    log.SetShowDebug(true);
    log.HandleLogRecord(QStringLiteral("d2"), VelLogDebug, 0);
    EXPECT_EQ(log.Lines(), QStringList{QStringLiteral("[Debug  ] d2")});
}

}  // namespace
