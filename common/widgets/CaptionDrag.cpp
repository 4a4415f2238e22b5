/*
 * The window is dragged by filtering mouse events on the handles. A left press starts the drag and
 * records the global cursor position. Each move then shifts the window by the cursor's change
 * since the last event, and a release ends the drag.
 */
#include "widgets/CaptionDrag.h"

#include <QMouseEvent>
#include <QWidget>

namespace calvex {

TCaptionDrag::TCaptionDrag(QWidget* window, std::initializer_list<QWidget*> handles)
    : QObject(window), window_(window) {
    for (QWidget* handle : handles) handle->installEventFilter(this);
}

bool TCaptionDrag::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        dragging_ = true;
        last_ = mouse->globalPosition().toPoint();
        return true;
    }
    case QEvent::MouseMove:
        if (!dragging_) break;
        {
            const QPoint now = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            window_->move(window_->pos() + now - last_);
            last_ = now;
        }
        return true;
    // A release of any button ends the drag and is passed on to the handle.
    case QEvent::MouseButtonRelease: dragging_ = false; break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace calvex
