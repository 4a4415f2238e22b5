// What the run screen asks of the script editor in its editor panel.
#pragma once

#include <QString>

class IScriptEditing {
public:
    virtual ~IScriptEditing() = default;

    // The script has unsaved changes.
    virtual bool Modified() const = 0;
    // The folder the file dialogs and the log's script lines start from.
    virtual void SetScriptDir(const QString& folder) = 0;
    virtual void NewScript() = 0;
    // The new current line; 0 when the script stays, -1 when the file
    // cannot be read.
    virtual int LoadScript(const QString& path) = 0;
    virtual void ShowScriptLine(int line, const QString& fileName) = 0;
    // A running script is read-only, whatever path a change comes by.
    virtual void SetRunning(bool editable) = 0;
};
