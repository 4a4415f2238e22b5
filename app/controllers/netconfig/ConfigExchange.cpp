#include "controllers/netconfig/ConfigExchange.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "controllers/netconfig/ConfigFrame.h"
#include "platform/Thread.h"

namespace {

constexpr size_t kMaxAddressChars = 100;

// poll() that resumes after a signal; its result otherwise.
int PollRetrying(pollfd* fds, nfds_t count, int timeoutMs) {
    int r;
    do {
        r = poll(fds, count, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r;
}

// A connected socket, or -1 with `error` set.
int Connect(const std::string& address, const ConfigExchangeSettings& settings, ExchangeError& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string host = address.substr(0, kMaxAddressChars);
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        error = ExchangeError::CannotOpen;
        return -1;
    }
    sockaddr_in target = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    freeaddrinfo(found);
    target.sin_port = htons(static_cast<uint16_t>(settings.port & 0xFFFF));
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        error = ExchangeError::CannotOpen;
        return -1;
    }
    int failure = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        failure = errno;
        if (failure == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int r = PollRetrying(&p, 1, settings.connectTimeoutMs);
            socklen_t size = sizeof failure;
            if (r <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = ETIMEDOUT;
        }
    }
    if (failure != 0) {
        close(fd);
        error = ExchangeError::CannotConnect;
        return -1;
    }
    return fd;
}

// Sends all of `frame`, waiting while the socket's buffer is full.
bool SendAll(int fd, const std::vector<uint8_t>& frame, int timeoutMs) {
    size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        pollfd p{fd, POLLOUT, 0};
        if (PollRetrying(&p, 1, timeoutMs) <= 0) return false;
    }
    return true;
}

enum class ReceiveEnd { Frame, NoReply, Stopped };

// Reads until a frame is complete, the wait for more runs out, the peer
// closes, or the stop descriptor is written.
ReceiveEnd Receive(int fd, int stopFd, int timeoutMs, std::vector<uint8_t>& payload) {
    ConfigFrameReader reader;
    uint8_t chunk[512];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int r = PollRetrying(fds, 2, timeoutMs);
        if (r > 0 && (fds[1].revents & POLLIN)) return ReceiveEnd::Stopped;
        if (r <= 0) return ReceiveEnd::NoReply;
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return ReceiveEnd::NoReply;
        for (ssize_t i = 0; i < n; ++i) {
            if (reader.Feed(chunk[i])) {
                payload.assign(reader.Payload().begin(), reader.Payload().end());
                return ReceiveEnd::Frame;
            }
        }
    }
}

}  // namespace

const char* ExchangeErrorText(ExchangeError error) {
    switch (error) {
    case ExchangeError::None: return "";
    case ExchangeError::CannotOpen: return "Cannot open TCP port";
    case ExchangeError::CannotConnect: return "Cannot connect to TCP port";
    case ExchangeError::SendFailed: return "Error sending the packet";
    }
    return "";
}

ConfigExchange::ConfigExchange(ConfigExchangeSettings settings, ReplySink sink)
    : settings_(settings), sink_(std::move(sink)) {}

ConfigExchange::~ConfigExchange() { Stop(); }

void ConfigExchange::Stop() {
    if (stopFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stopFd_, &one, sizeof one);
    receiver_.join();
    close(stopFd_);
    stopFd_ = -1;
}

bool ConfigExchange::Send(const std::string& address, std::span<const uint8_t> payload) {
    Stop();
    lastError_ = ExchangeError::None;
    const int fd = Connect(address, settings_, lastError_);
    if (fd < 0) return false;
    if (!SendAll(fd, EncodeConfigFrame(payload), settings_.receiveTimeoutMs)) {
        close(fd);
        lastError_ = ExchangeError::SendFailed;
        return false;
    }
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        close(fd);
        lastError_ = ExchangeError::CannotOpen;
        return false;
    }
    receiver_ = std::thread([fd, stopFd = stopFd_, timeoutMs = settings_.receiveTimeoutMs, sink = sink_] {
        platform::SetThreadName("QTX Config");
        std::vector<uint8_t> payload;
        const ReceiveEnd end = Receive(fd, stopFd, timeoutMs, payload);
        close(fd);
        if (end != ReceiveEnd::Stopped) sink(std::move(payload));
    });
    return true;
}
