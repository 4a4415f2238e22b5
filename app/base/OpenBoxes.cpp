#include "base/OpenBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <set>

namespace {

// Escape answers a box as the person cancels it: its No or Cancel.
void Cancel(QWidget* window) {
    if (qobject_cast<QMessageBox*>(window) != nullptr) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window, &escape);
    }
    if (!window->isVisible()) return;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

// A window that would not close is hidden, which ends its loop too; one
// that stays on top even then is left alone rather than tried for ever.
template <typename TopWindow>
void CloseAll(TopWindow top) {
    std::set<QWidget*> cancelled;
    std::set<QWidget*> hidden;
    while (QWidget* window = top()) {
        if (cancelled.insert(window).second)
            Cancel(window);
        else if (hidden.insert(window).second)
            window->hide();
        else
            return;
    }
}

}  // namespace

void CloseOpenBoxes() {
    CloseAll([] { return QApplication::activePopupWidget(); });
    CloseAll([] { return QApplication::activeModalWidget(); });
}
