// LPC2000 devices programmed through the QTX80 driver's UART and outputs,
// end to end against the simulated board with a simulated boot loader.
#include "ProgrammerFixture.h"

#include <thread>

#include "programmers/Lpc21xxProgrammer.h"

namespace calvex::test {
namespace {

constexpr int32_t kEolCrLf = 0x33;
// Part ids the simulated boot loader reports; a mismatch with the selected name is logged with the
// detected name or the raw id.
constexpr uint32_t kLpc2131 = 196353;
constexpr uint32_t kLpc2129 = 33685267;
constexpr uint32_t kLpc2132 = 196369;
constexpr uint32_t kLpc2148 = 67305253;
// Reset on group 1 bit 1, boot-select on group 1 bit 2, UART 1, 12 MHz.
const std::array<int32_t, 6> kWiring{1, 1, 1, 1, 2, 12000};

std::vector<uint32_t> Sectors(int count, uint32_t size) { return std::vector<uint32_t>(count, size); }

// Fixture that connects a simulated LPC boot loader to the simulated board's UART and output group
// 1.
class LpcBoard : public ProgrammerBoard {
protected:
    void Attach(uint32_t partId, std::vector<uint32_t> sectors) {
        // Replies from the model are wrapped as UART packets and sent back through the board, so
        // the driver receives them as serial input.
        lpc = std::make_shared<qtxsim::LpcIspModel>(partId, std::move(sectors), [this](const Bytes& out) {
            board.SendPacket(qtxsim::Qtx80Model::UartPacket(out));
        });
        // The simulator's thread may still be in a call when the test ends:
        // each call holds the device it reaches.
        model->SetUartDevice([device = lpc](const Bytes& data) { device->OnUartData(data); });
        // Only group 1 is watched. Its low two bits are recorded in pins and passed on as the
        // model's two pin levels.
        model->SetOutputObserver([this, device = lpc](uint8_t group, uint16_t word) {
            if (group != 1) return;
            pins.push_back(word & 3);
            device->OnPins(word & 1, word & 2);
        });
        // Runs inside Attach, so the UART is configured before any test configures the programmer.
        ASSERT_EQ(driver->ConfigSerial(1, 38400, 0, 0, 0, 0, 0, 0, kEolCrLf, true), kHwOk);
    }
    // The base teardown runs first. The callbacks are then cleared so the simulator's thread stops
    // calling into this fixture and its pins, and only after that is the fixture's reference to
    // the model released.
    void TearDown() override {
        ProgrammerBoard::TearDown();
        model->SetUartDevice(nullptr);
        model->SetOutputObserver(nullptr);
        lpc.reset();
    }

    std::vector<uint16_t> pins;   // the simulator's thread only, read after the run
    std::shared_ptr<qtxsim::LpcIspModel> lpc;
};

// An image of `count` bytes from 0 whose vectors are seven 0xEA000006 words.
std::vector<uint8_t> Firmware(size_t count) {
    // Filler bytes i*13+1 are overwritten at 0..31 by eight little-endian words: seven copies of
    // 0xEA000006, and 0x12345678 as word 5 at 0x14..0x17.
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    for (int w = 0; w < 8; ++w) {
        const uint32_t v = w == 5 ? 0x12345678u : 0xEA000006u;
        for (int k = 0; k < 4; ++k) bytes[w * 4 + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    return bytes;
}


TEST_F(LpcBoard, FlashEqualsTheImageWithTheVectorWordFixed) {
    Attach(kLpc2131, Sectors(8, 0x1000));
    const std::vector<uint8_t> image = Firmware(5000);
    const std::string file = dir.Write("fw.hex", HexRecords(0, image) + HexRecords(0x7000, {0xAB, 0xCD}) + HexEnd());
    ASSERT_EQ(driver->ConfigProgrammer(0, u"LPC2131", 0, kWiring, 0, false, false), kHwOk);
    ASSERT_EQ(Program(0, file), kHwOk);
    EXPECT_EQ(driver->GetHexFile(0), platform::ToUtf16(file));

    uint32_t vectors = 0;
    // Sums the eight vector words as uint32_t. The total wraps to 0 only because word 5 in flash
    // differs from the image and balances the other seven.
    for (uint32_t a = 0; a < 32; a += 4)
        vectors += lpc->Flash(a) | lpc->Flash(a + 1) << 8 | lpc->Flash(a + 2) << 16 | static_cast<uint32_t>(lpc->Flash(a + 3)) << 24;
    EXPECT_EQ(vectors, 0u);
    for (uint32_t a = 0; a < image.size(); ++a) {
        // Skips word 5, the rewritten one; every other byte must match the image.
        if (a >= 0x14 && a < 0x18) continue;
        ASSERT_EQ(lpc->Flash(a), image[a]) << a;
    }
    // The 5000 bytes end at address 4999, so the next byte stays erased, while the two bytes at
    // 0x7000 land in sector 7.
    EXPECT_EQ(lpc->Flash(5000), 0xFF);
    EXPECT_EQ(lpc->Flash(0x7001), 0xCD);
    // Reset and boot-select: into the boot loader, then reset to run.
    ASSERT_TRUE(lpc->WaitForResets(2, 2000));
    // One boot-loader entry and a running device show that only the first reset used boot-select,
    // and the pins end with both bits low.
    EXPECT_EQ(lpc->BootEntries(), 1);
    EXPECT_TRUE(lpc->Running());
    EXPECT_EQ(pins.back(), 0);

    // Progress ends at 100 % and is then cleared.
    {
        std::lock_guard<std::mutex> g(reports.lock);
        ASSERT_GE(reports.progress.size(), 2u);
        EXPECT_EQ(reports.progress[reports.progress.size() - 2], "Programming 100");
        EXPECT_EQ(reports.progress.back(), " 0");
    }
    EXPECT_TRUE(reports.Logged("0:Bootloader version = 2.13"));
    EXPECT_TRUE(reports.Logged("0:Erasing"));
    // Each step of a block is a log line of its own; a block without data has only its heading.
    const std::vector<std::string> log = reports.Log();
    const auto steps = [](const std::string& heading) {
        return std::vector<std::string>{"0:" + heading, "0:Xmit", "0:.", "0:Prepare", "0:Write"};
    };
    const auto holds = [&](const std::vector<std::string>& run) {
        return std::search(log.begin(), log.end(), run.begin(), run.end()) != log.end();
    };
    EXPECT_TRUE(holds(steps("  Sector  0 (0x00000000-0x00000FFF): "))) << testing::PrintToString(log);
    EXPECT_TRUE(holds({"0:  Sector  2 (0x00002000-0x00002FFF): ", "0:  Sector  3 (0x00003000-0x00003FFF): "}));
    EXPECT_TRUE(holds(steps("  Sector  7 (0x00007000-0x00007FFF): ")));
    const std::vector<std::string> lines = lpc->Lines();
    // 5000 bytes fill sector 0 (4096 bytes) and 904 bytes of sector 1, and with the two bytes in
    // sector 7 that makes three copies to flash. All of them follow a single erase of sectors 0 to
    // 7.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "E 0 7"), 1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("C "); }), 3);
}

// 8192 bytes at 45 per line take ceil(8192 / 45) = 183 lines, and a checksum after every 20 lines
// gives ceil(183 / 20) = 10.
TEST_F(LpcBoard, AFullRamBlockGoesOutIn183LinesWithTenChecksums) {
    Attach(kLpc2129, Sectors(17, 0x2000));
    const std::string file = dir.Write("fw.hex", HexRecords(0x2000, std::vector<uint8_t>(8192, 0x5A)) + HexEnd());
    ASSERT_EQ(driver->ConfigProgrammer(0, u"LPC2129", 0, kWiring, 0, false, false), kHwOk);
    ASSERT_EQ(Program(0, file), kHwOk);
    EXPECT_EQ(lpc->ChecksumExchanges(), 10);
    EXPECT_EQ(lpc->Flash(0x2000 + 8191), 0x5A);
}

struct ProgressCase {
    const char* what;
    std::string hex;
};

std::ostream& operator<<(std::ostream& out, const ProgressCase& c) { return out << c.what; }

class LpcProgress : public LpcBoard, public testing::WithParamInterface<ProgressCase> {};

// The figure counts what this run writes, wherever in the flash it lies.
TEST_P(LpcProgress, RisesStepByStepFromZeroToOneHundred) {
    // The LPC2148: 8 sectors of 4 KB, 14 of 32 KB, 5 of 4 KB.
    std::vector<uint32_t> sectors = Sectors(8, 0x1000);
    // Builds the LPC2148 layout: 4 KB sectors 0-7, 32 KB sectors 8-21, then 4 KB sectors 22-26.
    for (const uint32_t size : Sectors(14, 0x8000)) sectors.push_back(size);
    for (const uint32_t size : Sectors(5, 0x1000)) sectors.push_back(size);
    Attach(kLpc2148, sectors);
    const std::string file = dir.Write("fw.hex", GetParam().hex);
    ASSERT_EQ(driver->ConfigProgrammer(0, u"LPC2148", 0, kWiring, 0, false, false), kHwOk);
    ASSERT_EQ(Program(0, file), kHwOk);

    std::vector<int> figures;
    {
        std::lock_guard<std::mutex> g(reports.lock);
        const std::string text = "Programming ";
        for (const std::string& report : reports.progress)
            if (report.starts_with(text)) figures.push_back(std::stoi(report.substr(text.size())));
    }
    // A figure follows each checksum, which covers at most 20 lines of 45
    // bytes of the 4 KB blocks that were copied to flash.
    const std::vector<std::string> lines = lpc->Lines();
    const auto blocks =
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("C "); });
    ASSERT_GT(blocks, 0);
    // Ceiling of the percentage that one checksum's 900 bytes make of all copied bytes. Five
    // copies for the 20000-byte image give 90000 / 20480, rounded up to 5; two copies give 90000 /
    // 8192, rounded up to 11.
    const int64_t largestStep = (20 * 45 * 100 + blocks * 4096 - 1) / (blocks * 4096);
    ASSERT_FALSE(figures.empty());
    // The first figure is 0 and the last 100, with no figure falling back or jumping more than
    // largestStep.
    EXPECT_EQ(figures.front(), 0);
    EXPECT_EQ(figures.back(), 100);
    for (size_t i = 1; i < figures.size(); ++i) {
        EXPECT_GE(figures[i], figures[i - 1]) << testing::PrintToString(figures);
        EXPECT_LE(figures[i] - figures[i - 1], largestStep) << testing::PrintToString(figures);
    }
}

// HexUpper(7) puts the 4 KB at 0x78000, the start of sector 22 in the layout above, far from the
// 64 bytes in sector 0.
INSTANTIATE_TEST_SUITE_P(Images, LpcProgress,
                         testing::Values(ProgressCase{"20000 bytes from 0", HexRecords(0, Firmware(20000)) + HexEnd()},
                                         ProgressCase{"64 bytes at 0 and 4 KB at 0x78000",
                                                      HexRecords(0, Firmware(64)) + HexUpper(7) +
                                                          HexRecords(0x8000, std::vector<uint8_t>(4096, 0x5A)) +
                                                          HexEnd()}),
                         [](const testing::TestParamInfo<ProgressCase>& info) { return CaseName(info.param.what); });

// inject alters the model before the run, and result is the code Program must return.
struct LpcFault {
    const char* what;
    std::function<void(qtxsim::LpcIspModel&)> inject;
    int32_t result;
    const char* logged;   // "" for none
};

class LpcFaults : public LpcBoard, public testing::WithParamInterface<LpcFault> {};

TEST_P(LpcFaults, EndTheRunWithTheirCode) {
    Attach(kLpc2131, Sectors(8, 0x1000));
    GetParam().inject(*lpc);
    const std::string file = dir.Write("fw.hex", HexRecords(0, Firmware(100)) + HexEnd());
    ASSERT_EQ(driver->ConfigProgrammer(0, u"LPC2131", 0, kWiring, 0, false, false), kHwOk);
    EXPECT_EQ(Program(0, file), GetParam().result);
    // An empty logged string skips the log check.
    if (*GetParam().logged) {
        EXPECT_TRUE(reports.Logged(GetParam().logged)) << testing::PrintToString(reports.Log());
    }
    // After a failed run, the channel reports no hex file.
    if (GetParam().result != kHwOk) {
        EXPECT_EQ(driver->GetHexFile(0), u"");
    }
}

// The copy delays bracket the programmer's wait: 2000 ms times out on sector 0, while 1000 ms
// still completes. A resent checksum ends the run with kHwBadValue, and a silent or short sync
// never reaches boot mode.
INSTANTIATE_TEST_SUITE_P(
    Faults, LpcFaults,
    testing::Values(
        LpcFault{"silence", [](qtxsim::LpcIspModel& m) { m.SetSilent(true); }, kHwNotInBootMode, ""},
        LpcFault{"short sync", [](qtxsim::LpcIspModel& m) { m.ShortenSync(true); }, kHwNotInBootMode, ""},
        LpcFault{"other part", [](qtxsim::LpcIspModel& m) { m.SetPartId(kLpc2132); }, kHwUnknownDevice,
                 "1:Invalid target device. Expecting 'LPC2131'. Detected 'LPC2132'"},
        LpcFault{"unknown id", [](qtxsim::LpcIspModel& m) { m.SetPartId(12345); }, kHwUnknownDevice,
                 "1:Invalid target device. Expecting 'LPC2131'. Detected Id = 12345"},
        LpcFault{"resend", [](qtxsim::LpcIspModel& m) { m.ResendChecksum(1); }, kHwBadValue,
                 "1:Checksum error during transmit of sector 0 data to RAM"},
        LpcFault{"slow copy", [](qtxsim::LpcIspModel& m) { m.DelayCopy(2000); }, kHwRxTimeout,
                 "1:Unable to write to sector 0"},
        LpcFault{"copy late but in time", [](qtxsim::LpcIspModel& m) { m.DelayCopy(1000); }, kHwOk, "0:Erasing"}),
    [](const testing::TestParamInfo<LpcFault>& info) { return CaseName(info.param.what); });

// The aborter waits for the boot-loader entry and aborts in the pause that follows. The run must
// still end as aborted before any command line reaches the model.
TEST_F(LpcBoard, AnAbortInAPauseIsKeptForTheRun) {
    Attach(kLpc2131, Sectors(8, 0x1000));
    const std::string file = dir.Write("fw.hex", HexRecords(0, Firmware(100)) + HexEnd());
    ASSERT_EQ(driver->ConfigProgrammer(0, u"LPC2131", 0, kWiring, 0, false, false), kHwOk);
    std::thread aborter([&] {
        while (lpc->BootEntries() == 0) std::this_thread::yield();
        driver->Abort(true);
    });
    EXPECT_EQ(Program(0, file), kHwAborted);
    aborter.join();
    const std::vector<std::string> lines = lpc->Lines();
    EXPECT_TRUE(lines.empty()) << testing::PrintToString(lines);
}

TEST_F(LpcBoard, PartIdsAboveTwoToThe31Match) {
    // This id exceeds 2^31, so it would be negative as a signed 32-bit value, yet it must still
    // match LPC2104 with 15 sectors of 8 KB.
    Attach(4293984018u, Sectors(15, 0x2000));
    const std::string file = dir.Write("fw.hex", HexRecords(0, Firmware(64)) + HexEnd());
    ASSERT_EQ(driver->ConfigProgrammer(0, u"LPC2104", 0, kWiring, 0, false, false), kHwOk);
    EXPECT_EQ(Program(0, file), kHwOk);
    EXPECT_EQ(lpc->Flash(40), Firmware(64)[40]);
}

TEST_F(LpcBoard, AFailedSetupLeavesNoProgrammer) {
    Attach(kLpc2131, Sectors(8, 0x1000));
    ASSERT_EQ(driver->ConfigProgrammer(0, u"LPC2131", 0, kWiring, 0, false, false), kHwOk);
    // The failed reconfiguration also removes the programmer set up just before it, so Program
    // answers kHwNoProgrammer.
    EXPECT_EQ(driver->ConfigProgrammer(0, u"LPC2999", 0, kWiring, 0, false, false), kHwUnknownDevice);
    EXPECT_EQ(Program(0, dir.Write("fw.hex", HexEnd())), kHwNoProgrammer);
}

TEST(LpcProgrammer, FrequencyInHertzIsTakenAsKilohertz) {
    Reports reports;
    TQtxDriverCallbacks callbacks;
    callbacks.logLine = &Reports::OnLog;
    callbacks.context = &reports;
    TQtxDriver driver(&callbacks, nullptr, true, false);
    // 12000000 arrives where kilohertz are expected; the programmer logs the line shown below and
    // takes the crystal as 12000.
    TLPC21xxProgrammer programmer(0, &driver, 1, {1, 1}, {1, 2}, 12000000);
    EXPECT_EQ(programmer.CrystalKhz(), 12000);
    EXPECT_EQ(reports.Log(), std::vector<std::string>{"1:The frequency must be specified in kHz"});
    EXPECT_EQ(programmer.SelectPart("LPC2131"), kHwOk);
    // Part names match only in the case given.
    EXPECT_EQ(programmer.SelectPart("lpc2131"), kHwUnknownDevice);
}

TEST(LpcProgrammer, UuencodesLinesWithBackquoteForZero) {
    const uint8_t zeros[3] = {0, 0, 0};
    // A line starts with 32 plus the byte count ('#' for 3, 'M' for 45), and each 6-bit group
    // becomes 32 plus its value, with 0 written as '`' instead of a space. 'C','a','t' split into
    // 16, 54, 5 and 52, which gives "0V%T".
    EXPECT_EQ(TLPC21xxProgrammer::EncodeLine(zeros, 3), "#````\n");
    const uint8_t abc[3] = {'C', 'a', 't'};
    EXPECT_EQ(TLPC21xxProgrammer::EncodeLine(abc, 3), "#0V%T\n");
    std::vector<uint8_t> full(45, 0xFF);
    const std::string line = TLPC21xxProgrammer::EncodeLine(full.data(), 45);
    // 45 bytes make 15 groups of three, hence 60 characters, plus the count character and the
    // newline.
    EXPECT_EQ(line.size(), 1u + 60u + 1u);
    EXPECT_EQ(line[0], 'M');
}

TEST(LpcProgrammer, SectorLayouts) {
    struct Case {
        int32_t layout, sector;
        uint32_t start, size;
    };
    // Layout 1 is uniform 8 KB (14 × 0x2000 = 0x1C000). Layout 2 has 8 KB sectors up to 0x10000,
    // 64 KB for sectors 8 and 9, and 8 KB again from sector 10 to sector 16 at 0x3C000. Layout 3
    // is the LPC2148 list, with sector 21 the last 32 KB one at 0x70000.
    for (const Case& c : {Case{1, 14, 0x1C000, 0x2000}, Case{2, 8, 0x10000, 0x10000}, Case{2, 9, 0x20000, 0x10000},
                          Case{2, 16, 0x3C000, 0x2000}, Case{3, 7, 0x7000, 0x1000}, Case{3, 8, 0x8000, 0x8000},
                          Case{3, 21, 0x70000, 0x8000}, Case{3, 22, 0x78000, 0x1000}, Case{3, 26, 0x7C000, 0x1000}}) {
        EXPECT_EQ(TLPC21xxProgrammer::SectorStart(c.layout, c.sector), c.start) << c.layout << "/" << c.sector;
        EXPECT_EQ(TLPC21xxProgrammer::SectorSize(c.layout, c.sector), c.size) << c.layout << "/" << c.sector;
    }
}

}  // namespace
}  // namespace calvex::test
