#include "base/DesktopOpener.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <memory>

#include "base/RedirectPage.h"
#include "base/Utilities.h"
#include "platform/Process.h"

namespace {

// Read and written on the GUI thread only.
int openersRunning = 0;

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

// Learns of one opener's end on the GUI thread, from the kernel's word that
// the process has ended: no thread waits for it, so nothing reaches into the
// application after it has gone. The watch belongs to the application; an
// opener still running when it goes is reaped by ChildProcess.
class OpenerWatch : public QObject {
public:
    OpenerWatch(std::unique_ptr<platform::ChildProcess> opener, QObject* context, std::function<void()> failed)
        : QObject(QCoreApplication::instance()),
          opener_(std::move(opener)),
          context_(context),
          failed_(std::move(failed)) {
        ++openersRunning;
        const int endFd = opener_->EndFd();
        // Without the kernel's word the outcome cannot be learned: no box.
        if (endFd < 0) {
            Delivered();
            return;
        }
        ended_ = std::make_unique<QSocketNotifier>(endFd, QSocketNotifier::Read);
        connect(ended_.get(), &QSocketNotifier::activated, this, &OpenerWatch::Ended);
    }

    // Deleted with the application while its opener runs: no longer counted.
    ~OpenerWatch() override {
        if (!delivered_) --openersRunning;
    }

private:
    void Ended() {
        ended_->setEnabled(false);
        // The opener has ended: reaping it does not block.
        if (opener_->WaitExit() != 0 && context_) failed_();
        Delivered();
    }
    void Delivered() {
        delivered_ = true;
        --openersRunning;
        deleteLater();
    }

    std::unique_ptr<platform::ChildProcess> opener_;
    QPointer<QObject> context_;
    std::function<void()> failed_;
    bool delivered_ = false;
    // Goes before the opener, which closes the descriptor it watches.
    std::unique_ptr<QSocketNotifier> ended_;
};

}  // namespace

void OpenWithDesktop(const QString& path, QObject* context, std::function<void()> failed) {
    // Started by posix_spawn like every other program this suite runs; the
    // opener's own words about a failure still reach the terminal.
    auto opener = std::make_unique<platform::ChildProcess>();
    if (opener->Start({"xdg-open", path.toStdString()}, std::string(), false) != 0) {
        failed();
        return;
    }
    new OpenerWatch(std::move(opener), context, std::move(failed));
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

int DesktopOpenersRunning() { return openersRunning; }
