// Timing of the QTX80E driver against the simulated QTX80E over loopback
// TCP, through the driver's operations:
//   1. 1000 acknowledged CAN configurations ('m' 13), the round trip of each;
//   2. CAN ingress: 1000 'm' 6 frames written by the board one at a time,
//      each taken by CanReceive before the next (the latency from the
//      board's write to the reader), then 1000 in bursts of 25 (the queue
//      holds 31);
//   3. the reconnect after the board dropped the connection: until the
//      driver is connected again, and until a command is acknowledged.
// Prints each case's count, time, rate and the spread of single times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "Qtx80eModel.h"
#include "SimBoard.h"
#include "link/TransportFactory.h"
#include "platform/Text.h"
#include "qtx80e/Qtx80e.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Spread {
    double median, p99, max;
};

Spread SpreadOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return {samples[n / 2], samples[std::min(n - 1, n * 99 / 100)], samples.back()};
}

void Report(const char* what, int count, double seconds, const std::vector<double>& singleMs) {
    std::printf("%-46s %5d %8.3f s %10.0f /s", what, count, seconds, count / seconds);
    if (!singleMs.empty()) {
        const Spread s = SpreadOf(singleMs);
        std::printf("   single: median %.3f ms, p99 %.3f ms, max %.3f ms", s.median, s.p99, s.max);
    }
    std::printf("\n");
}

qtxsim::Bytes CanFrame(uint32_t identifier) {
    qtxsim::Bytes p{'m', 6, 0, 0, 0, 0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8};
    qtxsim::PutLong(p, 4, identifier);
    return p;
}

void AcknowledgedRoundTrip(calvex::TQtx80e& driver) {
    constexpr int kCommands = 1000;
    std::vector<double> single;
    const auto start = Clock::now();
    for (int i = 0; i < kCommands; ++i) {
        const auto t = Clock::now();
        if (driver.ConfigCan(1, 125000 + i, false, true) != calvex::kHwOk) std::fprintf(stderr, "no acknowledgement\n");
        single.push_back(Ms(Clock::now() - t));
    }
    Report("acknowledged ConfigCan ('m' 13 -> 'o')", kCommands, Ms(Clock::now() - start) / 1000, single);
}

void CanIngress(calvex::TQtx80e& driver, qtxsim::SimBoard& board) {
    constexpr int kFrames = 1000;
    calvex::TCanMessage m;
    std::vector<double> single;
    auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        const auto t = Clock::now();
        board.SendPacket(CanFrame(static_cast<uint32_t>(i)));
        if (driver.CanReceive(1, 1000, &m) != calvex::kHwOk || m.identifier != static_cast<uint32_t>(i))
            std::fprintf(stderr, "frame %d lost\n", i);
        single.push_back(Ms(Clock::now() - t));
    }
    Report("CAN ingress, one frame at a time", kFrames, Ms(Clock::now() - start) / 1000, single);

    constexpr int kBurst = 25;
    int lost = 0;
    start = Clock::now();
    for (int sent = 0; sent < kFrames; sent += kBurst) {
        for (int i = 0; i < kBurst; ++i) board.SendPacket(CanFrame(static_cast<uint32_t>(sent + i)));
        for (int i = 0; i < kBurst; ++i) lost += driver.CanReceive(1, 1000, &m) == calvex::kHwOk ? 0 : 1;
    }
    Report("CAN ingress, bursts of 25", kFrames, Ms(Clock::now() - start) / 1000, {});
    std::printf("  frames lost: %d, queue overflows: %d\n", lost, driver.Can().Overflows());
}

void Reconnect(calvex::TQtx80e& driver, qtxsim::SimBoard& board) {
    constexpr int kDrops = 5;
    std::vector<double> connected, answered;
    for (int i = 0; i < kDrops; ++i) {
        const auto start = Clock::now();
        board.CloseConnections();
        if (!board.WaitForTcpConnections(1, 10000)) std::fprintf(stderr, "no reconnect\n");
        connected.push_back(Ms(Clock::now() - start));
        while (driver.ConfigCan(1, 125000, false, true) != calvex::kHwOk) {}
        answered.push_back(Ms(Clock::now() - start));
    }
    const Spread c = SpreadOf(connected);
    const Spread a = SpreadOf(answered);
    std::printf(
        "reconnect after a dropped connection (%d drops): connected again median %.0f ms (max %.0f ms), "
        "first acknowledgement median %.0f ms (max %.0f ms)\n",
        kDrops, c.median, c.max, a.median, a.max);
}

}  // namespace

int main() {
    auto* model = new qtxsim::Qtx80eModel;
    qtxsim::SimBoard board(std::unique_ptr<qtxsim::SimModel>(model), true);
    const int port = board.ListenTcp();
    calvex::Transports().openTcp = [port](const std::string& host, int, int abortFd, calvex::OpenError& error) {
        return calvex::OpenTcpTransport(host, port, 2000, error, abortFd);
    };
    TesterConfigEntry entry{};
    entry.boardType = 5;
    platform::CopyTerminated(entry.address, 100, u"127.0.0.1");
    calvex::TQtx80e driver(nullptr, &entry);
    if (!driver.LinkOpen()) {
        std::fprintf(stderr, "link did not open\n");
        return 1;
    }
    AcknowledgedRoundTrip(driver);
    CanIngress(driver, board);
    Reconnect(driver, board);
    calvex::Transports() = calvex::TransportFactory::Default();
    return 0;
}
