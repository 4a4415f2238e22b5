// The program's run from start-up to the end of its event loop.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "shell/TerminationSignals.h"

class TStartUp;

// The exit code of a program that could not start (its database cannot be
// opened) or met an error it could not handle.
constexpr int kExitFailure = 1;

// Starts the program whose executable is `executablePath`, runs its main
// window and returns the exit code: 0 when it ran and ended, or when
// another copy already runs on this desktop (it was told and is in use);
// kExitFailure when start-up failed.
int RunOrdwin(const QString& executablePath);

// Builds the main window of a started program, shows it and runs
// `eventLoop`; a termination signal while the window is being built (its
// start-up scan) ends the program once the window is whole, with 0. The
// signals already taken by the caller are passed in `taken`.
int RunMainScreen(TStartUp& startUp, const std::function<int()>& eventLoop,
                  std::unique_ptr<TTerminationSignals> taken = nullptr);
