// What the interpreter needs of an open instrument channel (TCP, COM, VISA,
// boundary-scan controller): a way to end its waits and its state.
#pragma once

#include <cstdint>

namespace calvex {

class TScriptChannel {
public:
    virtual ~TScriptChannel() = default;
    // Any thread: ends the channel's current wait.
    virtual void Abort() = 0;
    // 1 when the channel is closed and may be dropped after a script.
    virtual int32_t State() = 0;
};

}  // namespace calvex
