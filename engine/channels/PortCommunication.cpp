#include "channels/PortCommunication.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "channels/ChannelResults.h"
#include "channels/EolMode.h"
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

constexpr EolBytes kEolTable[] = {
    {kEolNone, {}, 0, {}, 0},
    {kEolCr, {kCr}, 1, {kCr}, 1},
    {kEolLf, {kLf}, 1, {kLf}, 1},
    {kEolCrRxAny, {kCr}, 1, {kCr, kLf}, 2},
    {kEolLfRxAny, {kLf}, 1, {kCr, kLf}, 2},
    {kEolCrLf, {kCr, kLf}, 2, {kCr, kLf}, 2},
};

}  // namespace

TPortCommunication::TPortCommunication(int32_t ringSize)
    : ring_(static_cast<size_t>(ringSize > 1 ? ringSize : 2)),
      gapBefore_(ring_.size(), 0),
      droppedLast_(ring_.size(), 0) {}

TPortCommunication::~TPortCommunication() { Close(); }

void TPortCommunication::Abort() {
    aborted_.store(true);
    abort_.Set();
    abortWake_.Set();
}

void TPortCommunication::Close() {
    Abort();
    if (receiver_.joinable()) receiver_.join();
}

int32_t TPortCommunication::SetEolMode(int32_t code) {
    eolMode_ = code;
    for (const EolBytes& row : kEolTable) {
        if (row.code != code) continue;
        txEolCount_ = row.transmitCount;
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
    const int32_t write = write_.load(std::memory_order_acquire);
    const auto size = static_cast<int32_t>(ring_.size());
    // The rest of a line a capture left unfinished may come after the flush.
    bool lineEnded = false;
    for (int32_t r = read_.load(std::memory_order_relaxed); r != write && !lineEnded; r = (r + 1) % size)
        lineEnded = IsEolByte(ring_[static_cast<size_t>(r)]);
    read_.store(write, std::memory_order_release);
    dropPending_.store(false);
    if (lineEnded) skipLine_ = false;
}

bool TPortCommunication::Store(uint8_t byte) {
    const int32_t size = static_cast<int32_t>(ring_.size());
    const int32_t write = write_.load(std::memory_order_relaxed);
    const int32_t next = (write + 1) % size;
    if (next == read_.load(std::memory_order_acquire)) {  // full: dropped
        dropPending_.store(true);
        lastDrop_ = byte;
        return false;
    }
    ring_[static_cast<size_t>(write)] = byte;
    gapBefore_[static_cast<size_t>(write)] = dropPending_.exchange(false) ? 1 : 0;
    droppedLast_[static_cast<size_t>(write)] = lastDrop_;
    write_.store(next, std::memory_order_release);
    return true;
}

bool TPortCommunication::PutByte(uint8_t byte) {
    const bool stored = Store(byte);
    if (stored) data_.Set();
    return stored;
}

void TPortCommunication::PutBytes(std::span<const uint8_t> bytes) {
    bool stored = false;
    for (uint8_t byte : bytes) stored = Store(byte) || stored;
    if (stored) data_.Set();
}

uint8_t TPortCommunication::TakeByte() {
    const int32_t read = read_.load(std::memory_order_relaxed);
    const uint8_t byte = ring_[static_cast<size_t>(read)];
    read_.store((read + 1) % static_cast<int32_t>(ring_.size()), std::memory_order_release);
    return byte;
}

bool TPortCommunication::GapAhead() const {
    return gapBefore_[static_cast<size_t>(read_.load(std::memory_order_relaxed))] != 0;
}

bool TPortCommunication::TakeGap(uint8_t& droppedLast) {
    if (!GapAhead()) return false;
    const auto read = static_cast<size_t>(read_.load(std::memory_order_relaxed));
    gapBefore_[read] = 0;
    droppedLast = droppedLast_[read];
    return true;
}

int32_t TPortCommunication::WaitForByte(uint32_t waitMs) {
    while (RingEmpty()) {
        if (aborted_.load()) return channel::kAborted;
        // A receiver that has ended brings nothing more.
        if (receiverEnded_.load() && RingEmpty()) return channel::kTimeout;
        const int woken = platform::Event::WaitAny({&abort_, &data_}, waitMs);
        if (woken == 0) return channel::kAborted;
        if (woken != 1) return channel::kTimeout;
    }
    return channel::kOk;
}

// A capture that is not what the peer sent in a row: nothing of it is
// stored, and the rest of its line is no line of its own.
int32_t TPortCommunication::Broken(int32_t& count) {
    count = 0;
    skipLine_ = rxEolCount_ > 0;
    return channel::kReceiveOverflow;
}

int32_t TPortCommunication::Read(uint32_t timeoutMs, uint8_t* buffer, int32_t& count, int32_t expected) {
    const uint32_t wait = timeoutMs == 0 ? platform::kInfinite : timeoutMs;
    const int32_t capacity = count;
    const bool lines = rxEolCount_ > 0;
    bool skipping = lines && skipLine_;
    int32_t n = 0;
    count = 0;
    while (capacity > 0) {
        count = n;
        if (const int32_t waited = WaitForByte(wait); waited != channel::kOk) {
            // A line left unfinished: its rest, when it comes, is no line of its own.
            if (n > 0 && lines) skipLine_ = true;
            return waited;
        }
        if (uint8_t droppedLast = 0; TakeGap(droppedLast)) {
            if (skipping || (n == 0 && lines && IsEolByte(droppedLast))) continue;
            return Broken(count);
        }
        const uint8_t byte = TakeByte();
        const bool eol = IsEolByte(byte);
        if (skipping) {
            skipping = !eol;
            skipLine_ = skipping;
            continue;
        }
        if (eol) {
            if (n > 0) break;
            continue;  // end-of-line bytes in front of a line
        }
        // The line goes on past the buffer: it would be stored cut.
        if (n == capacity) return Broken(count);
        buffer[n++] = byte;
        if (!lines && (n == expected || n == capacity)) break;
    }
    // A line's other end-of-line bytes go with it, so the next line starts clean.
    while (!RingEmpty() && !GapAhead() && IsEolByte(ring_[static_cast<size_t>(read_.load(std::memory_order_relaxed))]))
        TakeByte();
    count = n;
    return channel::kOk;
}

std::vector<uint8_t> TPortCommunication::Outgoing(const uint8_t* data, int32_t length) {
    FlushReceive();
    std::vector<uint8_t> bytes(data, data + (length > 0 ? length : 0));
    bytes.insert(bytes.end(), txEol_, txEol_ + txEolCount_);
    return bytes;
}

TPortCommunication::TFdWait TPortCommunication::WaitFd(int fd, short events, int timeoutMs) const {
    pollfd p[2] = {{abortWake_.Fd(), POLLIN, 0}, {fd, events, 0}};
    int r;
    while ((r = ::poll(p, 2, timeoutMs)) < 0 && errno == EINTR) {}
    if (r < 0) return kWaitFailed;
    if (p[0].revents) return kAbortSeen;
    if (r == 0) return kTimedOut;
    return (p[1].revents & events) ? kReady : kWaitFailed;
}

void TPortCommunication::StartReceiver(std::string name, std::function<void()> body) {
    receiver_ = std::thread([this, name = std::move(name), body = std::move(body)] {
        platform::SetThreadName(name);
        body();
        receiverEnded_.store(true);
        data_.Set();  // a reader waiting without limit learns that nothing more comes
    });
}

}  // namespace calvex
