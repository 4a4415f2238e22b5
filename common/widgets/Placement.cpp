#include "widgets/Placement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace calvex {

void CentreOnMainWindow(QWidget* form) {
    QRect area;
    if (QWidget* main = QApplication::activeWindow(); main && main != form)
        area = main->frameGeometry();
    else if (QScreen* screen = form->screen())
        area = screen->availableGeometry();
    // move() places the frame: centre the frame, not the client area.
    const QRect frame = form->frameGeometry();
    if (area.isValid()) form->move(area.center() - (frame.center() - frame.topLeft()));
}

}  // namespace calvex
