// Script directories of PCBs: a value without a path separator names a
// folder of the PCB root, and a folder that lies directly in the PCB root
// is stored by its bare name. Moving a PCB's directory asks the user
// through the prompt service.
#pragma once

#include <QString>

class TScriptDirectory {
public:
    explicit TScriptDirectory(QString pcbRoot) : root_(std::move(pcbRoot)) {}

    const QString& Root() const { return root_; }
    // The full path of a stored or typed value; empty for a name that would
    // lead out of the root.
    QString FullPath(const QString& value) const;
    // The stored form of a full path.
    QString StoredForm(const QString& path) const;

    struct MoveResult {
        bool ok = false;
        QString stored;  // the new value in its stored form
        QString error;   // set when !ok
        // What was done on the disk, for Undo: a folder renamed, or made.
        QString movedFrom;
        QString movedTo;
        QString madeFolder;
    };
    // Makes `newValue` the directory of a PCB whose directory was
    // `oldValue`: asks whether to leave it empty, to rename the old folder
    // or to create a new (empty) one.
    MoveResult MoveScriptDirectory(const QString& oldValue, const QString& newValue) const;
    // Puts back what a move did, when its row cannot be written.
    static void Undo(const MoveResult& moved);

    // Creates the folder with its parents; false when it cannot.
    static bool CreateDirectory(const QString& path);
    // Moves a folder, across file systems too; false when it cannot.
    static bool MoveDirectory(const QString& from, const QString& to);

private:
    QString root_;
};

// "Cannot create '<path>'..." as the user is told it.
QString CannotCreateText(const QString& path);
