/*
 * Provides two test peers. EchoServer listens on a loopback TCP port that the kernel picks, and
 * its own thread accepts clients, echoes what each sends unless muted, and records open and closed
 * events numbered from 1. Pty opens a pseudo-terminal in raw mode, keeping the master side while
 * code under test opens the path of the other side. The client list is shared between the server
 * thread and callers on other threads and guarded by lock_. A byte written to the stop pipe is
 * what wakes the server's endless poll so the destructor can join the thread.
 */
#include "Peers.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace calvex::test {

EchoServer::EchoServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 so the kernel chooses one, and getsockname then reads the chosen port back
    // into address.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0)
        throw std::runtime_error("no loopback listener");
    port_ = ntohs(address.sin_port);
    // The thread starts last, once the listener, the stop pipe and port_ are all set.
    server_ = std::thread([this] { Serve(); });
}

EchoServer::~EchoServer() {
    // One byte on the stop pipe makes Serve's poll return and the thread exit. Client descriptors
    // are closed only after the join, once the thread can no longer use them.
    const char stop = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_[1], &stop, 1);
    server_.join();
    for (const Client& client : clients_) ::close(client.fd);
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
}

void EchoServer::Serve() {
    // next numbers clients in accept order, so the first client records "open 1".
    for (int next = 1;;) {
        std::vector<pollfd> watched;
        {
            // The descriptors are copied under the lock and polled without it, so SendToClients
            // and the other callers are not blocked for the length of an endless poll.
            std::lock_guard guard(lock_);
            for (const Client& client : clients_) watched.push_back({client.fd, POLLIN, 0});
        }
        const size_t open = watched.size();
        watched.push_back({listener_, POLLIN, 0});
        watched.push_back({stop_[0], POLLIN, 0});
        // A failed poll, such as one interrupted by a signal, starts a new round with a fresh
        // list.
        if (::poll(watched.data(), watched.size(), -1) < 0) continue;
        // The stop pipe is the last entry and is checked first, so stopping takes priority over
        // pending data.
        if (watched.back().revents) return;
        for (size_t i = 0; i < open; ++i) {
            if (!watched[i].revents) continue;
            std::unique_lock guard(lock_);
            auto it =
                std::find_if(clients_.begin(), clients_.end(), [&](const Client& c) { return c.fd == watched[i].fd; });
            // The client is copied and the lock released before Echo, so a blocking recv or send
            // does not hold up callers. Only this thread removes clients, so the descriptor from
            // the snapshot is still listed.
            const Client client = *it;
            guard.unlock();
            if (Echo(client)) continue;
            guard.lock();
            // The erase and the close happen under one lock, so CloseClients and SendToClients
            // never see a closed descriptor still in the list.
            clients_.erase(
                std::find_if(clients_.begin(), clients_.end(), [&](const Client& c) { return c.fd == client.fd; }));
            ::close(client.fd);
            guard.unlock();
            Record("closed " + std::to_string(client.number));
        }
        // The listener is handled after the clients, so a new client joins the poll only from the
        // next round.
        if (watched[open].revents) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            const int number = next++;
            {
                std::lock_guard guard(lock_);
                clients_.push_back({fd, number});
            }
            Record("open " + std::to_string(number));
        }
    }
}

bool EchoServer::Echo(const Client& client) {
    char buffer[256];
    const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
    // A return of 0 means the peer closed, or that CloseClients shut the socket down. Either that
    // or an error makes Serve drop the client and record it as closed.
    if (n <= 0) return false;
    // MSG_NOSIGNAL turns a send to a vanished peer into an error return instead of SIGPIPE.
    if (!muted_) ::send(client.fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
    return true;
}

void EchoServer::CloseClients() {
    std::lock_guard guard(lock_);
    // Shutdown rather than close keeps each descriptor listed until Serve reads 0 from it, closes
    // it and records "closed N".
    for (const Client& client : clients_) ::shutdown(client.fd, SHUT_RDWR);
}

void EchoServer::SendToClients(const std::string& bytes) {
    std::lock_guard guard(lock_);
    for (const Client& client : clients_) ::send(client.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

int EchoServer::FirstClientFd() {
    std::lock_guard guard(lock_);
    // Gives -1 while no client has connected yet.
    return clients_.empty() ? -1 : clients_.front().fd;
}

void EchoServer::Record(std::string event) { events_.Add(std::move(event)); }

Pty::Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    // ptsname gives the path of the other side, which tests put in the settings for code under
    // test to open.
    path_ = ::ptsname(master_);
    termios t{};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
}

// Hangup sets master_ to -1, so the destructor closes nothing again after a test has already hung
// up.
Pty::~Pty() { Hangup(); }

void Pty::Write(const std::string& bytes) {
    // A short or failed write throws instead of returning a count.
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("pty write");
}

// Collects bytes until at least count have arrived or ms milliseconds have passed, and returns
// what it has on time-out, hang-up or error. One read can take up to 256 bytes, so the result may
// be longer than count.
std::string Pty::Read(size_t count, int ms) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < count) {
        // The remaining time is worked out again on each pass, so all the waits together stay
        // within ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{master_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

void Pty::Hangup() {
    // Closing the master ends the terminal pair, which CloseJoinsTheReceiverOfAVanishedDevice uses
    // to make the device vanish under an open port.
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

}  // namespace calvex::test
