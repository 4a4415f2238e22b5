// A mail server on 127.0.0.1 for one client, written for the tests: it
// greets (or stays silent), offers AUTH but never STARTTLS, and records the
// lines the client sends.
#pragma once

#include <string>
#include <thread>

#include "Recorder.h"

class LoopbackSmtpServer {
public:
    enum class Mode { Silent, WithoutStartTls };

    explicit LoopbackSmtpServer(Mode mode);
    ~LoopbackSmtpServer();
    LoopbackSmtpServer(const LoopbackSmtpServer&) = delete;
    LoopbackSmtpServer& operator=(const LoopbackSmtpServer&) = delete;

    int Port() const { return port_; }
    // The client's lines without their CR LF; "<closed>" when it hung up.
    testsupport::Recorder<std::string> lines;

private:
    void Serve();
    void Answer(int client, const std::string& line);

    Mode mode_;
    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
};
