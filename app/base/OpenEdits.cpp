#include "base/OpenEdits.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

bool CommitOpenEdits() {
    // The window going with the program would take the editor along
    // without a word to it: the focus leaves it first, as on a click
    // elsewhere, and every editor ends its editing on that.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    if (focus.isNull()) return true;
    focus->clearFocus();
    // A refusal's box may leave the window inactive: the window's own focus
    // child tells whether the editor took the focus back.
    return focus.isNull() || focus->window()->focusWidget() != focus;
}
