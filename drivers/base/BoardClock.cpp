/*
 * The tick source lives in one function-local static, replaceable through the returned reference.
 */
#include "base/BoardClock.h"

#include "platform/Clock.h"

namespace calvex {

TTickSource& BoardClock() {
    static TTickSource source = &platform::TickCount;
    return source;
}

uint32_t BoardTick() { return BoardClock()(); }

}  // namespace calvex
