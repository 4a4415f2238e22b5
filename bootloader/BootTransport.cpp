/*
 * Adapts a link transport into the frame reader's byte source. Frames go out in one write, and
 * replies come in chunks of up to 256 bytes that are handed out one at a time. Each refill waits
 * no later than the deadline that BeginReply set.
 */
#include "BootTransport.h"

namespace bootloader {

TBootTransport::TBootTransport(std::unique_ptr<calvex::TLinkTransport> link, TransportKind kind, int timeoutMs,
                               const calvex::WakeSignal& closed)
    : link_(std::move(link)),
      kind_(kind),
      timeout_(timeoutMs > 0 ? timeoutMs : 0),
      deadline_(Clock::now()),
      closed_(closed) {}

bool TBootTransport::Write(const std::vector<uint8_t>& bytes) {
    return link_->Write(bytes.data(), bytes.size(), closed_, nullptr);
}

void TBootTransport::BeginReply() { deadline_ = Clock::now() + timeout_; }

ByteRead TBootTransport::ReadByte(uint8_t& b) {
    while (next_ == end_) {
        // Rounding up turns 0.3 ms left into 1 ms, so the last read is still tried.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
        if (left <= 0) return kind_ == TransportKind::Tcp ? ByteRead::Failed : ByteRead::TimedOut;
        size_t count = 0;
        if (link_->ReadWithin(received_, sizeof received_, count, closed_, static_cast<int>(left)) !=
            calvex::ReadResult::Data)
            return ByteRead::Failed;
        next_ = 0;
        end_ = count;
    }
    b = received_[next_++];
    return ByteRead::Byte;
}

}  // namespace bootloader
