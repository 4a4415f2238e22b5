#include "shell/Program.h"

#include <QApplication>

#include "shell/Main.h"
#include "shell/StartUp.h"

int RunOrdwin(const QString& executablePath) {
    TStartUp startUp(executablePath);
    if (!startUp.Run()) return 0;
    TMainScreen mainScreen(startUp);
    mainScreen.ShowAtStart();
    QApplication::exec();
    return 0;
}
