// What the interpreter needs of every open script channel (TCP, COM, VISA,
// boundary-scan controller) to abort it and to close it between scripts.
// The byte stream of the port channels is TPortCommunication's.
#pragma once

#include <cstdint>

namespace calvex {

class TScriptChannel {
public:
    virtual ~TScriptChannel() = default;
    // Any thread: ends the channel's current and every later wait until the
    // channel is opened again.
    virtual void Abort() = 0;
    // 1 when the channel is closed whenever the interpreter cleans up after a
    // script; 0 when it stays open until the end of the run.
    virtual int32_t GetAutoClose() const = 0;
};

}  // namespace calvex
