#include "base/DesktopOpener.h"

#include <QCoreApplication>
#include <QPointer>
#include <atomic>
#include <memory>
#include <thread>

#include "base/Utilities.h"
#include "platform/Process.h"

namespace {

std::atomic<int> resultsDelivered{0};

}  // namespace

void OpenWithDesktop(const QString& path, QObject* context, std::function<void()> failed) {
    // Started by posix_spawn like every other program this suite runs; the
    // opener's own words about a failure still reach the terminal.
    auto opener = std::make_shared<platform::ChildProcess>();
    if (opener->Start({"xdg-open", path.toStdString()}, std::string(), false) != 0) {
        failed();
        ++resultsDelivered;
        return;
    }
    // The opener returns promptly; its status comes back to the GUI thread,
    // where the guard tells whether `context` is still there.
    std::thread([opener, guard = QPointer<QObject>(context), failed = std::move(failed)] {
        const int status = opener->WaitExit();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, failed, status] {
                if (guard && status != 0) failed();
                ++resultsDelivered;
            },
            Qt::QueuedConnection);
    }).detach();
}

void OpenUrlWithDesktop(const QUrl& url, QObject* context, const QString& pageName) {
    const QString shown = !pageName.isEmpty() ? pageName
                          : url.isLocalFile() ? url.toLocalFile()
                                              : url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    OpenWithDesktop(url.isLocalFile() && !url.hasFragment() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded),
                    context, [shown] { ShowCannotOpenFile(shown); });
}

int DesktopOpenerResults() { return resultsDelivered.load(); }
