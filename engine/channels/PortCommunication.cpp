/*
 * The receiver thread runs a body, usually ReceiveFrom, that polls a descriptor and copies chunks
 * into the ring. On the engine thread, Read pulls from the ring through ReadRing and waits for
 * each byte with WaitForByte. Abort raises an atomic flag, an Event for waits on the ring and a
 * WakeSignal for poll waits, so both kinds of waiter end. When its body returns, the receiver sets
 * receiverEnded_ and then the data event, which ends any unlimited wait.
 */
#include "channels/PortCommunication.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

#include "channels/ChannelResults.h"
#include "channels/EolMode.h"
#include "platform/StallAwareDeadline.h"
#include "platform/Thread.h"

namespace calvex {

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;

// What Send appends and what ends a line in Read, by mode.
struct EolBytes {
    int32_t code;
    uint8_t transmit[2];
    int32_t transmitCount;
    uint8_t receive[2];
    int32_t receiveCount;
};

// kEolCrRxAny sends only CR, while either CR or LF ends a received line.
constexpr EolBytes kEolTable[] = {
    {kEolNone, {}, 0, {}, 0},
    {kEolCr, {kCr}, 1, {kCr}, 1},
    {kEolLf, {kLf}, 1, {kLf}, 1},
    {kEolCrRxAny, {kCr}, 1, {kCr, kLf}, 2},
    {kEolLfRxAny, {kLf}, 1, {kCr, kLf}, 2},
    {kEolCrLf, {kCr, kLf}, 2, {kCr, kLf}, 2},
};

}  // namespace

// The ring holds one byte less than its size, so a size below 2 is raised to 2, the smallest that
// holds a byte.
TPortCommunication::TPortCommunication(int32_t ringSize) : ring_(static_cast<uint32_t>(std::max(ringSize, 2))) {}

TPortCommunication::~TPortCommunication() { Close(); }

void TPortCommunication::Abort() {
    aborted_.store(true);
    abort_.Set();
    abortWake_.Set();
}

// Abort comes first: the receiver's poll sees abortWake_ and returns, so the join cannot hang. The
// abort stays set afterwards.
void TPortCommunication::Close() {
    Abort();
    if (receiver_.joinable()) receiver_.join();
}

int32_t TPortCommunication::SetEolMode(int32_t code) {
    eolMode_ = code;
    for (const EolBytes& row : kEolTable) {
        if (row.code != code) continue;
        txEolCount_ = row.transmitCount;
        // An unknown code matches no row, so the previous end-of-line bytes stay in place.
        std::copy(row.transmit, row.transmit + 2, txEol_);
        rxEolCount_ = row.receiveCount;
        std::copy(row.receive, row.receive + 2, rxEol_);
    }
    return 0;
}

bool TPortCommunication::IsEolByte(uint8_t byte) const {
    for (int32_t i = 0; i < rxEolCount_; ++i)
        if (rxEol_[i] == byte) return true;
    return false;
}

void TPortCommunication::FlushReceive() {
    ring_.Flush([this](uint8_t byte) { return IsEolByte(byte); });
}

bool TPortCommunication::PutByte(uint8_t byte) { return ring_.Put({&byte, 1}); }

void TPortCommunication::PutBytes(std::span<const uint8_t> bytes) { ring_.Put(bytes); }

TRingWait TPortCommunication::WaitForByte(uint32_t waitMs) {
    platform::StallAwareDeadline deadline(waitMs);
    while (ring_.Empty()) {
        if (aborted_.load()) return TRingWait::Aborted;
        // A receiver that has ended brings nothing more.
        if (receiverEnded_.load() && ring_.Empty()) return TRingWait::TimedOut;
        // Index 0 means abort and 1 means data arrived. Any other result, such as a timeout, goes
        // to TakeArrived so that bytes still in the kernel are not lost.
        const int woken = platform::WaitAnyUntil({&abort_, &ring_.DataEvent()}, deadline);
        if (woken == 0) return TRingWait::Aborted;
        if (woken != 1) return TakeArrived();
    }
    return TRingWait::Data;
}

// A host that stalled past the deadline wakes its reader before the
// receiver has taken what the kernel holds: those bytes reach the ring
// first, within a grace that ends as soon as the descriptor is drained.
TRingWait TPortCommunication::TakeArrived() {
    platform::StallAwareDeadline grace(kDrainGraceMs);
    while (ring_.Empty() && BytesOnTheWay()) {
        const int woken = platform::WaitAnyUntil({&abort_, &ring_.DataEvent()}, grace);
        if (woken == 0) return TRingWait::Aborted;
        // When the grace runs out, the loop stops even if bytes still wait in the descriptor.
        if (woken == platform::kWaitTimeout) break;
    }
    return ring_.Empty() ? TRingWait::TimedOut : TRingWait::Data;
}

// The count first: bytes it no longer shows were taken by the receiver,
// which flagged the take before it and clears the flag once they are in
// the ring.
bool TPortCommunication::BytesOnTheWay() const {
    if (receiverEnded_.load()) return false;
    const int fd = receiverFd_.load();
    int waiting = 0;
    if (fd >= 0 && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) return true;
    return taking_.load();
}

void TPortCommunication::ReceiveFrom(int fd, const TReadSome& read) {
    receiverFd_.store(fd);
    uint8_t chunk[256];
    while (WaitFd(fd, POLLIN, -1) == kReady) {
        // taking_ is set before the read and cleared only after PutBytes. Between FIONREAD
        // reaching 0 and the bytes entering the ring, BytesOnTheWay therefore still reports true.
        taking_.store(true);
        const ssize_t n = read(chunk, sizeof chunk);
        const int error = n < 0 ? errno : 0;
        if (n > 0) PutBytes({chunk, static_cast<size_t>(n)});
        taking_.store(false);
        // A return of 0 is end of input. EINTR and EAGAIN go back to polling.
        if (n == 0 || (n < 0 && error != EINTR && error != EAGAIN)) return;
    }
}

int32_t TPortCommunication::Read(uint32_t timeoutMs, uint8_t* buffer, int32_t& count, int32_t expected) {
    // A time-out of 0 means no limit.
    const uint32_t wait = timeoutMs == 0 ? platform::kInfinite : timeoutMs;
    // With no receive end-of-line bytes, isEol is null, and the read ends by `expected` or by
    // capacity.
    const TRingReadRequest request{
        .buffer = buffer,
        .capacity = count,
        .isEol = rxEolCount_ > 0 ? std::function<bool(uint8_t)>([this](uint8_t b) { return IsEolByte(b); }) : nullptr,
        .size = expected,
        .wait = [this, wait] { return WaitForByte(wait); },
    };
    switch (ReadRing(ring_, request, count)) {
    case TRingRead::Read: return channel::kOk;
    case TRingRead::Aborted: return channel::kAborted;
    case TRingRead::TimedOut: return channel::kTimeout;
    case TRingRead::Broken: break;
    }
    return channel::kReceiveOverflow;
}

std::vector<uint8_t> TPortCommunication::Outgoing(const uint8_t* data, int32_t length) {
    FlushReceive();
    // A negative length is treated as 0, so only the end-of-line bytes are sent.
    std::vector<uint8_t> bytes(data, data + (length > 0 ? length : 0));
    bytes.insert(bytes.end(), txEol_, txEol_ + txEolCount_);
    return bytes;
}

TPortCommunication::TFdWait TPortCommunication::WaitFd(int fd, short events, int timeoutMs) const {
    // Open passes fd -1; poll ignores a negative descriptor, so only the abort or the time-out can
    // end that wait.
    pollfd p[2] = {{abortWake_.Fd(), POLLIN, 0}, {fd, events, 0}};
    int r;
    // On EINTR, poll is called again with the full time-out.
    while ((r = ::poll(p, 2, timeoutMs)) < 0 && errno == EINTR) {}
    if (r < 0) return kWaitFailed;
    // The abort is checked before readiness, so it wins when both are signalled.
    if (p[0].revents) return kAbortSeen;
    if (r == 0) return kTimedOut;
    // Revents without the requested events, such as an error alone, give kWaitFailed, which ends
    // the receiver's loop.
    return (p[1].revents & events) ? kReady : kWaitFailed;
}

void TPortCommunication::StartReceiver(std::string name, std::function<void()> body) {
    receiver_ = std::thread([this, name = std::move(name), body = std::move(body)] {
        platform::SetThreadName(name);
        body();
        // The flag is set before the event, so a reader woken by the event already sees that
        // nothing more will come.
        receiverEnded_.store(true);
        ring_.DataEvent().Set();  // a reader waiting without limit learns that nothing more comes
    });
}

}  // namespace calvex
