#include "shell/Program.h"

#include <QApplication>

#include "shell/Main.h"
#include "shell/StartUp.h"

int RunOrdwin(const QString& executablePath) {
    TStartUp startUp(executablePath);
    if (!startUp.Run()) return startUp.AnotherCopyRuns() ? 0 : kExitFailure;
    TMainScreen mainScreen(startUp);
    mainScreen.EndOnTerminationSignals();
    mainScreen.ShowAtStart();
    return QApplication::exec();
}
