// Asks the user for a folder or a file: the program through its file
// dialogs, tests by answering for the user.
#pragma once

#include <QString>

class IFileChooser {
public:
    virtual ~IFileChooser() = default;

    // The chosen folder, empty on cancel.
    virtual QString ChooseDirectory(const QString& caption, const QString& start) = 0;
    // An existing file, empty on cancel; `filter` names the files offered
    // ("Hex File (*.hex*)").
    virtual QString ChooseOpenFile(const QString& caption, const QString& start, const QString& filter) = 0;
    // The file to write, empty on cancel; the caller asks before it
    // replaces an existing one.
    virtual QString ChooseSaveFile(const QString& caption, const QString& proposed, const QString& filter) = 0;
};
