// Blocks per second of a firmware download: a 128 KiB image of a 16-bit
// row written block by block through the boot... exports into the
// simulated target over a pseudo-terminal and loopback TCP, against the
// wire floor at 76800 baud (frame bytes both ways / 7680 bytes/s).
// Prints a Markdown table.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "BootFrame.h"
#include "BootTarget.h"
#include "SimBoard.h"
#include "bootloader/Bootloader.h"
#include "platform/SerialLine.h"
#include "platform/Settings.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// 131072 bytes in 256-byte blocks gives kBlocks = 512.
constexpr int kImageBytes = 128 * 1024;
constexpr int kBlockImageBytes = 256;
constexpr int kBlocks = kImageBytes / kBlockImageBytes;
// One tenth of the baud rate: 7680 bytes per second.
constexpr double kWireBytesPerSecond = 76800.0 / 10.0;

Bytes Image() {
    Bytes image(kImageBytes);
    // Every fourth byte is zero; the request built in WireBytes leaves exactly those bytes out.
    for (size_t i = 0; i < image.size(); ++i) image[i] = i % 4 == 3 ? 0 : static_cast<uint8_t>(i * 31 + (i >> 8));
    return image;
}

// Bytes on the wire for every block: the request frame and the reply.
size_t WireBytes(const Bytes& image) {
    size_t total = 0;
    for (int b = 0; b < kBlocks; ++b) {
        bootloader::BootFrameBuilder request(200);
        Bytes command{0x02, 0x01};
        // The address is the block's byte offset halved and sent low byte first: block 3 is at
        // offset 768, so word 384 goes out as 80 01 00 00.
        const uint32_t word = static_cast<uint32_t>(b * kBlockImageBytes) >> 1;
        for (int i = 0; i < 4; ++i) command.push_back(static_cast<uint8_t>(word >> (8 * i)));
        for (int i = 0; i < kBlockImageBytes; ++i)
            if (i % 4 != 3) command.push_back(image[static_cast<size_t>(b * kBlockImageBytes + i)]);
        uint8_t sum = 0;
        for (uint8_t x : command) sum = static_cast<uint8_t>(sum + x);
        // The appended byte is the negated sum, so all command bytes, checksum included, add up to
        // zero modulo 256.
        command.push_back(static_cast<uint8_t>(0 - sum));
        request.Add(command.data(), command.size());
        bootloader::BootFrameBuilder reply(1);
        reply.Add(0x02);
        // The count is the encoded request plus its one-byte reply, summed over all 512 blocks.
        total += request.Finish().size() + reply.Finish().size();
    }
    return total;
}

void Measure(const char* name, bool overTcp, const Bytes& image, double floorBlocksPerSecond) {
    qtxsim::BootTargetSetup setup = qtxsim::Pic24HJ256GP610ATarget();
    setup.inBootMode = true;
    // The simulated target starts in boot mode, so the program can open it without first switching
    // it into the boot loader.
    qtxsim::SimBoard board(std::make_unique<qtxsim::BootTarget>(setup), true, qtxsim::kBootFrameLimit);
    int32_t handle;
    if (overTcp) {
        handle = bootOpen(24, "127.0.0.1", board.ListenTcp(), 1000);
    } else {
        // COM1 maps to the pseudo-terminal through a settings folder of its own.
        char folder[] = "/tmp/boot-bench-XXXXXX";
        // mkdtemp replaces the X's in folder itself, so a new folder is made on each run.
        const std::string root = mkdtemp(folder);
        platform::Settings::Instance().SetRoots(root + "/machine", root + "/user");
        // The COM1 entry must be written before bootOpen is called with that name; the folder is
        // removed as soon as the open returns.
        platform::Settings::Instance().Write(platform::kPortsKeyPath, "COM1", board.OpenPty());
        handle = bootOpen(24, "COM1", 76800, 1000);
        std::filesystem::remove_all(root);
    }
    // Opening and erasing stay outside the timing; a failure here prints a row and measures
    // nothing.
    if (handle <= 0 || bootEraseFlash(handle, kImageBytes, 0) < 0) {
        std::printf("| %s | could not open or erase |\n", name);
        return;
    }
    const auto start = Clock::now();
    for (int b = 0; b < kBlocks; ++b) {
        // Only a return of 2 counts as success; any other value ends the run with the handle's
        // last error.
        if (bootProgramFlashBlock(handle, b * kBlockImageBytes, image.data(), 1) != 2) {
            std::printf("| %s | block %d failed: %s |\n", name, b, bootGetLastError(handle));
            bootClose(handle);
            return;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    bootClose(handle);
    // The ratio divides the measured blocks per second by the floor: a value below 1 means slower
    // than the wire floor.
    std::printf("| %s | %d blocks in %.3f s: %.0f blocks/s, %.1f x the wire floor (%.1f blocks/s) |\n", name, kBlocks,
                seconds, kBlocks / seconds, kBlocks / seconds / floorBlocksPerSecond, floorBlocksPerSecond);
}

}  // namespace

int main() {
    const Bytes image = Image();
    const size_t wire = WireBytes(image);
    // The floor is the time the computed frame bytes need at the wire rate, with no processing at
    // either end.
    const double floorSeconds = static_cast<double>(wire) / kWireBytesPerSecond;
    std::printf("| measurement | result |\n|---|---|\n");
    std::printf("| Wire floor, 128 KiB at 76800 baud | %zu frame bytes both ways, %.1f s, %.1f blocks/s |\n", wire,
                floorSeconds, kBlocks / floorSeconds);
    // Both transports are compared against the same floor.
    Measure("Pseudo-terminal", false, image, kBlocks / floorSeconds);
    Measure("Loopback TCP", true, image, kBlocks / floorSeconds);
    return 0;
}
