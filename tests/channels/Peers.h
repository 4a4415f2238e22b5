// The other ends of the script channels: a loopback TCP server that echoes
// and records its connections, and a pseudo-terminal standing in for a
// serial device.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Recorder.h"

namespace calvex::test {

// Listens on 127.0.0.1 (a free port) and sends every byte back. One thread
// serves all connections and looks at the open ones before it accepts a new
// one, so the events "open N" and "closed N" come in the order the peers
// acted.
class EchoServer {
public:
    EchoServer();
    ~EchoServer();

    int Port() const { return port_; }
    std::vector<std::string> Events() { return events_.Items(); }
    // Waits up to `ms` for `count` events.
    bool WaitEvents(size_t count, int ms) { return events_.WaitFor(count, ms); }
    // Closes every connection from this side.
    void CloseClients();
    // Stops echoing: bytes are taken and dropped.
    void Mute() { muted_ = true; }
    // Sends `bytes` to every open connection, as the peer's own words.
    void SendToClients(const std::string& bytes);
    // The first open connection's descriptor (-1: none), for another
    // process that speaks as the peer.
    int FirstClientFd();

private:
    struct Client {
        int fd;
        int number;
    };
    void Serve();
    // False when the client's connection has ended (it is then closed).
    bool Echo(const Client& client);
    void Record(std::string event);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> muted_{false};
    int stop_[2] = {-1, -1};
    std::thread server_;
    std::mutex lock_;  // guards clients_
    std::vector<Client> clients_;
    testsupport::Recorder<std::string> events_;
};

// A pseudo-terminal: the channel opens the device path, the test uses the
// master side.
class Pty {
public:
    Pty();
    ~Pty();

    const std::string& DevicePath() const { return path_; }
    // For another process that speaks as the peer.
    int MasterFd() const { return master_; }
    void Write(const std::string& bytes);
    // Reads what arrived within `ms` until `count` bytes are there.
    std::string Read(size_t count, int ms);
    // Closes the master: the device side then fails.
    void Hangup();

private:
    int master_ = -1;
    std::string path_;
};

}  // namespace calvex::test
