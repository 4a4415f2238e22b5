/*
 * Runs the UDP side of discovery. Open binds the socket, reads back the real port and starts Run
 * on its own thread. Run waits in poll on the socket and an eventfd, parses each datagram and
 * enters valid ones under the sender's dotted IPv4 address. An error leaves Run as an exception
 * reported through onError.
 */
#include "controllers/discovery/DiscoveryReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "controllers/discovery/Announcement.h"
#include "controllers/discovery/BoardTable.h"
#include "platform/Text.h"
#include "platform/Thread.h"

namespace {

// Larger than an announcement, so that a longer datagram shows its length.
constexpr size_t kReceiveBuffer = 200;

std::string ErrorText(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

TDiscoveryReceiver::TDiscoveryReceiver(TBoardTable& table, Handlers handlers)
    : table_(table), handlers_(std::move(handlers)) {}

TDiscoveryReceiver::~TDiscoveryReceiver() {
    // Without the eventfd write, the thread would stay in poll forever (its timeout is -1) and
    // join would not return. The socket is closed only after join, so the thread never waits on a
    // closed descriptor.
    if (thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
        thread_.join();
    }
    CloseSocket();
    if (wake_ >= 0) close(wake_);
}

bool TDiscoveryReceiver::Open(uint16_t port, const std::string& bindAddress) {
    // A thread that ended on an error is still joinable, so Open refuses until the object is
    // destroyed. The eventfd is made once and kept across a failed Open.
    if (thread_.joinable() || socket_ >= 0) return false;
    if (wake_ < 0) wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (wake_ < 0 || socket_ < 0) {
        CloseSocket();
        return false;
    }
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof local;
    // A non-empty bindAddress replaces INADDR_ANY, and text that is not a dotted IPv4 address
    // fails the Open. getsockname reads back the port the system chose when port is 0.
    if (setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        (!bindAddress.empty() && inet_pton(AF_INET, bindAddress.c_str(), &local.sin_addr) != 1) ||
        bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        CloseSocket();
        return false;
    }
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void TDiscoveryReceiver::CloseSocket() {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    port_ = 0;
}

void TDiscoveryReceiver::Run() {
    platform::SetThreadName(kThreadName);
    std::array<uint8_t, kReceiveBuffer> buffer;
    try {
        for (;;) {
            std::array<pollfd, 2> waits{{{socket_, POLLIN, 0}, {wake_, POLLIN, 0}}};
            if (poll(waits.data(), waits.size(), -1) < 0) {
                if (errno == EINTR) continue;
                throw std::runtime_error(ErrorText("poll", errno));
            }
            // The wake-up is checked first, so a pending datagram does not delay shutdown.
            if (waits[1].revents != 0) return;  // the owner is going
            sockaddr_in sender{};
            socklen_t senderLength = sizeof sender;
            // MSG_DONTWAIT keeps a readiness that has already gone from blocking the thread away
            // from the wake-up; EAGAIN simply loops back to poll.
            const ssize_t n = recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&sender), &senderLength);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                throw std::runtime_error(ErrorText("recvfrom", errno));
            }
            // A datagram longer than 171 bytes gives n above kAnnouncementSize (up to 200) and is
            // rejected by the parser.
            const auto announcement = ParseAnnouncement(std::span(buffer.data(), static_cast<size_t>(n)));
            if (announcement && sender.sin_family == AF_INET) {
                char dotted[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &sender.sin_addr, dotted, sizeof dotted);
                table_.Announce(platform::ToUtf16(dotted), *announcement);
            }
            if (handlers_.onDatagram) handlers_.onDatagram();
        }
    } catch (const std::exception& e) {
        // The table keeps its boards until they age out.
        if (handlers_.onError) handlers_.onError(e.what());
    }
}
