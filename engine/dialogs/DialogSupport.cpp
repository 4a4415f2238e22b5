/*
 * Thread helpers and look helpers shared by the ASK, CALIBRATE and message windows.
 */
#include "dialogs/DialogSupport.h"

#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QThread>
#include <QWidget>

namespace calvex {

bool OnGuiThread() {
    // Requires a widget application, not just a core application, and the current thread must be
    // that application's thread.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

void HideOnItsThread(const QPointer<QWidget>& widget) {
    if (!widget) return;
    if (QThread::currentThread() == widget->thread()) {
        widget->hide();
        return;
    }
    // The queued call runs on the widget's thread. Its lambda tests the QPointer again, because
    // the widget may be gone by then.
    QMetaObject::invokeMethod(
        widget.data(),
        [widget] {
            if (widget) widget->hide();
        },
        Qt::QueuedConnection);
}

// deleteLater() defers deletion to the widget's own thread.
void DeleteOnItsThread(QWidget* widget) {
    if (!widget) return;
    if (QThread::currentThread() == widget->thread())
        delete widget;
    else
        widget->deleteLater();
}

// Without auto-fill, the Window colour in the palette would not be painted.
void Paint(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void UseOperatorFont(QWidget* widget, int points) {
    QFont font = widget->font();
    font.setPointSize(points);
    widget->setFont(font);
}

// Buttons get at least 120x44 pixels and a 14-point font.
QPushButton* OperatorButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(120, 44);
    UseOperatorFont(button, 14);
    return button;
}

}  // namespace calvex
