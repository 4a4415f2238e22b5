#include "base/DesktopOpener.h"

#include <QProcess>

void OpenWithDesktop(const QString& path, QObject* context, std::function<void()> failed) {
    auto* opener = new QProcess(context);
    // What the opener says about its failure still reaches the terminal.
    opener->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(opener, &QProcess::finished, context, [opener, failed](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || code != 0) failed();
    });
    QObject::connect(opener, &QProcess::errorOccurred, context, [opener, failed](QProcess::ProcessError error) {
        // A crash or a failed wait ends in finished(); only a start that
        // failed ends here.
        if (error != QProcess::FailedToStart) return;
        opener->deleteLater();
        failed();
    });
    opener->start(QStringLiteral("xdg-open"), {path});
}
