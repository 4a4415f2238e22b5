// Characters for a program's standard input, on their way from the host's
// thread to the watcher that writes them. The queue is bounded and the pipe
// is written without blocking, so a program that does not read never holds
// up the host; what does not fit, and everything after the program closed
// its input, is dropped and counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "link/WakeSignal.h"
#include "platform/Process.h"

namespace calvex {

class TInputQueue {
public:
    static constexpr size_t kCapacity = 4096;

    // Any thread; never waits for the program.
    void Push(uint8_t byte);
    // Watcher: writes what the pipe takes now.
    void Drain(platform::ChildProcess& child);
    // Watcher: true while bytes wait for room in the pipe.
    bool Pending() const;
    // Readable while bytes came that Drain has not seen.
    int WakeFd() const { return wake_.Fd(); }
    // The bytes that never reached the program: dropped, and still queued.
    size_t Lost() const;

private:
    mutable std::mutex lock_;
    std::string bytes_;
    size_t dropped_ = 0;
    bool closed_ = false;
    WakeSignal wake_;
};

}  // namespace calvex
