// The download runner against the simulated target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BootTarget.h"
#include "DownloadRunner.h"
#include "SimBoard.h"
#include "TestProcess.h"
#include "platform/Settings.h"

using firmware::DownloadOptions;
using firmware::DownloadProgress;
using firmware::DownloadRunner;
using firmware::DownloadStatus;
using firmware::FirmwareImage;
using qtxsim::BootTarget;
using qtxsim::Bytes;

namespace {

// Members are initialized in declaration order. model and target are set first, then board takes
// ownership of the model, and the raw pointer and reference stay valid while the board lives.
struct SimTarget {
    explicit SimTarget(qtxsim::BootTargetSetup setup)
        : model(new BootTarget(setup)),
          target(*model),
          board(std::unique_ptr<qtxsim::SimModel>(model), true, qtxsim::kBootFrameLimit) {}
    BootTarget* model;
    BootTarget& target;
    qtxsim::SimBoard board;
};

// A 16-bit image of `bytes` program bytes from 0: three bytes of each
// instruction vary, the fourth is 0 as the hex files hold it.
FirmwareImage SixteenBitImage(size_t bytes) {
    FirmwareImage image;
    image.family = 24;
    image.programSize = 0x55800;
    image.firstWritableAddress = 0x400;
    image.program.assign(bytes, 0xFF);
    // Every fourth byte is 0; the others are i*13+1. For example, byte 1 is 14 and byte 3 is 0.
    for (size_t i = 0; i < bytes; ++i) image.program[i] = i % 4 == 3 ? 0x00 : static_cast<uint8_t>(i * 13 + 1);
    image.lowestProgramAddress = 0;
    // The highest address is the last byte's index: 0xC00 bytes give 0xBFF.
    image.highestProgramAddress = static_cast<int32_t>(bytes) - 1;
    return image;
}

// Program memory is 0x8000 bytes of 0xFF, with [from, to) filled by i ^ 0xA5 cut to a byte, so
// 0x820 gives 0x85. The EEPROM holds 256 bytes of 0xFF.
FirmwareImage EightBitImage(size_t from, size_t to) {
    FirmwareImage image;
    image.family = 18;
    image.programSize = 0x8000;
    image.eepromSize = 256;
    image.firstWritableAddress = 0x800;
    image.program.assign(0x8000, 0xFF);
    for (size_t i = from; i < to; ++i) image.program[i] = static_cast<uint8_t>(i ^ 0xA5);
    image.lowestProgramAddress = static_cast<int32_t>(from);
    image.highestProgramAddress = static_cast<int32_t>(to) - 1;
    image.eeprom.assign(256, 0xFF);
    return image;
}

// Here port carries the host address and rate carries the TCP port the simulated board listens on.
DownloadOptions Tcp(int port, int timeoutMs = 1000) {
    DownloadOptions options;
    options.port = "127.0.0.1";
    options.rate = port;
    options.timeoutMs = timeoutMs;
    return options;
}

size_t CountCommands(const BootTarget& target, uint8_t code) {
    size_t n = 0;
    // A command's first byte is its code; empty commands are skipped.
    for (const Bytes& c : target.Commands()) n += !c.empty() && c[0] == code;
    return n;
}

TEST(DownloadRunner, ProgramsASixteenBitHeadAndReportsEachStep) {
    SimTarget sim(qtxsim::Pic24HJ256GP610ATarget());
    const FirmwareImage image = SixteenBitImage(0xC00);
    DownloadRunner runner(image, Tcp(sim.board.ListenTcp()));
    std::vector<DownloadProgress> steps;
    runner.SetProgress([&](const DownloadProgress& p) { steps.push_back(p); });
    firmware::TargetIdentity seen;
    runner.SetTargetCheck([&](const firmware::TargetIdentity& id) {
        seen = id;
        // An empty string accepts the target. A non-empty text stops the run and becomes its
        // message, as the refusal case in StopsWhereTheSequenceStops shows.
        return std::string();
    });

    const auto result = runner.Run();
    EXPECT_EQ(result.status, DownloadStatus::Succeeded);
    EXPECT_EQ(result.message, "OK");
    EXPECT_EQ(seen.deviceId, 0x00FF);
    EXPECT_TRUE(seen.hasBoardInfo);
    EXPECT_EQ(seen.boardType, 9);
    EXPECT_EQ(seen.boardRevision, 3);

    const Bytes flash = sim.target.Flash();
    EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 0xC00), image.program);
    EXPECT_EQ(flash[0xC00], 0xFF);  // erased, never written
    EXPECT_EQ(sim.target.Resets(), 1);
    EXPECT_EQ(CountCommands(sim.target, 0x03), 6u);  // 171 pages in 32s

    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.front().step, "Erasing...");
    EXPECT_EQ(steps[1].step, "Writing Program Memory");
    // 0xC00 bytes in 0x100-byte blocks give 12 blocks.
    EXPECT_EQ(steps[1].blocks, 12);
    // The second-to-last report is block 12, the last one before Reset.
    EXPECT_EQ(steps[steps.size() - 2].block, 12);
    EXPECT_EQ(steps.back().step, "Reset");
}

TEST(DownloadRunner, EightBitHeadGetsItsEepromMarker) {
    SimTarget sim(qtxsim::Pic18F4520Target());
    // Starts off a block boundary; the last block reaches past the data.
    const FirmwareImage image = EightBitImage(0x820, 0x8A0);
    DownloadRunner runner(image, Tcp(sim.board.ListenTcp()));
    const auto result = runner.Run();
    EXPECT_EQ(result.status, DownloadStatus::Succeeded);
    const Bytes flash = sim.target.Flash();
    // Only the range that holds data is compared.
    EXPECT_EQ(Bytes(flash.begin() + 0x820, flash.begin() + 0x8A0),
              Bytes(image.program.begin() + 0x820, image.program.begin() + 0x8A0));
    // Checks that the last EEPROM byte reads 0xFF after the run.
    EXPECT_EQ(sim.target.Eeprom()[255], 0xFF);
    // The 8-bit reset is not answered: the run may end before the target reads it.
    EXPECT_TRUE(testprocess::Eventually([&] { return sim.target.Resets() == 1; }, 2000));
}

TEST(DownloadRunner, AbortEndsTheRunBetweenExchanges) {
    SimTarget sim(qtxsim::Pic24HJ256GP610ATarget());
    const FirmwareImage image = SixteenBitImage(0x2000);
    DownloadRunner runner(image, Tcp(sim.board.ListenTcp()));
    runner.SetProgress([&](const DownloadProgress& p) {
        // Calling Abort from the progress report at block 3 stops the run before the next
        // exchange. Exactly three write commands (0x02) reach the target, and no reset follows.
        if (p.block == 3) runner.Abort();
    });
    const auto result = runner.Run();
    EXPECT_EQ(result.status, DownloadStatus::Aborted);
    EXPECT_EQ(result.message, "aborted");
    EXPECT_EQ(CountCommands(sim.target, 0x02), 3u);
    EXPECT_EQ(sim.target.Resets(), 0);
    // The session is closed: the target sees its connection go.
    EXPECT_TRUE(testprocess::Eventually([&] { return sim.board.TcpConnections() == 0; }, 2000));
}

TEST(DownloadRunner, AbortBeforeTheRunOpensNothing) {
    SimTarget sim(qtxsim::Pic24HJ256GP610ATarget());
    const FirmwareImage image = SixteenBitImage(0x400);
    DownloadRunner runner(image, Tcp(sim.board.ListenTcp()));
    // Aborting before Run makes Run return Aborted without opening a connection.
    runner.Abort();
    EXPECT_EQ(runner.Run().status, DownloadStatus::Aborted);
    EXPECT_EQ(sim.board.TcpConnections(), 0);
}

TEST(DownloadRunner, TargetFallingSilentGivesTheLibrarysText) {
    SimTarget sim(qtxsim::Pic24HJ256GP610ATarget());
    // The target stops answering after its second write.
    sim.target.FallSilentAfterWrites(2);
    const FirmwareImage image = SixteenBitImage(0x1000);
    // The folder name carries the process id, so test processes running at once do not share it.
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("runner-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "machine/Marnox");
    // The settings file maps the port name COM4 to the pseudo-terminal the board opens.
    std::ofstream(root / "machine/Marnox/Ordwin.ini") << "[Ports]\nCOM4=" << sim.board.OpenPty() << "\n";
    // Points the settings lookups at this folder, so the runner finds the COM4 mapping.
    platform::Settings::Instance().SetRoots(root / "machine", root / "user");
    DownloadOptions options;
    options.port = "COM4";
    // A short timeout makes the retries run out quickly.
    options.timeoutMs = 150;
    DownloadRunner runner(image, options);
    const auto result = runner.Run();
    // The folder is removed before the checks, so it does not stay behind whatever they find.
    std::filesystem::remove_all(root);
    EXPECT_EQ(result.status, DownloadStatus::Failed);
    EXPECT_EQ(result.message, "ERROR_RETRY_LIMIT");
    EXPECT_EQ(sim.target.Resets(), 0);
}

TEST(DownloadRunner, StopsWhereTheSequenceStops) {
    // Each case changes the image and sets the caller's refusal, then gives the expected message,
    // count of erase commands (0x03) and resets. Worked: the EEPROM case erases six times and then
    // stops before any reset.
    const struct {
        const char* what;
        std::function<void(FirmwareImage&)> change;
        std::string refusal;
        std::string message;
        size_t erases;
        int resets;
    } cases[] = {
        {"target refused by the caller", [](FirmwareImage&) {}, "wrong board", "wrong board", 0, 0},
        {"EEPROM data in the file", [](FirmwareImage& i) { i.lowestEepromAddress = 0; }, "",
         "Eeprom programming not implemented....", 6, 0},
        // Erasing and then writing nothing would leave the head without
        // firmware, reported as a success.
        {"start above the highest address writes no block",
         [](FirmwareImage& i) { i.lowestProgramAddress = i.highestProgramAddress + 1; }, "",
         "The firmware file holds no program data above the boot block", 0, 0},
    };
    for (const auto& c : cases) {
        // A new simulated target for each case keeps command and reset counts from adding up
        // across cases.
        SimTarget sim(qtxsim::Pic24HJ256GP610ATarget());
        FirmwareImage image = SixteenBitImage(0x400);
        c.change(image);
        DownloadRunner runner(image, Tcp(sim.board.ListenTcp()));
        runner.SetTargetCheck([&](const firmware::TargetIdentity&) { return c.refusal; });
        const auto result = runner.Run();
        EXPECT_EQ(result.message, c.message) << c.what;
        EXPECT_EQ(CountCommands(sim.target, 0x03), c.erases) << c.what;
        EXPECT_EQ(sim.target.Resets(), c.resets) << c.what;
        EXPECT_EQ(result.status, DownloadStatus::Failed) << c.what;
    }
}

// The image is written: a reset without an answer is reported, and the run
// succeeds so that the head is taken again.
TEST(DownloadRunner, UnansweredResetIsReportedAndTheRunSucceeds) {
    SimTarget sim(qtxsim::Pic24HJ256GP610ATarget());
    const FirmwareImage image = SixteenBitImage(0x400);  // four blocks
    // The image is four blocks, so the target writes all four and falls silent before the reset is
    // answered.
    sim.target.FallSilentAfterWrites(4);
    // The 150 ms timeout keeps the wait for the unanswered reset short.
    DownloadRunner runner(image, Tcp(sim.board.ListenTcp(), 150));
    const auto result = runner.Run();
    EXPECT_EQ(result.status, DownloadStatus::Succeeded);
    EXPECT_EQ(result.message, "ERROR_GEN_READWRITE");  // the library's text for a silent TCP peer
    EXPECT_EQ(CountCommands(sim.target, 0x02), 4u);
}

TEST(DownloadRunner, UnreachablePortFailsTheOpen) {
    SimTarget sim(qtxsim::Pic24HJ256GP610ATarget());
    const int port = sim.board.ListenTcp();
    // The port is taken and then closed, so opening it fails, and the message quotes the host.
    sim.board.StopListening();
    const FirmwareImage image = SixteenBitImage(0x400);
    const auto result = DownloadRunner(image, Tcp(port)).Run();
    EXPECT_EQ(result.status, DownloadStatus::Failed);
    EXPECT_EQ(result.message, "Cannot open '127.0.0.1'");
}

}  // namespace
