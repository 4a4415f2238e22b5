// What the main window asks of the Test and Edit & Debug screen.
#pragma once

class TRunEndNotice;

class ISessionScreen {
public:
    virtual ~ISessionScreen() = default;

    virtual bool TestRunning() const = 0;
    // What tells a run's end; none: a run is not seen to end while asked.
    virtual const TRunEndNotice* RunEnds() const { return nullptr; }
    // The script in the editor has unsaved changes.
    virtual bool IsScriptModified() const = 0;
    virtual void ShowForTest() = 0;
    virtual void ShowForEditDebug() = 0;
    // Opens the log file of the last session.
    virtual void ShowLogFile() = 0;
};
