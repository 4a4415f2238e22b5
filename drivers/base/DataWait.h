// The wait of a reader that found its one-reader queue (a receive ring or
// the CAN queue) empty.
#pragma once

#include <cstdint>

#include "link/HandOver.h"
#include "platform/Event.h"
#include "platform/StallAwareDeadline.h"

namespace calvex {

enum class TDataWait { Data, Aborted, TimedOut };

// Waits until `queue` (Empty(), DataEvent()) holds data, `abort` is set or
// `deadline` passes. The events are reset first, so a wake-up set earlier
// is not taken as data and an abort set before the wait does not end it;
// the queue is looked at again afterwards.
template <class Queue>
TDataWait WaitForData(Queue& queue, platform::Event& abort, platform::StallAwareDeadline& deadline) {
    queue.DataEvent().Reset();
    abort.Reset();
    if (!queue.Empty()) return TDataWait::Data;
    if (deadline.Passed()) return TDataWait::TimedOut;
    switch (platform::WaitAnyUntil({&queue.DataEvent(), &abort}, deadline)) {
    case 0: return TDataWait::Data;
    case 1: return TDataWait::Aborted;
    default: return TDataWait::TimedOut;
    }
}

// The same wait judged on what reached the host: when the deadline passes,
// `handOver` first hands over what waits on the link until the queue holds
// data.
template <class Queue>
TDataWait WaitForArrived(Queue& queue, platform::Event& abort, platform::StallAwareDeadline& deadline,
                         const THandOver& handOver) {
    const TDataWait waited = WaitForData(queue, abort, deadline);
    if (waited != TDataWait::TimedOut) return waited;
    handOver([&queue] { return !queue.Empty(); });
    return queue.Empty() ? TDataWait::TimedOut : TDataWait::Data;
}

}  // namespace calvex
