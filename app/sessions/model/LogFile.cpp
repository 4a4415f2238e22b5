#include "sessions/model/LogFile.h"

#include <QDir>

namespace {

constexpr char kLineEnd[] = "\r\n";

}  // namespace

QString TLogFile::PathOf(const QString& logDirectory, const QString& pcbName) {
    return logDirectory + QLatin1Char('/') + pcbName + QStringLiteral(".log");
}

bool TLogFile::Open(const QString& logDirectory, const QString& pcbName, bool truncate) {
    Close();
    QDir().mkdir(logDirectory);
    file_.setFileName(PathOf(logDirectory, pcbName));
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | (truncate ? QIODevice::Truncate : QIODevice::Append);
    return file_.open(mode);
}

void TLogFile::WriteLine(const QString& line) {
    if (!file_.isOpen()) return;
    file_.write(line.toUtf8());
    file_.write(kLineEnd, sizeof kLineEnd - 1);
}

void TLogFile::Flush() {
    if (file_.isOpen()) file_.flush();
}

void TLogFile::Close() {
    if (file_.isOpen()) file_.close();
}
