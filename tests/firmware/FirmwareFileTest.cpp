// Firmware files through the loader, the runner and the command-line tool:
// plain and enciphered files of the fixture's rows.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "BootTarget.h"
#include "DownloadRunner.h"
#include "Encipher.h"
#include "FirmwareLoader.h"
#include "HexText.h"
#include "SimBoard.h"
#include "TestProcess.h"

// Passed to posix_spawn so the tool runs with the test's environment.
extern char** environ;

using firmware::DownloadRunner;
using firmware::DownloadStatus;
using qtxsim::BootTarget;
using qtxsim::Bytes;

namespace {

// The same filler goes to EncipherText and to LoadFirmware; both sides must use one value.
const std::string kFiller = "mnbvcxzlkjhgfdsapoiuytrewq012345";

struct SimTarget {
    explicit SimTarget(qtxsim::BootTargetSetup setup)
        : model(new BootTarget(setup)),
          target(*model),
          board(std::unique_ptr<qtxsim::SimModel>(model), true, qtxsim::kBootFrameLimit) {}
    BootTarget* model;
    BootTarget& target;
    qtxsim::SimBoard board;
};

class Folder {
public:
    Folder() {
        // A char array, because mkdtemp rewrites the XXXXXX in place.
        char pattern[] = "/tmp/firmware-files-XXXXXX";
        root_ = mkdtemp(pattern);
    }
    ~Folder() { std::filesystem::remove_all(root_); }
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(root_ / name, std::ios::binary) << text;
        return (root_ / name).string();
    }
    std::filesystem::path Root() const { return root_; }

private:
    std::filesystem::path root_;
};

// Firmware of a 16-bit head: 0x600 bytes of instructions from 0x400 (the
// row's first writable address), comments as the Tools screen reads them.
std::string SixteenBitHex() {
    // The two ';' lines are returned by the loader as its comment, without the ';' and joined by
    // CRLF.
    std::string text = ";MODEL=\"QTX21\"\n;HW_REV=0x03\n";
    // From 0x400 up to 0xA00 in 16-byte records gives 0x600 bytes in 96 records.
    for (uint32_t at = 0x400; at < 0xA00; at += 16) {
        std::vector<uint8_t> data(16);
        // Every fourth byte is 0; the others are address*7+3 cut to a byte, so address 0x400 gives
        // 0x03.
        for (uint32_t i = 0; i < 16; ++i) data[i] = (at + i) % 4 == 3 ? 0 : static_cast<uint8_t>((at + i) * 7 + 3);
        text += HexData(at, data);
    }
    return text + HexEnd();
}

std::string Enciphered(const std::string& plain) { return encipher::EncipherText(plain, u"", kFiller); }

TEST(FirmwareFile, EncipheredFileLeavesTheSameTargetMemoryAsThePlainOne) {
    Folder folder;
    const std::string hex = SixteenBitHex();
    const std::string plainPath = folder.Write("QTX21-03 V1.5.hex", hex);
    const std::string cipherPath = folder.Write("QTX21-03 V1.5.hexx", Enciphered(hex));

    std::vector<Bytes> flashes;
    // Both files go through the same load and download, and the resulting target memories are
    // compared at the end.
    for (const std::string& path : {plainPath, cipherPath}) {
        const auto loaded = firmware::LoadFirmware("PIC24HJ256GP610A", path, u"", kFiller);
        ASSERT_EQ(loaded.code, 0) << path;
        EXPECT_EQ(loaded.comment, "MODEL=\"QTX21\"\r\nHW_REV=0x03");
        EXPECT_EQ(loaded.image.family, 25);
        EXPECT_EQ(loaded.image.lowestProgramAddress, 0x400);
        // The loaded range 0x400–0x9FF matches the records written by SixteenBitHex.
        EXPECT_EQ(loaded.image.highestProgramAddress, 0x9FF);

        SimTarget sim(qtxsim::Pic24HJ256GP610ATarget());
        firmware::DownloadOptions options;
        options.port = "127.0.0.1";
        // rate carries the TCP port the simulated board listens on.
        options.rate = sim.board.ListenTcp();
        EXPECT_EQ(DownloadRunner(loaded.image, options).Run().message, "OK");
        flashes.push_back(sim.target.Flash());
        EXPECT_EQ(Bytes(flashes.back().begin() + 0x400, flashes.back().begin() + 0xA00),
                  Bytes(loaded.image.program.begin() + 0x400, loaded.image.program.begin() + 0xA00));
    }
    // The whole flash must match, not only the range that was written.
    EXPECT_EQ(flashes[0], flashes[1]);
}

// A record line with its last checksum digit changed.
std::string BadChecksum(std::string record) {
    // The character before the record's final one is taken as its last checksum digit. It is
    // flipped to '1' if it was '0', and to '0' otherwise.
    char& last = record[record.size() - 2];
    last = last == '0' ? '1' : '0';
    return record;
}

// A file the reader refuses is named with the line it was refused at and
// what is wrong there, below the screen's text; a file that cannot be read
// or a device that is not known has the screen's text alone.
TEST(FirmwareFile, LoadFailuresHaveTheScreensTexts) {
    Folder folder;
    constexpr char kCorrupt[] = "The hex file is corrupt";
    constexpr char kInvalidData[] = "contains invalid data";
    const struct {
        const char* what;
        std::string device, path;
        const char* text;
        const char* wrong;  // what the second line says is wrong; none without one
        int32_t line;
    } cases[] = {
        {"missing file", "PIC18F4520", (folder.Root() / "none.hex").string(), "Cannot open hex file", nullptr, 0},
        {"address outside", "PIC18F4520", folder.Write("far.hex", HexUpper(0x0050) + HexData(0, {1}) + HexEnd()),
         "Invalid address in hex file", "contains addresses which are not valid for the device to be programmed", 2},
        {"no end record", "PIC18F4520", folder.Write("open.hex", HexData(0, {1, 2}) + HexData(0x10, {3})),
         "No EOF record in hex file", "does not contain an EOF record", 2},
        {"bad line", "PIC18F4520", folder.Write("bad.hex", ":0100000001FF\n" + HexEnd()), kCorrupt, kInvalidData, 1},
        {"bad checksum", "PIC18F4520",
         folder.Write("sum.hex", HexData(0, {1}) + BadChecksum(HexData(0x10, {2})) + HexEnd()), kCorrupt, kInvalidData,
         2},
        {"truncated line", "PIC18F4520", folder.Write("short.hex", HexData(0, {1}) + ":1000100001\n" + HexEnd()),
         kCorrupt, kInvalidData, 2},
        // The end record closes the image: what follows would be lost.
        {"data after the end record", "PIC18F4520",
         folder.Write("late.hex", HexData(0, {1}) + HexEnd() + HexData(0x10, {2})), kCorrupt, kInvalidData, 3},
        {"junk after the end record", "PIC18F4520", folder.Write("junk.hex", HexData(0, {1}) + HexEnd() + "x\n"),
         kCorrupt, kInvalidData, 3},
        {"unknown device", "PIC99X1", folder.Write("any.hex", HexEnd()),
         "Unknown device/partnumber.\nPlease contact Marnox support.", nullptr, 0},
    };
    // Each case must fail to load. LoadFailureText gives the screen's text, and RefusalText adds
    // the second line only when the case has a wrong text.
    for (const auto& c : cases) {
        const auto loaded = firmware::LoadFirmware(c.device, c.path, u"", kFiller);
        EXPECT_NE(loaded.code, 0) << c.what;
        EXPECT_EQ(firmware::LoadFailureText(loaded.code), c.text) << c.what;
        const std::string where =
            c.wrong ? std::string("\nThe file '") + c.path + "' " + c.wrong + " (line " + std::to_string(c.line) + ")"
                    : "";
        EXPECT_EQ(firmware::RefusalText(loaded, c.path), c.text + where) << c.what;
    }
    // The control: blank lines after the end record, and data up to the
    // program memory's last byte, load, and have no refusal.
    const std::string good = folder.Write("good.hex", HexData(0, {1}) + HexData(0x7FFF, {2}) + HexEnd() + "\n\r\n");
    const auto loaded = firmware::LoadFirmware("PIC18F4520", good, u"", kFiller);
    ASSERT_EQ(loaded.code, 0);
    EXPECT_EQ(loaded.image.program.at(0x7FFF), 2);
    EXPECT_EQ(firmware::RefusalText(loaded, good), "");
}

// The command-line tool against the simulated target over TCP.
class Tool : public testing::Test {
protected:
    // Starts bootflash with its output in a file; settings from `folder`.
    pid_t Start(const std::vector<std::string>& args) {
        // BOOTFLASH_PATH becomes argv[0] and is also the path posix_spawn runs.
        std::vector<std::string> all{BOOTFLASH_PATH};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The output path is set before the spawn so that Output can read it later.
        output = (folder.Root() / "out.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output (descriptor 1) goes to the file, which is emptied at each start.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static int ExitCode(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A process ended by a signal instead of an exit gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() const {
        std::ifstream in(output);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    Folder folder;
    std::string output;
};

TEST_F(Tool, ProgramsAPlainFileAndPrintsProgress) {
    SimTarget sim(qtxsim::Pic24HJ256GP610ATarget());
    const std::string path = folder.Write("fw.hex", SixteenBitHex());
    const pid_t pid = Start(
        {"--device", "PIC24HJ256GP610A", "--port", "127.0.0.1", "--rate", std::to_string(sim.board.ListenTcp()), path});
    EXPECT_EQ(ExitCode(pid), 0);
    const std::string out = Output();
    // The tool prints the identity the target reported.
    EXPECT_NE(out.find("device id 0xFF, board type 9, revision 3"), std::string::npos) << out;
    // The 0x600-byte image gives progress lines counted from block 0 to block 6.
    EXPECT_NE(out.find("Erasing...\nWriting Program Memory\n  block 0 of 6\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  block 6 of 6\nReset\nOK\n"), std::string::npos) << out;
    EXPECT_EQ(sim.target.Resets(), 1);
}

TEST_F(Tool, InterruptAbortsBeforeTheNextExchange) {
    SimTarget sim(qtxsim::Pic24HJ256GP610ATarget());
    const std::string path = folder.Write("fw.hex", SixteenBitHex());
    sim.target.FallSilentAfterWrites(2);  // the tool then waits on its third block
    const pid_t pid = Start({"--device", "PIC24HJ256GP610A", "--port", "127.0.0.1", "--rate",
                             std::to_string(sim.board.ListenTcp()), "--timeout", "1500", path});
    // Waits up to ten seconds until the target has recorded at least ten commands.
    ASSERT_TRUE(testprocess::Eventually([&] { return sim.target.Commands().size() >= 2 + 6 + 2; }, 10000));
    // Also waits until the tool has printed block 2, so the interrupt arrives while it waits on
    // the silent target.
    ASSERT_TRUE(testprocess::Eventually([&] { return Output().find("block 2 of 6") != std::string::npos; }, 5000));
    kill(pid, SIGINT);
    // 130 is 128 plus SIGINT's number, 2.
    EXPECT_EQ(ExitCode(pid), 130);
    EXPECT_NE(Output().find("aborted\n"), std::string::npos) << Output();
    EXPECT_EQ(sim.target.Resets(), 0);
    // The tool closes its session, so the board's connection count drops to zero.
    EXPECT_TRUE(testprocess::Eventually([&] { return sim.board.TcpConnections() == 0; }, 2000));
}

}  // namespace
