/*
 * Turns channel traffic into text lines and writes them into a log box. LogLines gives one CAN
 * line or two byte lines per entry, each starting with the header built by Header. FlushLog takes
 * the channel's log and appends those lines inside one edit block, joining consecutive lines of
 * one direction into one coloured insertion.
 */
#include "screens/TrafficLog.h"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/Text.h"

namespace calvex {
namespace {

// The header is twelve characters wide: timeMs 12345 on a sent entry gives "[=> 12.345] ", and %2d
// pads seconds below 10 to two columns.
std::string Header(const TTrafficEntry& e) {
    return platform::Format("[%s %2d.%03d] ", e.sent ? "=>" : "<=", e.timeMs / 1000, e.timeMs % 1000);
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += platform::Format("%02X ", b);
    return text;
}

}  // namespace

QFont LogFont(bool courierNewInstalled) {
    QFont font = courierNewInstalled ? QFont(QString::fromLatin1(kLogFontFamily))
                                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

QFont InstalledLogFont() { return LogFont(QFontDatabase::hasFamily(QString::fromLatin1(kLogFontFamily))); }

std::vector<TLogLine> LogLines(const TTrafficEntry& e) {
    if (e.identifier) {
        return {{e.sent, Header(e) +
                             platform::Format("ID: 0x%04X  DLC: %d  DATA: ", static_cast<unsigned>(*e.identifier),
                                              static_cast<int>(e.bytes.size())) +
                             HexBytes(e.bytes)}};
    }
    std::string text;
    for (uint8_t b : e.bytes) {
        // The text stops at the first zero byte, so any bytes after it appear only in the hex
        // line.
        if (b == 0) break;
        text += static_cast<char>(b);
    }
    // The twelve blanks match the header's width, so the text starts under the first hex byte.
    return {{e.sent, Header(e) + HexBytes(e.bytes)}, {e.sent, "            " + text}};
}

// Lines of one colour go in as one insertion: a thousand entries cost one
// insertion per change of direction, not two per entry.
void FlushLog(TQtxComChannel& channel, QTextEdit* box) {
    const std::deque<TTrafficEntry> entries = channel.TakeLog();
    if (entries.empty()) return;
    QTextCursor cursor(box->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // No newline goes before the first line of an empty box; every later line starts with one,
    // including the first line of a later drain.
    bool first = box->document()->isEmpty();
    QString run;
    bool runSent = false;
    const auto insertRun = [&] {
        if (run.isEmpty()) return;
        QTextCharFormat format;
        format.setForeground(runSent ? QColor(Qt::magenta) : QColor(Qt::blue));
        cursor.insertText(run, format);
        run.clear();
    };
    for (const TTrafficEntry& entry : entries) {
        for (const TLogLine& line : LogLines(entry)) {
            // A change of direction closes the run in its own colour; runSent starts false, so a
            // first received line flushes nothing.
            if (line.sent != runSent) insertRun();
            runSent = line.sent;
            if (!first) run += QChar(u'\n');
            first = false;
            // Received bytes are shown as Latin-1 so that no byte is lost.
            run += QString::fromLatin1(line.text.data(), static_cast<qsizetype>(line.text.size()));
        }
    }
    insertRun();
    cursor.endEditBlock();
}

}  // namespace calvex
