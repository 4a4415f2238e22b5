/*
 * Writes a PCB's log as UTF-8 lines ending in CR LF, after checking the path; each write, flush
 * and close does nothing while the file is closed.
 */
#include "sessions/model/LogFile.h"

#include <QDir>

#include "base/PcbFolder.h"

namespace {

constexpr char kLineEnd[] = "\r\n";

}  // namespace

QString TLogFile::PathOf(const QString& logDirectory, const QString& pcbName) {
    if (!IsValidName(pcbName)) return QString();
    // A path that PathInFolder rejects becomes empty, which Open treats as failure.
    return PathInFolder(logDirectory, pcbName + QStringLiteral(".log")).value_or(QString());
}

bool TLogFile::Open(const QString& logDirectory, const QString& pcbName, bool truncate) {
    // Reopening never leaves the previous PCB's file open.
    Close();
    const QString path = PathOf(logDirectory, pcbName);
    if (path.isEmpty()) return false;
    // The mkdir result is ignored, since an existing directory fails harmlessly; the open call
    // reports real failure.
    QDir().mkdir(logDirectory);
    file_.setFileName(path);
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | (truncate ? QIODevice::Truncate : QIODevice::Append);
    return file_.open(mode);
}

void TLogFile::WriteLine(const QString& line) {
    if (!file_.isOpen()) return;
    file_.write(line.toUtf8());
    // Subtracting one drops the array's terminating NUL, so exactly two bytes are written.
    file_.write(kLineEnd, sizeof kLineEnd - 1);
}

void TLogFile::Flush() {
    if (file_.isOpen()) file_.flush();
}

void TLogFile::Close() {
    if (file_.isOpen()) file_.close();
}
