// Whether another thread of this process waits: rigs that hand a waiting
// thread one event at a time go on once it sleeps again.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string_view>
#include <thread>

namespace calvex::test {

// The thread `tid` of this process sleeps in the kernel (it waits).
// Read by one system call: rigs ask this after every reply they hand over.
inline bool Sleeping(long tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char stat[512];
    const ssize_t length = ::read(fd, stat, sizeof stat);
    ::close(fd);
    const std::string_view line(stat, length > 0 ? static_cast<size_t>(length) : 0);
    const size_t close = line.rfind(')');
    return close != std::string_view::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// Until the thread `tid` (0: not started yet) sleeps in the kernel or
// `done` says it ended. The thread gets the CPU meanwhile: on a loaded host
// a spin would hold it from the very thread it waits for.
inline void AwaitAsleep(const std::atomic<long>& tid, const std::function<bool()>& done) {
    while ((tid.load() == 0 || !Sleeping(tid.load())) && !done()) std::this_thread::yield();
}

}  // namespace calvex::test
