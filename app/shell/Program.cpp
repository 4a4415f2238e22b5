#include "shell/Program.h"

#include <QApplication>
#include <memory>

#include "shell/Main.h"
#include "shell/StartUp.h"
#include "shell/TerminationSignals.h"

int RunOrdwin(const QString& executablePath) {
    TStartUp startUp(executablePath);
    if (!startUp.Run()) return startUp.AnotherCopyRuns() ? 0 : kExitFailure;
    return RunMainScreen(startUp, [] { return QApplication::exec(); });
}

int RunMainScreen(TStartUp& startUp, const std::function<int()>& eventLoop) {
    // Taken before the window is built: a signal during the start-up scan's
    // loop is only noted, for the window it would end is not whole yet.
    auto taken = std::make_unique<TTerminationSignals>();
    bool signalled = false;
    const QMetaObject::Connection early =
        QObject::connect(taken.get(), &TTerminationSignals::received, [&signalled] { signalled = true; });
    TMainScreen mainScreen(startUp);
    QObject::disconnect(early);
    mainScreen.EndOnTerminationSignals(std::move(taken));
    if (signalled) {
        // The event loop never runs: the end's exit code is returned here.
        int code = 0;
        mainScreen.SetExitHandler([&code](int exitCode) { code = exitCode; });
        mainScreen.EndWithoutAsking();
        return code;
    }
    mainScreen.ShowAtStart();
    return eventLoop();
}
