// The log of the run screen without its window: the lines shown (after the
// debug filter), the markers that say where each script's log begins, and
// the PCB's log file that receives the same lines during a session. The
// log window draws these lines; tests read them directly.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "sessions/model/LogFile.h"
#include "sessions/model/LogLocation.h"

class TSessionLog {
public:
    void SetLogDirectory(const QString& directory) { logDirectory_ = directory; }
    const QString& LogDirectory() const { return logDirectory_; }
    void SetShowDebug(bool show) { showDebug_ = show; }

    void HandleLogRecord(const QString& text, int kind, int value);

    // Lines and markers.
    void Clear();
    // The lines only; the markers stay.
    void ClearLines() { lines_.clear(); }

    bool OpenFile(const QString& pcbName, bool truncate) { return file_.Open(logDirectory_, pcbName, truncate); }
    void CloseFile() { file_.Close(); }
    void FlushFile() { file_.Flush(); }
    bool FileOpen() const { return file_.IsOpen(); }

    const QStringList& Lines() const { return lines_; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    // The line at which the marker last arrived.
    std::optional<int> MarkerLine(const QString& marker) const;
    // Where the log of a script of the first board begins ("T0.<file>").
    std::optional<int> ScriptLogLine(const QString& fileName) const;
    std::optional<ScriptLocation> LocationOf(int line) const { return ScriptLocationOfLogLine(lines_, line); }

private:
    void Append(const QString& line);

    QString logDirectory_;
    bool showDebug_ = false;
    QStringList lines_;
    std::map<QString, int> markers_;
    TLogFile file_;
};
