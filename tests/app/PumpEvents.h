// Runs the GUI thread's event loop until a condition holds or the time is
// up; it sleeps in the event loop, so posted messages wake it at once.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, static_cast<int>(deadline.remainingTime()));
    }
    return true;
}
