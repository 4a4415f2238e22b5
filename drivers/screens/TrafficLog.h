// A channel's traffic log drained into a rich-text box: each entry becomes
// its coloured lines (blue received, magenta sent). The lines are made by a
// pure function; the box is written after the channel's lock is released.
#pragma once

#include <string>
#include <vector>

#include "io/QtxChannels.h"

class QFont;
class QTextEdit;

namespace calvex {

inline constexpr char kLogFontFamily[] = "Courier New";

// The log boxes' font: "Courier New" where it is installed, else the
// system's fixed font. Either asks for a fixed pitch in the monospace
// style, so that a fallback resolves to a monospaced face and the byte
// columns line up whatever fonts the machine has.
QFont LogFont(bool courierNewInstalled);
// LogFont for the fonts installed here.
QFont InstalledLogFont();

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
