/*
 * Echoes each UART transmission after a fixed delay. OnData stamps the data with its due time and
 * queues it, and a thread started in the constructor sleeps until the front is due, then sends it.
 */
#include "LateUartEcho.h"

namespace qtxsim {

LateUartEcho::LateUartEcho(int delayMs, Send send)
    : delay_(delayMs), send_(std::move(send)), thread_([this] { Run(); }) {}

LateUartEcho::~LateUartEcho() {
    {
        std::lock_guard<std::mutex> g(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    // Echoes still pending are dropped.
    thread_.join();
}

void LateUartEcho::OnData(const Bytes& data) {
    {
        std::lock_guard<std::mutex> g(lock_);
        due_.emplace_back(Clock::now() + delay_, data);
    }
    changed_.notify_all();
}

// Transmissions are due in the order they came: the front is always next.
void LateUartEcho::Run() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        if (ending_) return;
        if (due_.empty()) {
            changed_.wait(g);
            continue;
        }
        // Woken early by new data or the destructor, the loop re-checks ending_ and the front.
        if (changed_.wait_until(g, due_.front().first) == std::cv_status::no_timeout) continue;
        const Bytes data = std::move(due_.front().second);
        due_.pop_front();
        // Sending unlocked lets OnData queue meanwhile.
        g.unlock();
        send_(data);
        g.lock();
    }
}

}  // namespace qtxsim
