// Opens a file or an address with the desktop's opener ("xdg-open", found on PATH) without
// holding up the window. The opener returns as soon as it has handed the
// file on, so its exit status tells whether any program takes the file.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QObject;

// Runs the opener for `path`, called on the GUI thread; `failed` runs there
// when the opener cannot be started or ends with an error. Nothing runs
// once `context` is gone. The GUI thread's event loop learns of the end.
void OpenWithDesktop(const QString& path, QObject* context, std::function<void()> failed);

// Opens a local file or an address; when nothing opens it, the "Cannot
// open" box names the file, or the address without its login and query,
// which may carry a password. An address filled from a login anywhere
// else (path, fragment) is named by `pageName` and opened as
// OpenLoginUrlWithDesktop does.
void OpenUrlWithDesktop(const QUrl& url, QObject* context, const QString& pageName = QString());

// Opens an address filled from a login without showing any of it: not in
// a box (the "Cannot open" box names `pageName`), and not on the opener's
// command line, which every local user can read. The opener is given a
// page of the user's private runtime folder that leads the browser on to
// the address; the page goes with `context`, or when the next one comes.
void OpenLoginUrlWithDesktop(const QUrl& url, QObject* context, const QString& pageName);

// How many openers were started whose end the GUI thread has not handled
// yet; a test waits until none is left.
int DesktopOpenersRunning();
