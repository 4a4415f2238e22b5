// One request at a time on a controller's configuration port: connect with
// a time-out, send the framed request, and read the reply frame on a
// receiver thread that owns its socket, reader and buffer and hands the
// payload over by value.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

inline constexpr int kConfigPort = 64001;

struct ConfigExchangeSettings {
    int port = kConfigPort;
    int connectTimeoutMs = 2000;
    // The longest wait for each part of the reply.
    int receiveTimeoutMs = 2000;
};

enum class ExchangeError { None, CannotOpen, CannotConnect, SendFailed };

// "Cannot open TCP port" and the like; "" for None.
const char* ExchangeErrorText(ExchangeError error);

class ConfigExchange {
public:
    // Runs on the receiver thread, once per request that was sent: the reply
    // frame's payload, or empty when none came in time or the controller
    // closed the connection. A stopped receiver calls nothing.
    using ReplySink = std::function<void(std::vector<uint8_t> payload)>;

    ConfigExchange(ConfigExchangeSettings settings, ReplySink sink);
    ~ConfigExchange();
    ConfigExchange(const ConfigExchange&) = delete;
    ConfigExchange& operator=(const ConfigExchange&) = delete;

    // Stops the running receiver first. False: nothing was sent and no
    // reply follows; LastError tells why.
    bool Send(const std::string& address, std::span<const uint8_t> payload);
    // Ends the running receiver at once and waits for it.
    void Stop();
    ExchangeError LastError() const { return lastError_; }

private:
    ConfigExchangeSettings settings_;
    ReplySink sink_;
    ExchangeError lastError_ = ExchangeError::None;
    std::thread receiver_;
    // Written to stop the receiver; -1 while none runs.
    int stopFd_ = -1;
};
