/*
 * Connects to a controller's configuration port, sends one framed request and reads the reply
 * frame on a receiver thread. Send first stops any running receiver, then connects, sends, creates
 * the eventfd that Stop writes and starts the thread. That thread owns the socket, closes it and
 * hands the payload to the sink unless it was stopped. Stop and the destructor end the thread
 * through the eventfd, join it and close the eventfd, so at most one receiver runs at a time.
 */
#include "controllers/netconfig/ConfigExchange.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "controllers/netconfig/ConfigFrame.h"
#include "platform/TcpConnect.h"
#include "platform/Thread.h"

namespace {

// Longer addresses are cut to this many characters before the connection is tried.
constexpr size_t kMaxAddressChars = 100;

// poll() that resumes after a signal; its result otherwise.
int PollRetrying(pollfd* fds, nfds_t count, int timeoutMs) {
    int r;
    do {
        // A signal that interrupts the wait restarts it with the full time-out.
        r = poll(fds, count, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r;
}

// A connected socket, or -1 with `error` set.
int Connect(const std::string& address, const ConfigExchangeSettings& settings, ExchangeError& error) {
    const platform::TcpConnection connection =
        platform::TcpConnect(address.substr(0, kMaxAddressChars), settings.port, settings.connectTimeoutMs);
    // Port, host and socket failures map to CannotOpen; a connection that fails, times out or is
    // aborted maps to CannotConnect.
    switch (connection.result) {
    case platform::TcpConnectResult::Connected: return connection.fd;
    case platform::TcpConnectResult::InvalidPort:
    case platform::TcpConnectResult::UnknownHost:
    case platform::TcpConnectResult::NoSocket: error = ExchangeError::CannotOpen; break;
    case platform::TcpConnectResult::Failed:
    case platform::TcpConnectResult::TimedOut:
    case platform::TcpConnectResult::Aborted: error = ExchangeError::CannotConnect; break;
    }
    return -1;
}

// Sends all of `frame`, waiting while the socket's buffer is full.
bool SendAll(int fd, const std::vector<uint8_t>& frame, int timeoutMs) {
    size_t sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the program.
        const ssize_t n = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Only a full buffer waits; each wait may take the whole time-out, so a slow peer can take
        // longer in all.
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
        // The stop is checked before data, so a pending stop wins even when reply bytes are
        // waiting.
        if (r > 0 && (fds[1].revents & POLLIN)) return ReceiveEnd::Stopped;
        // One wait that runs out ends the receive with no reply, even after part of a frame came
        // in.
        if (r <= 0) return ReceiveEnd::NoReply;
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        // recv returning 0 means the peer closed; like an error, it leaves the payload empty.
        if (n <= 0) return ReceiveEnd::NoReply;
        for (ssize_t i = 0; i < n; ++i) {
            if (reader.Feed(chunk[i])) {
                // The payload is copied out because the reader's view of it lives only in this
                // function.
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
    // Reached only by a value outside the enumerators.
    return "";
}

ConfigExchange::ConfigExchange(ConfigExchangeSettings settings, ReplySink sink)
    : settings_(settings), sink_(std::move(sink)) {}

ConfigExchange::~ConfigExchange() { Stop(); }

void ConfigExchange::Stop() {
    // Without a receiver, or on a second call, there is nothing to stop.
    if (stopFd_ < 0) return;
    const uint64_t one = 1;
    // One eventfd write makes the descriptor readable, which the receiver's poll sees at once.
    [[maybe_unused]] const ssize_t written = write(stopFd_, &one, sizeof one);
    receiver_.join();
    // Closed only after the join, because the receiver polls it until it ends.
    close(stopFd_);
    stopFd_ = -1;
}

bool ConfigExchange::Send(const std::string& address, std::span<const uint8_t> payload) {
    // Ends the previous exchange first, so its sink is never called after this request is sent.
    Stop();
    lastError_ = ExchangeError::None;
    const int fd = Connect(address, settings_, lastError_);
    if (fd < 0) return false;
    if (!SendAll(fd, EncodeConfigFrame(payload), settings_.receiveTimeoutMs)) {
        // Until the thread starts, each failure path closes the socket here; from then on the
        // thread owns it.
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
    // The thread captures copies and never reads the object's members; the sink runs on this
    // thread.
    receiver_ = std::thread([fd, stopFd = stopFd_, timeoutMs = settings_.receiveTimeoutMs, sink = sink_] {
        platform::SetThreadName("QTX Config");
        std::vector<uint8_t> payload;
        const ReceiveEnd end = Receive(fd, stopFd, timeoutMs, payload);
        close(fd);
        // A timed-out or closed exchange still calls the sink, with an empty payload.
        if (end != ReceiveEnd::Stopped) sink(std::move(payload));
    });
    return true;
}
