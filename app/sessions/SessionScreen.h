// What the main window asks of the Test and Edit & Debug screen.
#pragma once

class ISessionScreen {
public:
    virtual ~ISessionScreen() = default;

    virtual bool TestRunning() const = 0;
    // The script in the editor has unsaved changes.
    virtual bool IsScriptModified() const = 0;
    virtual void ShowForTest() = 0;
    virtual void ShowForEditDebug() = 0;
    // Opens the log file of the last session.
    virtual void ShowLogFile() = 0;
};
