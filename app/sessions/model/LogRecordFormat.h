// How one log record of the engine becomes lines of the log window and the
// log file: the tag of its kind, the debug filter, markers, indentation and
// continuation lines. No widgets.
#pragma once

#include <QString>
#include <QStringList>

// Tags are this wide; continuation lines carry as many blanks instead.
inline constexpr int kLogTagWidth = 9;
// The engine's indentation depth is clamped to this, so a stray value
// cannot build a huge line.
inline constexpr int kMaxLogIndent = 40;

struct FormattedLogRecord {
    enum Action { kDropped, kMarker, kLines };
    Action action = kDropped;
    // kLines: the lines to append, in order; one empty line for an empty text.
    QStringList lines;
};

// The tag shown for a record kind; empty for kind 5 and unknown kinds.
QString LogTag(int kind);

// `showDebug`: debug records are shown (edit view with the filter open).
FormattedLogRecord FormatLogRecord(const QString& text, int kind, int value, bool showDebug);
