#include "shell/Program.h"

#include <QApplication>
#include <memory>

#include "base/OpenBoxes.h"
#include "shell/Main.h"
#include "shell/StartUp.h"
#include "shell/TerminationSignals.h"

int RunOrdwin(const QString& executablePath) {
    // Taken before start-up may show a box: a signal then closes the box and
    // ends the program once start-up returns, instead of killing it mid-way.
    auto taken = std::make_unique<TTerminationSignals>();
    bool signalled = false;
    const QMetaObject::Connection early = QObject::connect(taken.get(), &TTerminationSignals::received, [&signalled] {
        signalled = true;
        CloseOpenBoxes();
    });
    TStartUp startUp(executablePath);
    const bool started = startUp.Run();
    QObject::disconnect(early);
    if (!started) return startUp.AnotherCopyRuns() ? 0 : kExitFailure;
    if (signalled) return 0;
    return RunMainScreen(
        startUp, [] { return QApplication::exec(); }, std::move(taken));
}

int RunMainScreen(TStartUp& startUp, const std::function<int()>& eventLoop,
                  std::unique_ptr<TTerminationSignals> taken) {
    // Taken before the window is built: a signal during the start-up scan's
    // loop is only noted, for the window it would end is not whole yet.
    if (!taken) taken = std::make_unique<TTerminationSignals>();
    bool signalled = false;
    const QMetaObject::Connection early =
        QObject::connect(taken.get(), &TTerminationSignals::received, [&signalled] { signalled = true; });
    TMainScreen mainScreen(startUp);
    // The scan's loop may have ended before the notifier told of a signal.
    taken->ReadPending();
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
