#include "link/VelPicComm.h"

#include <algorithm>
#include <cstring>

#include "link/PacketCom.h"

namespace calvex {

namespace {
constexpr int kNoReply = -1;
constexpr int kAborted = -4;
}  // namespace

TVelPicComm::TVelPicComm(TPacketCom* link, int timeoutMs) : link_(link), timeout_(timeoutMs) {}

void TVelPicComm::ExpectReply(bool waiting) {
    std::lock_guard<std::mutex> g(lock_);
    waiting_ = waiting;
    replyLength_ = 0;
    reply_.Reset();
}

int TVelPicComm::SendGetPacket(uint8_t* buffer, int length, int tries, int maxReply) {
    abort_.Reset();
    int result = kNoReply;
    for (int i = 0; i < tries; ++i) {
        // A reply that comes late for an earlier request must not answer this one.
        ExpectReply(true);
        SendPacket(buffer, length);
        const int timeout = std::max(0, timeout_.load());
        const int signalled = platform::Event::WaitAny({&reply_, &abort_}, static_cast<uint32_t>(timeout));
        if (signalled == 0) {
            std::lock_guard<std::mutex> g(lock_);
            waiting_ = false;
            const int count = std::min(replyLength_, std::clamp(maxReply, 0, kRxBufferSize));
            std::memcpy(buffer, replyBuffer_, static_cast<size_t>(count));
            return count;
        }
        if (signalled == 1) {
            result = kAborted;
            break;
        }
    }
    ExpectReply(false);
    return result;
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
