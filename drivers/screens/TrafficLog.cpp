#include "screens/TrafficLog.h"

#include <QColor>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/Text.h"

namespace calvex {
namespace {

std::string Header(const TTrafficEntry& e) {
    return platform::Format("[%s %2d.%03d] ", e.sent ? "=>" : "<=", e.timeMs / 1000, e.timeMs % 1000);
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += platform::Format("%02X ", b);
    return text;
}

}  // namespace

std::vector<TLogLine> LogLines(const TTrafficEntry& e) {
    if (e.identifier >= 0) {
        return {{e.sent,
                 Header(e) +
                     platform::Format("ID: 0x%04X  DLC: %d  DATA: ", e.identifier, static_cast<int>(e.bytes.size())) +
                     HexBytes(e.bytes)}};
    }
    std::string text;
    for (uint8_t b : e.bytes) {
        if (b == 0) break;
        text += static_cast<char>(b);
    }
    return {{e.sent, Header(e) + HexBytes(e.bytes)}, {e.sent, "            " + text}};
}

void FlushLog(TQtxComChannel& channel, QTextEdit* box) {
    const std::deque<TTrafficEntry> entries = channel.TakeLog();
    if (entries.empty()) return;
    QTextCursor cursor(box->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    for (const TTrafficEntry& entry : entries) {
        for (const TLogLine& line : LogLines(entry)) {
            format.setForeground(line.sent ? QColor(Qt::magenta) : QColor(Qt::blue));
            if (!box->document()->isEmpty()) cursor.insertBlock();
            // Received bytes are shown as Latin-1 so that no byte is lost.
            cursor.insertText(QString::fromLatin1(line.text.data(), static_cast<qsizetype>(line.text.size())), format);
        }
    }
    cursor.endEditBlock();
}

}  // namespace calvex
