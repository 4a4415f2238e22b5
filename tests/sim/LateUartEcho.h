// A device on a simulated board's UART that sends back each transmission
// it is sent, `delayMs` later, from its own thread: the board goes on
// answering its polls meanwhile, as a real unit's reply is late only on
// the UART.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "SimFrame.h"

namespace qtxsim {

class LateUartEcho {
public:
    using Send = std::function<void(const Bytes&)>;  // the data toward the host

    LateUartEcho(int delayMs, Send send);
    ~LateUartEcho();
    LateUartEcho(const LateUartEcho&) = delete;
    LateUartEcho& operator=(const LateUartEcho&) = delete;

    // The board's UART device hook.
    void OnData(const Bytes& data);

private:
    using Clock = std::chrono::steady_clock;
    void Run();

    const std::chrono::milliseconds delay_;
    const Send send_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::pair<Clock::time_point, Bytes>> due_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace qtxsim
