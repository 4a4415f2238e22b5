// A channel's traffic log drained into a rich-text box: each entry becomes
// its coloured lines (blue received, magenta sent). The lines are made by a
// pure function; the box is written after the channel's lock is released.
#pragma once

#include <string>
#include <vector>

#include "io/QtxChannels.h"

class QTextEdit;

namespace calvex {

struct TLogLine {
    bool sent;
    std::string text;
};

// A byte entry: "[<= ss.mmm] " with "%02X " per byte, then twelve blanks
// and the bytes as text up to the first zero byte. A CAN entry (one with an
// identifier): one line with the identifier, length and data bytes.
std::vector<TLogLine> LogLines(const TTrafficEntry& entry);
// Takes the channel's whole log and appends its lines to `box`.
void FlushLog(TQtxComChannel& channel, QTextEdit* box);

}  // namespace calvex
