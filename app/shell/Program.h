// The program's run from start-up to the end of its event loop.
#pragma once

#include <QString>

// The exit code of a program that could not start (its database cannot be
// opened) or met an error it could not handle.
constexpr int kExitFailure = 1;

// Starts the program whose executable is `executablePath`, runs its main
// window and returns the exit code: 0 when it ran and ended, or when
// another copy already runs on this desktop (it was told and is in use);
// kExitFailure when start-up failed.
int RunOrdwin(const QString& executablePath);
