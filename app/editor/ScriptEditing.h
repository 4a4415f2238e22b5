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
    // A file (or the folder holding it) was renamed or moved on the disk:
    // a script open from it follows, keeping its unsaved lines. True when
    // the editor holds the script of `newPath` now.
    virtual bool FileMoved(const QString& oldPath, const QString& newPath) = 0;
    virtual bool FolderMoved(const QString& oldFolder, const QString& newFolder) = 0;
    // The new current line; 0 when the script stays, -1 when the file
    // cannot be read.
    virtual int LoadScript(const QString& path) = 0;
    virtual void ShowScriptLine(int line, const QString& fileName) = 0;
    // A running script is read-only, whatever path a change comes by.
    virtual void SetRunning(bool editable) = 0;
};
