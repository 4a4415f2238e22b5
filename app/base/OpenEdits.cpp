#include "base/OpenEdits.h"

#include <QApplication>
#include <QWidget>

void CommitOpenEdits() {
    // The window going with the program would take the editor along
    // without a word to it: the focus leaves it first, as on a click
    // elsewhere, and every editor ends its editing on that.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
}
