// The byte pipe under a board link: a serial device, an FTDI converter or
// a TCP socket. Read and Write may run at the same time on two threads;
// each returns early when the link's wake signal is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/LinkStrings.h"
#include "link/WakeSignal.h"

namespace calvex {

// A peer that takes no byte of a write for this long (a board that stopped
// reading, a TCP window closed) is given up: the write fails, so that no
// writer, and nothing that waits for a write, hangs on it.
inline constexpr int kWriteStallMs = 2000;

enum class ReadResult {
    Data,    // `count` bytes arrived (0 is possible: nothing yet)
    Woken,   // the wake signal is set
    Failed,  // the device failed, or the peer closed the connection
};

// Why an open failed: the engine's message number and its filled text.
struct OpenError {
    LinkText code = LinkText::kNone;
    std::string text;
};

class TLinkTransport {
public:
    virtual ~TLinkTransport() = default;
    // True when every byte went out; false on failure, on a stall of
    // kWriteStallMs (or the transport's own bound), or when `wake` or
    // `cancel` (may be null: the writer's own abort) is set.
    virtual bool Write(const uint8_t* data, size_t size, const WakeSignal& wake, const WakeSignal* cancel) = 0;
    virtual ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, const WakeSignal& wake) = 0;
    // Read that gives up after `timeoutMs` with Data and count 0; it may
    // also return empty earlier. Transports whose Read never blocks for
    // long (the FTDI converter rests briefly between empty reads) keep
    // this default; a descriptor that blocks until data bounds its wait.
    virtual ReadResult ReadWithin(uint8_t* buffer, size_t capacity, size_t& count, const WakeSignal& wake,
                                  int timeoutMs) {
        return Read(buffer, capacity, count, wake);
    }
    // True when no byte that reached the host waits for the reader: what
    // came went through Read and the reader came back for more (a reader
    // handles what one Read gave before it reads again). Any thread. A
    // transport that cannot tell says false.
    virtual bool Drained() const { return false; }
};

}  // namespace calvex
