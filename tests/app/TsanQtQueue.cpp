// Under ThreadSanitizer only. Qt's posted-event queue hands an event from
// the posting thread to the receiving one under Qt's own lock, which the
// sanitizer cannot see (Qt is not instrumented and its mutexes are
// futexes), so whatever a worker hands over by a post or a queued call
// would read as a race. The program's posts are wrapped at link time to
// release one token before they enter the queue, and the test application
// acquires it before each delivery: the order the queue's lock gives.
#include <sanitizer/tsan_interface.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include "TsanQtQueue.h"

namespace {
char queueToken;
}  // namespace

extern "C" {
// The runtime's own switches; its public header does not declare them.
void __tsan_ignore_thread_begin();
void __tsan_ignore_thread_end();

// QCoreApplication::postEvent(QObject*, QEvent*, int)
void __real__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject* receiver, QEvent* event, int priority);
void __wrap__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject* receiver, QEvent* event, int priority) {
    __tsan_release(&queueToken);
    __real__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(receiver, event, priority);
}

// QMetaObject::invokeMethodImpl(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*): the
// queued calls of QMetaObject::invokeMethod with a function object.
bool __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* result);
bool __wrap__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* result) {
    __tsan_release(&queueToken);
    // Posted to another thread, the call is freed by whichever thread drops
    // the last reference, through an atomic inside Qt the sanitizer cannot
    // see; the posting side's accesses within Qt are left out. (A direct
    // call runs the slot in here: that is still checked.)
    const bool posted =
        type == Qt::QueuedConnection || (type == Qt::AutoConnection && object->thread() != QThread::currentThread());
    if (posted) __tsan_ignore_thread_begin();
    const bool done =
        __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
            object, slot, type, result);
    if (posted) __tsan_ignore_thread_end();
    return done;
}
}

void TsanQueueTaken() { __tsan_acquire(&queueToken); }
