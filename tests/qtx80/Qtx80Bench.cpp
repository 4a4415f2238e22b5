// Timing of the QTX80 driver against the simulated QTX80 over a pty at
// 76800 baud, through the driver's operations:
//   1. 1000 SetDigital / TestDigital pairs reading the last input report,
//      until the last output packet reached the board;
//   2. 1000 awaited command pairs (group output, then an acknowledged
//      supply switch), the round trip of each;
//   3. 50 SetDigital / TestDigital pairs waiting for a fresh input report,
//      which the poll cycle paces.
// Prints operations per second and the wire floor: the bytes the driver
// wrote (framed) divided by 7,680 bytes per second.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "Qtx80Model.h"
#include "SimBoard.h"
#include "SimEntry.h"
#include "qtx80/Qtx80.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kWireBytesPerSecond = 7680.0;

struct WireCount {
    std::mutex lock;
    std::condition_variable changed;
    size_t bytes = 0;
    size_t groupOutputs = 0;

    void Add(const qtxsim::Bytes& payload) {
        std::lock_guard<std::mutex> g(lock);
        bytes += qtxsim::MakeFrame(payload, true).size();
        if (payload[0] == 'e') ++groupOutputs;
        changed.notify_all();
    }
    size_t Bytes() {
        std::lock_guard<std::mutex> g(lock);
        return bytes;
    }
    bool WaitForGroupOutputs(size_t n) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(60), [&] { return groupOutputs >= n; });
    }
};

void Report(const char* what, int operations, double seconds, size_t wireBytes) {
    const double floor = static_cast<double>(wireBytes) / kWireBytesPerSecond;
    std::printf("%-44s %6d ops %8.3f s %9.0f ops/s   wire %7zu bytes, floor %6.3f s\n", what, operations, seconds,
                operations / seconds, wireBytes, floor);
}

}  // namespace

int main() {
    auto* model = new qtxsim::Qtx80Model;
    WireCount wire;
    qtxsim::SimBoard board(std::unique_ptr<qtxsim::SimModel>(model), true);
    board.SetObserver([&](const qtxsim::ReceivedPacket& p) { wire.Add(p.bytes); });
    const std::string path = board.OpenPty();
    TesterConfigEntry entry = testsupport::PtyEntry(path, 0);
    calvex::TQtx80 driver(nullptr, &entry);
    if (!driver.LinkOpen()) {
        std::fprintf(stderr, "link did not open\n");
        return 1;
    }
    model->SetDigitalInputs(1);
    driver.TestDigital(1, calvex::TSample::Fresh);  // the first report is in

    constexpr int kPairs = 1000;
    size_t startBytes = wire.Bytes();
    size_t startOutputs = 0;
    {
        std::lock_guard<std::mutex> g(wire.lock);
        startOutputs = wire.groupOutputs;
    }
    auto start = Clock::now();
    for (int i = 0; i < kPairs; ++i) {
        driver.SetDigital(1, 1, 8, i & 0xFF, true);
        driver.TestDigital(1, calvex::TSample::Recent);
    }
    wire.WaitForGroupOutputs(startOutputs + kPairs);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Report("SetDigital + TestDigital (last report)", 2 * kPairs, seconds, wire.Bytes() - startBytes);

    startBytes = wire.Bytes();
    start = Clock::now();
    for (int i = 0; i < kPairs; ++i) {
        driver.SetDigital(1, 1, 8, i & 0xFF, true);
        driver.SetSupply(1, (i & 1) != 0, true);
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Report("SetDigital + SetSupply (acknowledged)", 2 * kPairs, seconds, wire.Bytes() - startBytes);

    constexpr int kFreshPairs = 50;
    startBytes = wire.Bytes();
    start = Clock::now();
    for (int i = 0; i < kFreshPairs; ++i) {
        driver.SetDigital(1, 1, 8, i & 0xFF, true);
        driver.TestDigital(1, calvex::TSample::Fresh);
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Report("SetDigital + TestDigital (fresh report)", 2 * kFreshPairs, seconds, wire.Bytes() - startBytes);
    std::printf("pty baud set by the link: %d\n", board.PtyBaud());
    return 0;
}
