/*
 * Forwards each request to Qt's static file dialogs opened over the parent widget; a cancelled
 * dialog yields an empty string.
 */
#include "widgets/FileDialogs.h"

#include <QFileDialog>

QString TFileDialogs::ChooseDirectory(const QString& caption, const QString& start) {
    return QFileDialog::getExistingDirectory(parent_, caption, start);
}

QString TFileDialogs::ChooseOpenFile(const QString& caption, const QString& start, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, caption, start, filter);
}

QString TFileDialogs::ChooseSaveFile(const QString& caption, const QString& proposed, const QString& filter) {
    // The save dialog does not ask before an existing file is chosen.
    return QFileDialog::getSaveFileName(parent_, caption, proposed, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}
