// Timing of the Jigbox fixture over three simulated cards and of the QTX50,
// each on a pty at 76800 baud through the USB seam (run by hand; the
// figures go to docs/performance.md):
//   1. the process's CPU while three cards idle (their schedulers and
//      readers, and the three simulators in the same process);
//   2. SetDigital / TestDigital pairs across the three cards, reading the
//      last input report, and 50 pairs waiting for a fresh report;
//   3. the QTX50's acknowledged command (SetSupply with wait): the time from
//      the call to the board's '[' against its 100 ms poll.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "CardModel.h"
#include "Qtx50Model.h"
#include "SimBoard.h"
#include "UsbOverPty.h"
#include "jigbox/Jigbox.h"
#include "platform/Text.h"
#include "qtx50/Qtx50.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TesterConfigEntry EntryFor(qtxsim::SimBoard& board, int32_t code) {
    TesterConfigEntry entry{};
    entry.boardType = code;
    platform::CopyTerminated(entry.address, 100, platform::ToUtf16(board.OpenPty()));
    return entry;
}

int BenchJigbox() {
    std::vector<std::unique_ptr<qtxsim::SimBoard>> boards;
    std::vector<TesterConfigEntry> entries;
    for (int card = 1; card <= 3; ++card) {
        boards.push_back(std::make_unique<qtxsim::SimBoard>(std::make_unique<qtxsim::CardModel>(card), true));
        entries.push_back(EntryFor(*boards.back(), 7 + card));
    }
    entries.push_back(TesterConfigEntry{});
    calvex::TJigbox jigbox(nullptr, false, entries.data());
    for (int32_t n : {101, 201, 301}) jigbox.TestDigital(n, calvex::TSample::Fresh);  // every card's first report is in

    constexpr double kIdleSeconds = 5.0;
    const double cpuStart = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    std::printf("idle, three cards: %.2f %% of one core\n", 100.0 * (CpuSeconds() - cpuStart) / kIdleSeconds);

    constexpr int32_t kGroups[] = {101, 201, 301};
    constexpr int kPairs = 3000;
    auto start = Clock::now();
    for (int i = 0; i < kPairs; ++i) {
        const int32_t group = kGroups[i % 3];
        if (jigbox.SetDigital(group, 1, 4, i & 0xF, true) != 0 ||
            !jigbox.TestDigital(group, calvex::TSample::Recent).Ok()) {
            std::fprintf(stderr, "pair %d failed\n", i);
            return 1;
        }
    }
    double seconds = Since(start);
    std::printf("SetDigital + TestDigital across cards (last report): %d pairs %.3f s %.0f pairs/s\n", kPairs, seconds,
                kPairs / seconds);

    constexpr int kFreshPairs = 60;
    start = Clock::now();
    for (int i = 0; i < kFreshPairs; ++i) {
        const int32_t group = kGroups[i % 3];
        jigbox.SetDigital(group, 1, 4, i & 0xF, true);
        jigbox.TestDigital(group, calvex::TSample::Fresh);
    }
    seconds = Since(start);
    std::printf("SetDigital + TestDigital across cards (fresh report): %d pairs %.3f s %.1f pairs/s\n", kFreshPairs,
                seconds, kFreshPairs / seconds);
    return 0;
}

int BenchQtx50() {
    qtxsim::SimBoard board(std::make_unique<qtxsim::Qtx50Model>(), false);
    TesterConfigEntry entry = EntryFor(board, 80);
    calvex::TQtx50 driver(nullptr, &entry);
    if (!driver.LinkOpen()) {
        std::fprintf(stderr, "QTX50 link did not open\n");
        return 1;
    }
    constexpr int kCommands = 40;
    std::vector<double> ms;
    for (int i = 0; i < kCommands; ++i) {
        const auto start = Clock::now();
        if (driver.SetSupply(1, (i & 1) != 0, true) != calvex::kHwOk) {
            std::fprintf(stderr, "QTX50 command %d not acknowledged\n", i);
            return 1;
        }
        ms.push_back(1000.0 * Since(start));
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms) sum += m;
    std::printf(
        "QTX50 acknowledged command: %d commands, mean %.1f ms, min %.1f ms, median %.1f ms, max %.1f ms "
        "(poll %d ms)\n",
        kCommands, sum / kCommands, ms.front(), ms[ms.size() / 2], ms.back(), calvex::TQtx50::kPollIntervalMs);
    return 0;
}

}  // namespace

int main() {
    calvex::test::UsbOverPty usb;
    if (const int failed = BenchJigbox(); failed != 0) return failed;
    return BenchQtx50();
}
