/*
 * Routes each engine log record through FormatLogRecord with the current debug filter. A dropped
 * record leaves no trace, a marker record stores the current line count under its text, and a
 * record of lines goes both to the shown lines and to the PCB's log file.
 */
#include "sessions/model/SessionLog.h"

#include "sessions/model/LogRecordFormat.h"

void TSessionLog::HandleLogRecord(const QString& text, int kind, int value) {
    const FormattedLogRecord record = FormatLogRecord(text, kind, value, showDebug_);
    switch (record.action) {
    case FormattedLogRecord::kDropped: return;
    // The count is the index the next appended line will take. A marker that arrives again
    // overwrites its earlier line.
    case FormattedLogRecord::kMarker: markers_[text] = LineCount(); return;
    case FormattedLogRecord::kLines:
        for (const QString& line : record.lines) Append(line);
        return;
    }
}

void TSessionLog::Append(const QString& line) {
    lines_.append(line);
    file_.WriteLine(line);
}

// Only the shown lines and markers go; the log file stays open and keeps what it was sent.
void TSessionLog::Clear() {
    lines_.clear();
    markers_.clear();
}

std::optional<int> TSessionLog::MarkerLine(const QString& marker) const {
    const auto found = markers_.find(marker);
    if (found == markers_.end()) return std::nullopt;
    return found->second;
}

std::optional<int> TSessionLog::ScriptLogLine(const QString& fileName) const {
    return MarkerLine(QStringLiteral("T0.") + fileName);
}
