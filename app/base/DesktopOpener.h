// Opens a file with the desktop's opener ("xdg-open", found on PATH) without
// holding up the window. The opener returns as soon as it has handed the
// file on, so its exit status tells whether any program takes the file.
#pragma once

#include <QString>
#include <functional>

class QObject;

// Runs the opener for `path`; `failed` runs on the GUI thread when the
// opener cannot be started or ends with an error. Nothing runs once
// `context` is gone.
void OpenWithDesktop(const QString& path, QObject* context, std::function<void()> failed);
