// A transport over a non-blocking file descriptor: a serial device that
// platform::OpenSerialDevice opened, or a connected TCP socket. Owns the
// descriptor and gives it back the way it was opened.
#pragma once

#include <atomic>

#include "link/Transport.h"

namespace calvex {

class TFdTransport final : public TLinkTransport {
public:
    // `writeStallMs`: how long a write waits for the peer to take a byte.
    TFdTransport(int fd, bool isSocket, int writeStallMs = kWriteStallMs);
    ~TFdTransport() override;

    bool Write(const uint8_t* data, size_t size, const WakeSignal& wake, const WakeSignal* cancel) override;
    ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, const WakeSignal& wake) override;
    ReadResult ReadWithin(uint8_t* buffer, size_t capacity, size_t& count, const WakeSignal& wake,
                          int timeoutMs) override;
    bool Drained() const override;

private:
    enum class Readiness { Ready, TimedOut, Stopped };
    // Waits until the descriptor is ready for `events` (`timeoutMs` < 0: no
    // limit); Stopped when woken, cancelled or failed.
    Readiness WaitReady(short events, const WakeSignal& wake, int timeoutMs = -1,
                        const WakeSignal* cancel = nullptr) const;

    int fd_;
    bool isSocket_;
    int writeStallMs_;
    // From the moment a read takes bytes until the reader reads again.
    std::atomic<bool> reading_{false};
};

}  // namespace calvex
