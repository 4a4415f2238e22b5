#include "base/QtMessageWindow.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage : public QEvent {
public:
    explicit PostedMessage(const platform::WindowMsg& m) : QEvent(kPostedMessage), msg(m) {}
    platform::WindowMsg msg;
};

}  // namespace

QtMessageWindow::QtMessageWindow(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {}

// Qt drops events still queued for a destroyed object, so a late post is
// lost, never delivered to freed memory.
QtMessageWindow::~QtMessageWindow() { Unregister(); }

void QtMessageWindow::Enqueue(const platform::WindowMsg& msg) {
    QCoreApplication::postEvent(this, new PostedMessage(msg));
}

bool QtMessageWindow::event(QEvent* e) {
    if (e->type() != kPostedMessage) return QObject::event(e);
    handler_(static_cast<PostedMessage*>(e)->msg);
    return true;
}
