// The session's byte pipe: one of the board link's transports, written a
// whole frame at a time and read byte by byte against a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "BootFrame.h"
#include "link/Transport.h"
#include "link/WakeSignal.h"

namespace bootloader {

// Transport_m of a session.
enum class TransportKind { None = 0, Serial = 1, Tcp = 2, Ftdi = 3 };

class TBootTransport final : public ByteSource {
public:
    // `timeoutMs`: how long one reply may take, from BeginReply to its end.
    // `closed` ends every write and read at once; it outlives the transport.
    TBootTransport(std::unique_ptr<calvex::TLinkTransport> link, TransportKind kind, int timeoutMs,
                   const calvex::WakeSignal& closed);

    TransportKind Kind() const { return kind_; }
    // True when every byte went out.
    bool Write(const std::vector<uint8_t>& bytes);
    // Starts the time-out of one reply.
    void BeginReply();
    // Over TCP a time-out is a failure of the exchange, elsewhere a
    // time-out that the exchange may try again.
    ByteRead ReadByte(uint8_t& b) override;

private:
    using Clock = std::chrono::steady_clock;

    std::unique_ptr<calvex::TLinkTransport> link_;
    TransportKind kind_;
    std::chrono::milliseconds timeout_;
    Clock::time_point deadline_;
    const calvex::WakeSignal& closed_;
    uint8_t received_[256];
    size_t next_ = 0;
    size_t end_ = 0;
};

}  // namespace bootloader
