// Timing of the driver command path, run by hand (not by ctest): command
// round trips (queue -> acknowledgement) through the packet scheduler and
// the simulated board over a pseudo-terminal at 76800 baud and loopback
// TCP, and the CPU time an idle driver polling every 40 ms costs its
// scheduler and link reader threads. Prints Markdown.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "GenericBoardModel.h"
#include "GenericDriver.h"
#include "SimBoard.h"
#include "platform/Text.h"

namespace {

using Clock = std::chrono::steady_clock;
using calvex::test::GenericBoardModel;
using calvex::test::TGenericDriver;

const uint8_t kCommand[4] = {'c', 0, 1, 0};

// TCP connects to the simulated board's listening port on loopback; otherwise the board's pty is
// opened at 76800 baud.
std::unique_ptr<TGenericDriver> Open(qtxsim::SimBoard& board, bool tcp) {
    auto driver = std::make_unique<TGenericDriver>();
    if (tcp) {
        driver->OpenTcpLink(u"127.0.0.1", board.ListenTcp());
    } else {
        driver->OpenComLink(platform::ToUtf16(board.OpenPty()), 76800);
    }
    return driver;
}

// Sends 100 commands one after another, each waiting for its acknowledgement; the first failure
// prints a "failed" row and abandons this link.
void RoundTrips(const char* link, bool tcp) {
    qtxsim::SimBoard board(std::make_unique<GenericBoardModel>(), true);
    auto driver = Open(board, tcp);
    constexpr int kCount = 100;
    std::vector<double> ms;
    for (int i = 0; i < kCount; ++i) {
        const auto start = Clock::now();
        if (driver->SendCommand(kCommand, sizeof kCommand, calvex::TResponse::Ack, true) != 0) {
            std::printf("| %s | failed |\n", link);
            return;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // After sorting, index 50 is the median, index 95 the 95th percentile and the last element the
    // maximum.
    std::sort(ms.begin(), ms.end());
    std::printf("| %s | %d | %.1f | %.1f | %.1f |\n", link, kCount, ms[kCount / 2], ms[kCount * 95 / 100],
                ms.back());
}

// utime + stime in clock ticks of the threads whose name starts with `prefix`.
long ThreadTicks(const std::string& prefix) {
    long total = 0;
    DIR* d = opendir("/proc/self/task");
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream stat(std::string("/proc/self/task/") + e->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // rfind is used because the thread name inside the parentheses may itself contain ')'.
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        if (line.compare(open + 1, prefix.size(), prefix) != 0) continue;
        // The text after ") " starts at field 3 (state), so counting from 3 puts utime at field 14
        // and stime at field 15.
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stol(field);
            if (i == 15) stime = std::stol(field);
        }
        total += utime + stime;
    }
    closedir(d);
    return total;
}

void IdleCpu() {
    qtxsim::SimBoard board(std::make_unique<GenericBoardModel>(), true);
    auto driver = Open(board, false);
    constexpr int kSeconds = 10;
    const long before = ThreadTicks("Generic Packet") + ThreadTicks("TCom Rx");
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    const long after = ThreadTicks("Generic Packet") + ThreadTicks("TCom Rx");
    // Ticks become milliseconds through the clock ticks per second reported by sysconf.
    const double cpuMs = (after - before) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    // Percent of one core is cpuMs / (kSeconds * 1000) * 100, e.g. 50 ms over 10 s gives 0.50 %.
    std::printf("\nIdle driver, 40 ms polling over pty, %d s: scheduler + link reader CPU %.0f ms "
                "(%.2f %% of one core), %zu packets sent.\n",
                kSeconds, cpuMs, cpuMs / (kSeconds * 10.0), board.ReceivedCount());
}

}  // namespace

int main() {
    std::printf("| link | commands | median ms | p95 ms | max ms |\n|---|---|---|---|---|\n");
    RoundTrips("pty 76800", false);
    RoundTrips("TCP 127.0.0.1", true);
    IdleCpu();
    return 0;
}
