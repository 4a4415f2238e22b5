#include "link/FdTransport.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/SerialDevice.h"

namespace calvex {

TFdTransport::TFdTransport(int fd, bool isSocket, int writeStallMs)
    : fd_(fd), isSocket_(isSocket), writeStallMs_(writeStallMs) {}

TFdTransport::~TFdTransport() {
    if (isSocket_)
        close(fd_);
    else
        platform::CloseSerialDevice(fd_);
}

TFdTransport::Readiness TFdTransport::WaitReady(short events, const WakeSignal& wake, int timeoutMs,
                                                const WakeSignal* cancel) const {
    // poll() skips a negative descriptor: no cancel signal.
    pollfd p[3] = {{wake.Fd(), POLLIN, 0}, {fd_, events, 0}, {cancel ? cancel->Fd() : -1, POLLIN, 0}};
    for (;;) {
        const int r = poll(p, 3, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || p[0].revents || p[2].revents) return Readiness::Stopped;
        // Errors and hang-ups are left for the following read or write to report.
        if (p[1].revents) return Readiness::Ready;
        if (r == 0) return Readiness::TimedOut;
    }
}

bool TFdTransport::Write(const uint8_t* data, size_t size, const WakeSignal& wake, const WakeSignal* cancel) {
    size_t sent = 0;
    while (sent < size) {
        // A peer that closed must give an error, not a SIGPIPE.
        const ssize_t n =
            isSocket_ ? send(fd_, data + sent, size - sent, MSG_NOSIGNAL) : write(fd_, data + sent, size - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitReady(POLLOUT, wake, writeStallMs_, cancel) != Readiness::Ready) return false;
        } else {
            return false;
        }
    }
    return true;
}

ReadResult TFdTransport::Read(uint8_t* buffer, size_t capacity, size_t& count, const WakeSignal& wake) {
    return ReadWithin(buffer, capacity, count, wake, -1);
}

ReadResult TFdTransport::ReadWithin(uint8_t* buffer, size_t capacity, size_t& count, const WakeSignal& wake,
                                    int timeoutMs) {
    count = 0;
    // The reader is back: what the last read took was handled.
    reading_.store(false);
    switch (WaitReady(POLLIN, wake, timeoutMs)) {
    case Readiness::Stopped: return wake.IsSet() ? ReadResult::Woken : ReadResult::Failed;
    case Readiness::TimedOut: return ReadResult::Data;
    case Readiness::Ready: break;
    }
    reading_.store(true);
    ssize_t n;
    do {
        n = isSocket_ ? recv(fd_, buffer, capacity, 0) : read(fd_, buffer, capacity);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        count = static_cast<size_t>(n);
        return ReadResult::Data;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadResult::Data;
    // 0 is end of file: the peer closed (or the terminal hung up).
    return ReadResult::Failed;
}

// The count first: bytes it no longer shows were taken by a read that set
// the flag before it, and is still set unless the reader came back since.
bool TFdTransport::Drained() const {
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0 || waiting > 0) return false;
    return !reading_.load();
}

}  // namespace calvex
