// A networked controller's configuration port on 127.0.0.1, for tests. It
// has its own reading and writing of the frame, written from the wire
// format, so it cannot share the program's mistakes. Each connection
// carries one request; the answer for it comes from the test's function
// as payload bytes, or nothing (silence until the connection is closed).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "Recorder.h"

class FakeController {
public:
    using Bytes = std::vector<uint8_t>;
    using Answer = std::function<std::optional<Bytes>(const Bytes& request)>;

    explicit FakeController(Answer answer);
    ~FakeController();

    int Port() const { return port_; }
    // Request payloads in the order they came.
    testsupport::Recorder<Bytes> requests;

    // Frames a payload the way the controller sends it.
    static Bytes Frame(const Bytes& payload);

private:
    void Serve();
    void Answer1(int connection);

    Answer answer_;
    int listener_ = -1;
    int stopFd_ = -1;
    int port_ = 0;
    std::thread server_;
};
