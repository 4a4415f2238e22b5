// The look of a desktop whose theme puts icons on a box's buttons, as X
// desktops do (the offscreen platform puts none), for the scope: an
// application style sheet says so, and the style beneath is left as it was.
#pragma once

#include <QApplication>

class ButtonIconsDesktop {
public:
    ButtonIconsDesktop() {
        qApp->setStyleSheet(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 1; }"));
    }
    ~ButtonIconsDesktop() { qApp->setStyleSheet(QString()); }
    ButtonIconsDesktop(const ButtonIconsDesktop&) = delete;
    ButtonIconsDesktop& operator=(const ButtonIconsDesktop&) = delete;
};
