// The QTX50 driver without a board, for tests that play the scheduler and
// the host: they say whether replies still wait for the host, and start a
// waiting operation only once it waits, so that what it marked is in place.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "qtx50/Qtx50.h"

namespace calvex::test {

using Bytes = std::vector<uint8_t>;

inline void Receive(TQtx50& d, const Bytes& reply) { d.OnLinkPacket(reply.data(), static_cast<int32_t>(reply.size())); }

// A QTX50 whose host may hold replies back: `drained` false while the test
// has replies the board sent that the host has not handled yet.
class HostedQtx50 : public TQtx50 {
public:
    HostedQtx50() : TQtx50(nullptr, nullptr) {}
    bool LinkDrained() override { return drained.load(); }
    std::atomic<bool> drained{true};
};

// The thread `tid` of this process sleeps in the kernel (it waits).
inline bool Sleeping(long tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// Runs `operation` on a thread of its own and returns once that thread
// waits: whatever the operation marks before its wait is marked then. An
// operation that ends without waiting returns too, so that its result
// fails the test instead of hanging it.
template <class Operation>
auto StartWaiting(Operation operation) {
    auto tid = std::make_shared<std::atomic<long>>(0);
    auto result = std::async(std::launch::async, [tid, operation] {
        tid->store(static_cast<long>(syscall(SYS_gettid)));
        return operation();
    });
    const auto done = [&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    while ((tid->load() == 0 || !Sleeping(tid->load())) && !done()) {}
    return result;
}

}  // namespace calvex::test
