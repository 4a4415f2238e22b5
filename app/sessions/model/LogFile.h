// The log file of a PCB: "<log directory>/<PCB name>.log", open from the
// start of a test session to its end. A full run starts it afresh, a re-run
// of the failed tests appends to it. Each line is written as text with a
// CR LF line end, as the log files of the stations have always been. A file
// that cannot be opened is not written; the log window still shows every
// line.
#pragma once

#include <QFile>
#include <QString>

class TLogFile {
public:
    // The PCB's log file in `logDirectory`; empty for a name that breaks the
    // rule for names, which would lead out of it.
    static QString PathOf(const QString& logDirectory, const QString& pcbName);

    // Creates the log directory (one level) when it is missing.
    bool Open(const QString& logDirectory, const QString& pcbName, bool truncate);
    void WriteLine(const QString& line);
    // Hands what is buffered to the system, so a crash loses at most the
    // lines since the last call.
    void Flush();
    void Close();
    bool IsOpen() const { return file_.isOpen(); }

private:
    QFile file_;
};
