// The file dialogs through which the program asks for folders and files.
#pragma once

#include "base/FileChooser.h"

class QWidget;

class TFileDialogs : public IFileChooser {
public:
    // The dialogs open over `parent`.
    explicit TFileDialogs(QWidget* parent) : parent_(parent) {}

    QString ChooseDirectory(const QString& caption, const QString& start) override;
    QString ChooseOpenFile(const QString& caption, const QString& start, const QString& filter) override;
    QString ChooseSaveFile(const QString& caption, const QString& proposed, const QString& filter) override;

private:
    QWidget* parent_;
};
