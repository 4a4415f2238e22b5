// The receiver thread "QTX Discovery": takes the controllers' announcement
// datagrams on a UDP port and enters them in the board table. It waits in
// poll() on the socket and a wake-up, so destruction ends it at once. A
// receive error ends the thread (the socket stays open until destruction,
// so it is closed once); the error goes to the owner's handler, which must
// hand it to its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

class TBoardTable;

class TDiscoveryReceiver {
public:
    static constexpr uint16_t kDefaultPort = 64000;
    static constexpr const char* kThreadName = "QTX Discovery";

    struct Handlers {
        // Called on the receiver thread; the thread has ended or is ending.
        std::function<void(const std::string& text)> onError;
        // Called on the receiver thread after each datagram, taken or dropped.
        std::function<void()> onDatagram;
    };

    TDiscoveryReceiver(TBoardTable& table, Handlers handlers);
    ~TDiscoveryReceiver();
    TDiscoveryReceiver(const TDiscoveryReceiver&) = delete;
    TDiscoveryReceiver& operator=(const TDiscoveryReceiver&) = delete;

    // Binds to `port` (0: any free port) on the IPv4 address `bindAddress`
    // (empty: every local address) and starts the thread; false when the
    // socket cannot be set up, and then no thread runs.
    bool Open(uint16_t port, const std::string& bindAddress = {});
    // The bound port; 0 when not open.
    uint16_t Port() const { return port_; }
    bool Running() const { return thread_.joinable(); }

private:
    void Run();
    void CloseSocket();

    TBoardTable& table_;
    Handlers handlers_;
    int socket_ = -1;
    int wake_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};
