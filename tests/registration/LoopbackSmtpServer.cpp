/*
 * Runs a mail server for a single client on the loopback interface, for tests. The constructor
 * binds to port 0, reads back the port the system chose, and starts a thread that accepts one
 * connection. That thread records each CR LF terminated line in lines. In WithoutStartTls mode it
 * greets the client and answers each line; in Silent mode it only records. The destructor writes
 * to a pipe so that any wait on the thread returns and the thread can be joined.
 */
#include "LoopbackSmtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void SendText(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// Waits for `fd` or the stop pipe; true when `fd` is readable.
bool WaitReadable(int fd, int stop) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    // Any event on the stop pipe makes the wait report false, even when fd is also readable; a
    // poll error also gives false.
    return ::poll(fds, 2, -1) > 0 && fds[1].revents == 0;
}

}  // namespace

LoopbackSmtpServer::LoopbackSmtpServer(Mode mode) : mode_(mode) {
    ::pipe(stopPipe_);
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    // The address was bound with port 0, so getsockname is the only source of the port actually
    // assigned.
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

LoopbackSmtpServer::~LoopbackSmtpServer() {
    ::write(stopPipe_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

void LoopbackSmtpServer::Serve() {
    if (!WaitReadable(listener_, stopPipe_[0])) return;
    // Only one accept is ever made. After that client leaves, Serve returns and no later
    // connection is answered.
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    if (mode_ == Mode::WithoutStartTls) SendText(client, "220 loopback ESMTP\r\n");
    std::string pending;
    char buffer[512];
    while (WaitReadable(client, stopPipe_[0])) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            lines.Add("<closed>");
            break;
        }
        pending.append(buffer, size_t(n));
        // A partial line is kept across recv calls. For example, receiving "EHLO a\r\nQU" records
        // "EHLO a" and keeps "QU" until the rest arrives.
        for (size_t end; (end = pending.find("\r\n")) != std::string::npos; pending.erase(0, end + 2)) {
            const std::string line = pending.substr(0, end);
            lines.Add(line);
            if (mode_ == Mode::WithoutStartTls) Answer(client, line);
        }
    }
    ::close(client);
}

void LoopbackSmtpServer::Answer(int client, const std::string& line) {
    // EHLO advertises AUTH but not STARTTLS. Every other line, STARTTLS included, gets 502, except
    // QUIT.
    if (line.starts_with("EHLO")) {
        SendText(client, "250-loopback\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n");
    } else if (line.starts_with("QUIT")) {
        SendText(client, "221 bye\r\n");
    } else {
        SendText(client, "502 not here\r\n");
    }
}
