// TTcp: a script channel over a TCP connection, with its receiver thread
// "TCP Receiver".
#pragma once

#include <string>

#include "channels/PortCommunication.h"

namespace calvex {

class TTcp final : public TPortCommunication {
public:
    // How long a connection attempt may take.
    static constexpr int kConnectTimeoutMs = 5000;

    explicit TTcp(int32_t ringSize = kRingSize);
    ~TTcp() override;

    // Connects (IPv4) within kConnectTimeoutMs, or until aborted: 0,
    // kTcpNoSocket (host or socket), kTcpConnectFailed or kAborted.
    int32_t Open(const std::string& host, int32_t port, int32_t eolMode);
    // Drops unread input, then sends the data and the end-of-line bytes: 0 or
    // kTcpSendFailed. A closed peer is a failure, never a signal.
    int32_t Send(const uint8_t* data, int32_t length) override;

private:
    void Receive();

    std::string host_;
    int32_t port_ = 0;
    int socket_ = -1;
};

}  // namespace calvex
