/*
 * Plays a networked controller for tests on a loopback TCP port chosen by the system. A background
 * thread accepts one connection at a time, unframes a single request from it, records the payload,
 * and either sends back the test's framed answer or keeps silent until the peer closes. One
 * eventfd, written by the destructor, wakes every poll so the thread can be joined. Frames start
 * with two start bytes, put an escape byte before any start, end or escape byte in the payload,
 * and close with an end byte.
 */
#include "FakeController.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

constexpr uint8_t kStart = 0x0F;
constexpr uint8_t kEnd = 0x04;
constexpr uint8_t kEscape = 0x05;

}  // namespace

FakeController::FakeController(Answer answer) : answer_(std::move(answer)) {
    // The address is left zeroed apart from family and host, so port 0 lets the system pick a free
    // port, which getsockname then reads back.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("fake controller cannot listen");
    port_ = ntohs(address.sin_port);
    // Each poll in the server thread also watches this descriptor, so a single write ends every
    // wait.
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    server_ = std::thread([this] { Serve(); });
}

// The stop signal and the join come before closing the descriptors, so the thread never polls a
// closed one.
FakeController::~FakeController() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stopFd_, &one, sizeof one);
    server_.join();
    close(stopFd_);
    close(listener_);
}

// For example, payload {7, 4} becomes 0F 0F 07 05 04 04: the 4 is escaped, and the final 04 ends
// the frame.
FakeController::Bytes FakeController::Frame(const Bytes& payload) {
    Bytes frame{kStart, kStart};
    for (const uint8_t b : payload) {
        if (b == kStart || b == kEnd || b == kEscape) frame.push_back(kEscape);
        frame.push_back(b);
    }
    frame.push_back(kEnd);
    return frame;
}

// Connections are served one after another, so a silent answer holds back the next accept until
// the program closes that connection.
void FakeController::Serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        // A poll error or the stop signal ends the thread.
        if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is not fatal; the loop waits for the next connection.
        if (connection < 0) continue;
        Answer1(connection);
        close(connection);
    }
}

// Reads one request frame, answers it, and with no answer holds the
// connection until the program closes it or the fake stops.
void FakeController::Answer1(int connection) {
    // `inside` turns on at a start byte, and bytes before it are dropped. Each start byte clears
    // the payload, so the frame's second start byte leaves it empty.
    Bytes payload;
    bool inside = false;
    bool escaped = false;
    for (;;) {
        pollfd fds[2] = {{connection, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
        uint8_t b;
        // If the peer closes or fails before the end byte, nothing is recorded or answered.
        if (recv(connection, &b, 1, 0) != 1) return;
        if (escaped) {
            payload.push_back(b);
            escaped = false;
        } else if (b == kEscape) {
            escaped = true;
        } else if (b == kStart) {
            inside = true;
            payload.clear();
        } else if (b == kEnd && inside) {
            break;
        } else if (inside) {
            payload.push_back(b);
        }
    }
    requests.Add(payload);
    // After the framed answer is sent, returning lets Serve close the connection.
    if (const std::optional<Bytes> reply = answer_(payload)) {
        const Bytes frame = Frame(*reply);
        send(connection, frame.data(), frame.size(), MSG_NOSIGNAL);
        return;
    }
    // With no answer, incoming bytes are read and dropped until the peer closes or the fake stops.
    pollfd fds[2] = {{connection, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    while (poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN)) {
        uint8_t b;
        if (recv(connection, &b, 1, 0) <= 0) return;
    }
}
