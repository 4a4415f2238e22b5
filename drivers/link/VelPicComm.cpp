/*
 * Runs the programmer's request and reply. SendGetPacket repeats TryOnce, which arms the reply
 * slot, writes the packet and waits on the reply and abort events. The reader thread fills that
 * slot through ReceivedPacket, under the same lock. Abort sets an event that the wait it ends uses
 * up. It also sets a wake signal that stays set until ClearAbort, refuses later tries and cuts a
 * blocked write short.
 */
#include "link/VelPicComm.h"

#include <algorithm>
#include <cstring>

#include "link/PacketCom.h"
#include "platform/StallAwareDeadline.h"

namespace calvex {

namespace {
constexpr int kNoReply = -1;
constexpr int kAborted = -4;
}  // namespace

TVelPicComm::TVelPicComm(TPacketCom* link, int timeoutMs, std::function<void()> onTimedOut, THandOver handOver)
    : link_(link), timeout_(timeoutMs), onTimedOut_(std::move(onTimedOut)), handOver_(std::move(handOver)) {}

void TVelPicComm::Abort() {
    abortWake_.Set();
    abort_.Set();
}

void TVelPicComm::ClearAbort() {
    abort_.Reset();
    abortWake_.Reset();
}

void TVelPicComm::ExpectReply(bool waiting) {
    std::lock_guard<std::mutex> g(lock_);
    waiting_ = waiting;
    replyLength_ = 0;
    reply_.Reset();
}

int TVelPicComm::SendGetPacket(uint8_t* buffer, int length, int tries, int maxReply) {
    int result = kNoReply;
    // The loop stops at the first reply or abort; tries <= 0 leaves kNoReply.
    for (int i = 0; i < tries && result == kNoReply; ++i) result = TryOnce(buffer, length, maxReply);
    // On failure the slot is disarmed, so a late reply is dropped instead of waiting for the next
    // call.
    if (result < 0) ExpectReply(false);
    return result;
}

int TVelPicComm::TryOnce(uint8_t* buffer, int length, int maxReply) {
    // The event is spent by the wait it ends; the wake signal keeps the abort.
    if (abortWake_.IsSet()) return kAborted;
    // A reply that comes late for an earlier request must not answer this one.
    ExpectReply(true);
    if (length >= 0) link_->WritePacket(buffer, static_cast<size_t>(length), &abortWake_);
    platform::StallAwareDeadline deadline(static_cast<uint32_t>(std::max(0, timeout_.load())));
    // Index 0 is the reply event and 1 the abort event, matching the switch below.
    int woken = platform::WaitAnyUntil({&reply_, &abort_}, deadline);
    if (woken == platform::kWaitTimeout && handOver_) {
        handOver_([this] { return reply_.IsSet(); });
        // A zero wait only checks whether a reply or an abort has arrived by now.
        woken = platform::Event::WaitAny({&reply_, &abort_}, 0);
    }
    switch (woken) {
    case 0: return TakeReply(buffer, maxReply);
    case 1: return kAborted;
    default:
        if (onTimedOut_) onTimedOut_();
        return kNoReply;
    }
}

int TVelPicComm::TakeReply(uint8_t* buffer, int maxReply) {
    std::lock_guard<std::mutex> g(lock_);
    waiting_ = false;
    // For example, a 120-byte reply was cut to 100 on receipt; a maxReply of 20 copies 20 bytes,
    // and a negative maxReply copies none.
    const int count = std::min(replyLength_, std::clamp(maxReply, 0, kRxBufferSize));
    std::memcpy(buffer, replyBuffer_, static_cast<size_t>(count));
    return count;
}

void TVelPicComm::ReceivedPacket(const uint8_t* data, int length) {
    std::lock_guard<std::mutex> g(lock_);
    if (!waiting_) return;
    replyLength_ = std::clamp(length, 0, kRxBufferSize);
    std::memcpy(replyBuffer_, data, static_cast<size_t>(replyLength_));
    reply_.Set();
}

void TVelPicComm::SendPacket(const uint8_t* data, int length) {
    if (length >= 0) link_->WritePacket(data, static_cast<size_t>(length));
}

}  // namespace calvex
