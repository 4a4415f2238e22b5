// Which script line a line of the log window points to: a parse error
// ("Parse error in '<file>', line <n> ...") or any line that names a line
// and an error, with its file taken from the line itself or from the banner
// of the script whose log it is in. Every position is checked against the
// text, and file names keep the case they were logged in. No widgets.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct ScriptLocation {
    QString fileName;
    int line = 0;
};

// `lines` are the log window's lines, `clicked` the index of the line
// double-clicked; nothing when no line number or no file name can be read.
std::optional<ScriptLocation> ScriptLocationOfLogLine(const QStringList& lines, int clicked);
