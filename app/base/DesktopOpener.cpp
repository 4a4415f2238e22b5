#include "base/DesktopOpener.h"

#include <QCoreApplication>
#include <QPointer>
#include <atomic>
#include <memory>
#include <thread>

#include "base/RedirectPage.h"
#include "base/Utilities.h"
#include "platform/Process.h"

namespace {

std::atomic<int> resultsDelivered{0};

// The page of the last address with a login opened for a context: it goes
// with the context, or when the next one is written.
class RedirectPageOwner : public QObject {
public:
    explicit RedirectPageOwner(QObject* context) : QObject(context) {}
    static TRedirectPage& Of(QObject* context) {
        for (QObject* child : context->children())
            if (auto* owner = dynamic_cast<RedirectPageOwner*>(child)) return owner->page_;
        return (new RedirectPageOwner(context))->page_;
    }

private:
    TRedirectPage page_;
};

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
    if (!pageName.isEmpty()) {
        OpenLoginUrlWithDesktop(url, context, pageName);
        return;
    }
    const QString shown =
        url.isLocalFile() ? url.toLocalFile() : url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    OpenWithDesktop(url.isLocalFile() && !url.hasFragment() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded),
                    context, [shown] { ShowCannotOpenFile(shown); });
}

void OpenLoginUrlWithDesktop(const QUrl& url, QObject* context, const QString& pageName) {
    const auto cannotOpen = [pageName] { ShowCannotOpenFile(pageName); };
    const std::optional<QString> page = RedirectPageOwner::Of(context).Write(url, pageName);
    if (!page) {
        cannotOpen();
        return;
    }
    OpenWithDesktop(*page, context, cannotOpen);
}

int DesktopOpenerResults() { return resultsDelivered.load(); }
