// Timing of the device programmers through the QTX80 driver against the
// simulated board over a pty: a 32 KiB image into a simulated 18F4520
// (programmer packets) and into a simulated LPC2131 (UART in manual
// transmit). Prints image bytes per second and the wire floor: the framed
// link bytes both ways divided by 7,680 bytes per second (76800 baud).
// The LPC run's fixed pauses are shown apart.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LpcIspModel.h"
#include "PicTargetModel.h"
#include "Qtx80Model.h"
#include "SimBoard.h"
#include "SimEntry.h"
#include "platform/Text.h"
#include "programmers/Lpc21xxProgrammer.h"
#include "qtx80/Qtx80.h"

namespace {

using Clock = std::chrono::steady_clock;
using qtxsim::Bytes;
// 76800 baud at ten line bits per byte gives 7,680 bytes per second.
constexpr double kWireBytesPerSecond = 7680.0;
constexpr size_t kImageBytes = 32768;
constexpr int32_t kEolCrLf = 0x33;

// Writes `count` bytes as Intel HEX data records of 16 bytes each, then the end-of-file record,
// and returns `path`. A `count` that is not a multiple of 16 is rounded up to whole records.
std::string HexFile(const std::string& path, size_t count) {
    std::ofstream out(path);
    for (size_t at = 0; at < count; at += 16) {
        // The longest record is ':' plus 8 header characters, 32 data digits, 2 check digits and
        // '\n', so 44 characters plus the terminator.
        char line[64];
        // The record's byte count 16 plus both address bytes; type 00 adds nothing.
        unsigned sum = 16 + (at >> 8 & 0xFF) + (at & 0xFF);
        int n = std::snprintf(line, sizeof line, ":10%04X00", static_cast<unsigned>(at));
        for (size_t i = 0; i < 16; ++i) {
            // Keeps every byte within 0..250; e.g. at 0, i 9 gives 279 % 251 = 28.
            const unsigned b = (at + i) * 31 % 251;
            sum += b;
            n += std::snprintf(line + n, sizeof line - n, "%02X", b);
        }
        // Makes all the record's bytes sum to 0 mod 256; the outer % 256 turns 0x100 into 00 when
        // the sum is already a multiple of 256.
        std::snprintf(line + n, sizeof line - n, "%02X\n", (0x100 - sum % 256) % 256);
        out << line;
    }
    out << ":00000001FF\n";
    return path;
}

// Counts link bytes as framed, not as payload; atomic because the board's callbacks add to it
// while main resets and reads it.
struct Link {
    std::atomic<size_t> bytes{0};
    void Count(const Bytes& payload) { bytes += qtxsim::MakeFrame(payload, true).size(); }
};

void Report(const char* what, double seconds, size_t linkBytes, double pauses) {
    // E.g. 76,800 link bytes give a 10 s floor.
    const double floor = static_cast<double>(linkBytes) / kWireBytesPerSecond;
    std::printf("%-28s %8.3f s  %8.0f image bytes/s  link %7zu bytes, floor %6.3f s", what, seconds,
                kImageBytes / seconds, linkBytes, floor);
    if (pauses > 0) std::printf("  (fixed pauses %.3f s, rest %.3f s)", pauses, seconds - pauses);
    std::printf("\n");
}

}  // namespace

int main() {
    const std::string folder = std::filesystem::temp_directory_path() / "programmers_bench";
    std::filesystem::create_directories(folder);
    const std::string file = HexFile(folder + "/image.hex", kImageBytes);
    // Ownership passes to the board below; the raw pointer stays for setting the model's hooks.
    auto* model = new qtxsim::Qtx80Model;
    Link link;
    qtxsim::PicTargetModel pic(264 << 4, false);
    std::unique_ptr<qtxsim::LpcIspModel> lpc;
    qtxsim::SimBoard board(std::unique_ptr<qtxsim::SimModel>(model), true);
    board.SetObserver([&](const qtxsim::ReceivedPacket& p) { link.Count(p.bytes); });
    // The observer sees only what the board receives, so the PIC's replies are counted here to
    // cover the other direction.
    model->SetProgrammerModel([&](const Bytes& p) {
        std::vector<Bytes> replies = pic.OnPacket(p);
        for (const Bytes& r : replies) link.Count(r);
        return replies;
    });
    // The LPC's UART output goes back as a UART packet, counted and sent to the host.
    lpc = std::make_unique<qtxsim::LpcIspModel>(196353, std::vector<uint32_t>(8, 0x1000), [&](const Bytes& out) {
        const Bytes g = qtxsim::Qtx80Model::UartPacket(out);
        link.Count(g);
        board.SendPacket(g);
    });
    model->SetUartDevice([&](const Bytes& data) { lpc->OnUartData(data); });
    model->SetOutputObserver([&](uint8_t group, uint16_t word) {
        if (group == 1) lpc->OnPins(word & 1, word & 2);
    });
    const std::string path = board.OpenPty();
    TesterConfigEntry entry = testsupport::PtyEntry(path, 0);
    calvex::TQtx80 driver(nullptr, &entry);
    if (!driver.LinkOpen()) {
        std::fprintf(stderr, "link did not open\n");
        return 1;
    }

    std::u16string name = platform::ToUtf16(file);
    driver.ConfigProgrammer(1, u"PIC18F4520", 0, {}, 0, false, false);
    // Reset so only the programming run is counted, not the link opening.
    link.bytes = 0;
    Clock::time_point start = Clock::now();
    int32_t r = driver.Program(1, name, false);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (r != 0) std::fprintf(stderr, "PIC run failed: %d\n", r);
    Report("PIC18F4520, 32 KiB", seconds, link.bytes, 0);

    driver.ConfigSerial(1, 38400, 0, 0, 0, 0, 0, 0, kEolCrLf, true);
    driver.ConfigProgrammer(0, u"LPC2131", 0, {1, 1, 1, 1, 2, 12000}, 0, false, false);
    link.bytes = 0;
    start = Clock::now();
    r = driver.Program(0, name, false);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (r != 0) std::fprintf(stderr, "LPC run failed: %d\n", r);
    // Reset and sync pauses, echo-off pause, reset pulse, 1 ms after each line.
    const int lines = static_cast<int>(kImageBytes / 4096) * ((4096 + 44) / 45);
    // 2460 ms of pauses plus 736 line pauses gives 3.196 s.
    const double pauses = (200 + 200 + 1000 + 1000 + 50 + 10 + lines) / 1000.0;
    Report("LPC2131, 32 KiB", seconds, link.bytes, pauses);
    // Detached before `lpc` is destroyed so the model no longer calls into it.
    model->SetUartDevice(nullptr);
    model->SetOutputObserver(nullptr);
    lpc.reset();
    std::filesystem::remove_all(folder);
    // The exit status follows only the LPC run; a PIC failure is only printed.
    return r == 0 ? 0 : 1;
}
