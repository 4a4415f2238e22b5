// The program's run from start-up to the end of its event loop.
#pragma once

#include <QString>

// Starts the program whose executable is `executablePath`, runs its main
// window and returns the exit code, which is 0 also when start-up ends the
// program (second copy, no database).
int RunOrdwin(const QString& executablePath);
