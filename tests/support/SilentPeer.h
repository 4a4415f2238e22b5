// A board that reads nothing: the descriptor handed to the link has its
// output already full, so the link's first write blocks until the link is
// closed. The far end stays open and unread; Drain() reads it, releasing a
// writer that the close failed to end.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/FdTransport.h"
#include "link/TransportFactory.h"
#include "platform/TcpConnect.h"

namespace testsupport {

enum class SilentKind { Serial, Tcp, Usb };

inline const char* KindName(SilentKind kind) {
    switch (kind) {
    case SilentKind::Serial: return "serial";
    case SilentKind::Tcp: return "tcp";
    case SilentKind::Usb: return "usb";
    }
    return "?";
}

class SilentPeer {
public:
    explicit SilentPeer(SilentKind kind) : kind_(kind) { Open(); }
    ~SilentPeer() {
        if (linkFd_ >= 0) close(linkFd_);
        for (const int fd : farFds_) close(fd);
        if (listenFd_ >= 0) close(listenFd_);
    }
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    // The link's transport over a full descriptor (a new one for each
    // reopen or reconnect); it reports each write it starts.
    std::unique_ptr<calvex::TLinkTransport> Take() {
        if (linkFd_ < 0) Open();
        auto transport = std::make_unique<Recording>(std::exchange(linkFd_, -1), kind_ != SilentKind::Serial, *this);
        return transport;
    }

    // Installs Take() as every opener of the link factory.
    void Serve(calvex::TransportFactory& factory) {
        factory.openSerial = [this](const std::string&, int, calvex::OpenError&) { return Take(); };
        factory.openUsb = [this](const std::string&, int) { return Take(); };
        factory.openTcp = [this](const std::string&, int, int, calvex::OpenError&) { return Take(); };
    }

    // Waits (bounded) until a write was started on the full descriptor.
    bool WaitWriteStarted(int ms) {
        std::unique_lock<std::mutex> lock(lock_);
        return started_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return writes_ > 0; });
    }

    // How many writes were started on the link's descriptors.
    size_t Writes() {
        std::lock_guard<std::mutex> g(lock_);
        return static_cast<size_t>(writes_);
    }

    // Reads everything waiting at the far ends.
    void Drain() {
        char buffer[4096];
        for (const int fd : farFds_) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            while (read(fd, buffer, sizeof buffer) > 0) {}
        }
    }

private:
    class Recording final : public calvex::TLinkTransport {
    public:
        Recording(int fd, bool isSocket, SilentPeer& peer) : inner_(fd, isSocket), peer_(peer) {}
        bool Write(const uint8_t* data, size_t size, const calvex::WakeSignal& wake,
                   const calvex::WakeSignal* cancel) override {
            peer_.WriteStarted();
            return inner_.Write(data, size, wake, cancel);
        }
        calvex::ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count,
                                const calvex::WakeSignal& wake) override {
            return inner_.Read(buffer, capacity, count, wake);
        }
        calvex::ReadResult ReadWithin(uint8_t* buffer, size_t capacity, size_t& count, const calvex::WakeSignal& wake,
                                      int timeoutMs) override {
            return inner_.ReadWithin(buffer, capacity, count, wake, timeoutMs);
        }

    private:
        calvex::TFdTransport inner_;
        SilentPeer& peer_;
    };

    void WriteStarted() {
        std::lock_guard<std::mutex> g(lock_);
        ++writes_;
        started_.notify_all();
    }

    void Open() {
        switch (kind_) {
        case SilentKind::Serial: OpenPty(); break;
        case SilentKind::Tcp: OpenTcp(); break;
        case SilentKind::Usb: OpenSocketPair(); break;
        }
        farFds_.push_back(farFd_);
        FillOutput();
    }

    void OpenPty() {
        if (openpty(&farFd_, &linkFd_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
        termios raw{};
        tcgetattr(linkFd_, &raw);
        cfmakeraw(&raw);
        tcsetattr(linkFd_, TCSANOW, &raw);
    }

    void OpenTcp() {
        if (listenFd_ >= 0) close(listenFd_);
        listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Fixed small buffers: the kernel does not grow them while filling.
        const int small = kSocketBuffer;
        setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listenFd_, 1) != 0 ||
            getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("listen");
        const platform::TcpConnection connection = platform::TcpConnect("127.0.0.1", ntohs(address.sin_port), 2000);
        if (connection.result != platform::TcpConnectResult::Connected) throw std::runtime_error("connect");
        linkFd_ = connection.fd;
        setsockopt(linkFd_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        farFd_ = accept(listenFd_, nullptr, nullptr);
    }

    void OpenSocketPair() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("socketpair");
        linkFd_ = fds[0];
        farFd_ = fds[1];
    }

    // The link's descriptor is non-blocking, as the real openers leave it.
    void FillOutput() {
        fcntl(linkFd_, F_SETFL, fcntl(linkFd_, F_GETFL) | O_NONBLOCK);
        // The kernel moves written bytes on behind the descriptor (a pty's
        // buffer, a socket's send queue into the peer's): full is when not
        // one byte more fits and no room comes back for a while.
        const char chunk[4096] = {};
        pollfd writable{linkFd_, POLLOUT, 0};
        do {
            for (size_t size = sizeof chunk; size > 0; size /= 2)
                while (write(linkFd_, chunk, size) > 0) {}
        } while (poll(&writable, 1, kSettleMs) > 0);
    }

    static constexpr int kSettleMs = 100;
    static constexpr int kSocketBuffer = 4096;

    SilentKind kind_;
    int linkFd_ = -1;
    int farFd_ = -1;
    std::vector<int> farFds_;
    int listenFd_ = -1;
    std::mutex lock_;
    std::condition_variable started_;
    int writes_ = 0;
};

}  // namespace testsupport
