// What the main window asks of the screens it hosts. Each screen sets the
// closures it answers once it is built; an empty closure means that screen
// has nothing to say (not there yet, or nothing to do).
#pragma once

#include <QString>
#include <functional>

struct TScreenLinks {
    // Run-and-debug screen: a test session is running.
    std::function<bool()> isTestRunning;
    // Script editor: the script in the editor has unsaved changes.
    std::function<bool()> hasUnsavedScript;
    // Run-and-debug screen: switch to the edit-and-debug (true) or the test
    // layout (false).
    std::function<void(bool editMode)> setRunAndDebugLayout;
    // Run-and-debug screen: open the log file of the last session.
    std::function<void()> openLastLogFile;
    // Tools screen: hide its firmware-update panel.
    std::function<void()> hideFirmwareUpdatePanel;
};
