/*
 * Push appends a byte under the lock and sets wake_, or counts the byte as dropped when the queue
 * is full or closed. Drain writes what the pipe accepts and erases that prefix. A failed write
 * closes the queue for good.
 */
#include "channels/InputQueue.h"

namespace calvex {

void TInputQueue::Push(uint8_t byte) {
    std::lock_guard guard(lock_);
    if (closed_ || bytes_.size() >= kCapacity) {
        ++dropped_;
        return;
    }
    bytes_.push_back(static_cast<char>(byte));
    wake_.Set();
}

void TInputQueue::Drain(platform::ChildProcess& child) {
    std::lock_guard guard(lock_);
    // The signal is reset under the same lock that Push holds, so a byte pushed after this sets it
    // again and is not missed.
    wake_.Reset();
    if (bytes_.empty()) return;
    const ssize_t written = child.TryWriteInput(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size());
    if (written < 0) {
        closed_ = true;
        dropped_ += bytes_.size();
        bytes_.clear();
        return;
    }
    bytes_.erase(0, static_cast<size_t>(written));
}

bool TInputQueue::Pending() const {
    std::lock_guard guard(lock_);
    return !bytes_.empty();
}

size_t TInputQueue::Lost() const {
    std::lock_guard guard(lock_);
    return dropped_ + bytes_.size();
}

}  // namespace calvex
