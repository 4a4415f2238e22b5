// PIC devices programmed through the QTX80 driver's programmer port, end
// to end against the simulated board and a simulated PIC.
#include "ProgrammerFixture.h"

#include <ostream>
#include <thread>

#include "PicMemory.h"
#include "ScopedSeam.h"
#include "link/VelPicComm.h"
#include "programmers/Pic2ThwError.h"
#include "programmers/PicProgrammer.h"

namespace calvex::test {
namespace {

// Builds `count` bytes where byte i is seed + 7*i, truncated to 8 bits. With fourteenBit, each odd
// byte keeps only its low six bits. For example, seed 3 at i = 9 gives 66 (0x42), which is masked
// to 0x02.
std::vector<uint8_t> Pattern(size_t count, uint8_t seed, bool fourteenBit = false) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
        if (fourteenBit && i % 2 == 1) bytes[i] &= 0x3F;
    }
    return bytes;
}

// One device row for the parameterised tests: the device name given to ConfigProgrammer, the id
// word the simulated PIC answers with, the hex text written to the file, and the log line expected
// once the id matches.
struct Device {
    const char* name;
    uint16_t idWord;
    std::string hex;
    const char* detected;
};

const Device& Pic16F877A() {
    // The id word is 226 (0xE2) shifted left four bits, with 1 in the low bits. The detected line
    // expects exactly that: "0x0e2, rev. 1". The odd bytes of each PIC16 pattern are masked to six
    // bits.
    static const Device d{"PIC16F877A", 226 << 4 | 1,
                          ";pic16\n" + HexRecords(0x0000, Pattern(100, 3, true)) +
                              HexRecords(0x0800, Pattern(16, 9, true)) + HexData(0x4200, {0x11, 0x00, 0x22, 0x00}) +
                              HexData(0x400E, {0x72, 0x3F}) + HexEnd(),
                          "0:Correct processor detected (0x0e2, rev. 1)"};
    return d;
}

const Device& Pic18F4520() {
    // The id word 264 << 4 | 2 is what the detected line reads back as 0x108, rev. 2. The first
    // record holds 200 bytes from 0, which is the 0000h..00C7h block named by the flipped-cell
    // fault below.
    static const Device d{"PIC18F4520", 264 << 4 | 2,
                          HexRecords(0x0000, Pattern(200, 1)) + HexUpper(0x00F0) + HexRecords(0x0010, Pattern(40, 5)) +
                              HexUpper(0x0030) + HexRecords(0x0000, Pattern(14, 0x40)) + HexEnd(),
                          "0:Correct processor detected (0x108, rev. 2)"};
    return d;
}

const Device& Pic24HJ256GP610A() {
    // Here the id word is not shifted: 1907 is 0x773, and the detected line shows rev. 0.
    static const Device d{
        "PIC24HJ256GP610A", 1907,
        HexRecords(0x0200, Pattern(400, 2)) + HexUpper(0x01F0) + HexRecords(0x0000, Pattern(8, 0x20)) + HexEnd(),
        "0:Correct processor detected (0x773, rev. 0)"};
    return d;
}

// One long block full of data: its last piece ends in data too.
const Device& Pic24OneFullBlock() {
    // 256 bytes from 0 with nothing else. The last of its three long-write pieces therefore
    // carries data, as the lost-reply row for the last piece needs.
    static const Device d{"PIC24HJ256GP610A", 1907, HexRecords(0x0000, Pattern(256, 1)) + HexEnd(),
                          "0:Correct processor detected (0x773, rev. 0)"};
    return d;
}

// Each instance runs against one Device pointer from the Devices list below. ProgrammerBoard
// supplies the driver, the simulated pic, the temp dir and the report log.
class PicProgramming : public ProgrammerBoard, public testing::WithParamInterface<const Device*> {};

TEST_P(PicProgramming, DeviceMemoryEqualsTheImage) {
    const Device& device = *GetParam();
    pic.SetIdWord(device.idWord);
    const std::string file = dir.Write("fw.hex", device.hex);
    ASSERT_EQ(driver->ConfigProgrammer(1, platform::ToUtf16(device.name), 0, {}, 0, false, false), kHwOk);
    ASSERT_EQ(Program(1, file), kHwOk);
    EXPECT_EQ(driver->GetHexFile(1), platform::ToUtf16(file));
    EXPECT_EQ(driver->GetProgrammerState(1), 0);
    EXPECT_FALSE(driver->ProgrammingBusy());

    PicMemory image(device.name, nullptr);
    ASSERT_EQ(image.Load(file, u""), PicMemory::kLoaded);
    // For family 25, every byte whose index has its low two bits set to 3 is skipped in both loops
    // below. The simulated target is not compared at those indexes.
    const bool wide = image.GetFamily() == 25;
    int compared = 0;
    for (int32_t i = image.program.first; i <= image.program.last; ++i) {
        if (wide && (i & 3) == 3) continue;
        ASSERT_EQ(pic.Program(static_cast<uint32_t>(i)), image.program.bytes[i]) << "program " << i;
        ++compared;
    }
    // Guards against an image whose program range is empty or tiny, which would let the loop pass
    // without checking anything.
    EXPECT_GT(compared, 100);
    // The EEPROM loop starts at no lower than 0. It runs only while the image has EEPROM data, so
    // a device without any does no comparisons.
    for (int32_t i = std::max(0, image.eeprom.first); i <= image.eeprom.last && image.eeprom.HasData(); ++i)
        EXPECT_EQ(pic.Eeprom(static_cast<uint32_t>(i)), image.eeprom.bytes[i]) << "eeprom " << i;
    // For family 25, the config address plus offset is halved to give the target's config index.
    // Otherwise it is used as it stands.
    const uint32_t configBase =
        wide ? (image.GetConfigAddress() + image.config.first) / 2 : image.GetConfigAddress() + image.config.first;
    for (int32_t i = image.config.first; i <= image.config.last; ++i)
        EXPECT_EQ(pic.Config(configBase + (i - image.config.first)), image.config.bytes[i]) << "config " << i;

    const auto log = reports.Log();
    // The log must open with the hex read and end with Ready. The other steps are only required to
    // appear somewhere in between.
    EXPECT_EQ(log.front(), "0:Reading HEX file");
    EXPECT_TRUE(reports.Logged(device.detected));
    EXPECT_TRUE(reports.Logged("0:Erasing Flash"));
    EXPECT_TRUE(reports.Logged("0:Programming Flash Memory"));
    EXPECT_EQ(log.back(), "0:Ready");
    // After a successful run the last programmer command seen must be the end-programming command.
    EXPECT_EQ(LastProgrammerCommand(2), PicProgrammer::kEndProgramming);
    EXPECT_EQ(pic.BadChecksums(), 0);
}

// Tests are named after each device's name, so a failing case shows which PIC it was.
INSTANTIATE_TEST_SUITE_P(Devices, PicProgramming, testing::Values(&Pic16F877A(), &Pic18F4520(), &Pic24HJ256GP610A()),
                         [](const testing::TestParamInfo<const Device*>& info) {
                             return std::string(info.param->name);
                         });

TEST_F(ProgrammerBoard, NoCommandPacketBetweenTheSequenceAndItsEnd) {
    const std::string file = dir.Write("fw.hex", Pic18F4520().hex);
    ASSERT_EQ(driver->ConfigProgrammer(1, u"PIC18F4520", 0, {}, 0, false, false), kHwOk);
    ASSERT_EQ(Program(1, file), kHwOk);
    const std::vector<Bytes> packets = Wire();
    // The sequence starts with the second select; the device id read is before it.
    std::vector<size_t> selects, ends;
    // Records the index of every select and every end-programming packet sent over the wire during
    // the run.
    for (size_t i = 0; i < packets.size(); ++i) {
        if (packets[i][0] == PicProgrammer::kSelect) selects.push_back(i);
        if (packets[i][0] == PicProgrammer::kEndProgramming) ends.push_back(i);
    }
    // Exactly two selects are expected: the one before the device id read, then the one that opens
    // the sequence.
    ASSERT_EQ(selects.size(), 2u);
    ASSERT_FALSE(ends.empty());
    // Every packet from the second select through the last end must have a first byte of 15 or
    // less. A higher first byte anywhere in that window counts as a command packet mixed into the
    // sequence.
    for (size_t i = selects[1]; i <= ends.back(); ++i) EXPECT_LE(packets[i][0], 15) << "packet " << i;
}

TEST_F(ProgrammerBoard, LongBlocksGoOutInThreePieces) {
    pic.SetIdWord(1907);
    const std::string file = dir.Write("fw.hex", HexRecords(0x0000, Pattern(256, 1)) + HexEnd());
    ASSERT_EQ(driver->ConfigProgrammer(2, u"PIC24HJ256GP610A", 0, {}, 0, false, false), kHwOk);
    ASSERT_EQ(Program(2, file), kHwOk);
    std::vector<std::pair<int, size_t>> pieces;  // phase, data bytes
    for (const Bytes& p : Wire())
        if (p[0] == PicProgrammer::kWriteLong) pieces.emplace_back(p[1], p[2] | p[3] << 8);
    // On this family every fourth byte is skipped, so 256 image bytes leave 192 to send. They go
    // out as pieces of 72 + 72 + 48.
    EXPECT_EQ(pieces, (std::vector<std::pair<int, size_t>>{{1, 72}, {2, 72}, {3, 48}}));
}

TEST_F(ProgrammerBoard, ErasedBlocksAreNotSent) {
    pic.SetIdWord(Pic16F877A().idWord);
    std::vector<uint8_t> bytes(64, 0xFF);
    // Only byte 40 differs from the erased value 0xFF, so exactly one write is expected.
    bytes[40] = 0x12;
    const std::string file = dir.Write("fw.hex", HexRecords(0x0000, bytes) + HexEnd());
    ASSERT_EQ(driver->ConfigProgrammer(1, u"PIC16F877A", 0, {}, 0, false, false), kHwOk);
    ASSERT_EQ(Program(1, file), kHwOk);
    std::vector<uint32_t> written;
    for (const Bytes& p : Wire())
        if (p[0] == PicProgrammer::kWriteProgram) written.push_back(p[2] | p[3] << 8);
    // Block size 16, two blocks a packet: only the packet holding 40 goes out.
    EXPECT_EQ(written, std::vector<uint32_t>{32});
    // The image has no EEPROM data, so the EEPROM step is not logged at all.
    EXPECT_FALSE(reports.Logged("0:Programming Eeprom Memory"));
}

// One fault row: the test name, a hook that sets up the fault on the simulated PIC, the expected
// result of Program, and a log prefix that must start some log line.
struct Fault {
    const char* what;
    std::function<void(qtxsim::PicTargetModel&)> inject;
    int32_t result;
    const char* logged;  // the start of a log line
    // Shorter for a target that stops answering: the run then waits that
    // long, not the programmer's seconds.
    uint32_t waitCapMs = UINT32_MAX;
};

class PicFault : public ProgrammerBoard, public testing::WithParamInterface<Fault> {};

TEST_P(PicFault, EndsTheRunWithItsMessageAndCommandEight) {
    // Caps the board's waits at the row's waitCapMs. Rows that keep the default UINT32_MAX leave
    // the cap unlimited.
    testsupport::ScopedSeam<uint32_t> waits(BoardWaitCapMs(), GetParam().waitCapMs);
    GetParam().inject(pic);
    const std::string file = dir.Write("fw.hex", Pic18F4520().hex);
    ASSERT_EQ(driver->ConfigProgrammer(1, u"PIC18F4520", 0, {}, 0, false, false), kHwOk);
    EXPECT_EQ(Program(1, file), GetParam().result);
    const auto log = reports.Log();
    const std::string prefix = GetParam().logged;
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.starts_with(prefix); }))
        << testing::PrintToString(log);
    EXPECT_FALSE(driver->ProgrammingBusy());
    // A failed run must clear the hex file recorded for port 1. A run that succeeds keeps it.
    if (GetParam().result != kHwOk) {
        EXPECT_EQ(driver->GetHexFile(1), u"");
    }
    const std::vector<uint8_t> commands = pic.Commands();
    // The check on the last command only runs when the target saw two selects, meaning the run
    // reached the sequence. A fault during the id read stops the run before that point.
    if (std::count(commands.begin(), commands.end(), PicProgrammer::kSelect) == 2) {
        // The sequence's end follows its first command 8.
        EXPECT_EQ(LastProgrammerCommand(2), PicProgrammer::kEndProgramming);
    }
}

// The flipped cell at 0x21 lies in the first 200-byte record, which gives the block range
// 0000h..00C7h. The wrong id 263 << 4 reads back as 0x107 against the expected 0x108. A short
// reply during the id read gives kHwProgrammingComms rather than kHwAborted. A config reply
// delayed by 1500 ms still ends in Ready.
INSTANTIATE_TEST_SUITE_P(
    Faults, PicFault,
    testing::Values(
        // A failed sequence ends the command as aborted; its log line tells why.
        Fault{"silent at erase", [](qtxsim::PicTargetModel& m) { m.IgnoreCommand(PicProgrammer::kErase); }, kHwAborted,
              "1:Timeout while 'erasing Flash'", 300},
        Fault{"short write reply", [](qtxsim::PicTargetModel& m) { m.ShortenCommand(PicProgrammer::kWriteProgram); },
              kHwAborted, "1:Communication error while 'programming Flash Memory'"},
        Fault{"flipped cell", [](qtxsim::PicTargetModel& m) { m.FlipProgramCell(0x21, 0x04); }, kHwAborted,
              "1:Verify on checksum failed (Block=0000h..00C7h: Exp="},
        Fault{"wrong id", [](qtxsim::PicTargetModel& m) { m.SetIdWord(263 << 4); }, kHwAborted,
              "1:Invalid target device id (expected=0x108, read=0x107)"},
        Fault{"short id reply", [](qtxsim::PicTargetModel& m) { m.ShortenCommand(PicProgrammer::kReadProgram); },
              kHwProgrammingComms, "1:Communication error while 'reading Device ID'"},
        Fault{"config reply late but in time",
              [](qtxsim::PicTargetModel& m) { m.DelayCommand(PicProgrammer::kWriteConfig, 1500); }, kHwOk, "0:Ready"}),
    [](const testing::TestParamInfo<Fault>& info) { return CaseName(info.param.what); });

// A request whose reply is lost after the target did it: a repeat that puts
// the same bytes at the same place is sent, one that the target would take
// as more data (a long block's piece) fails the programming with the
// time-out. Either way the target holds the image's data or the run fails.
struct LostReply {
    // The name printed for the case and used for the test name.
    const char* what;
    // A function pointer rather than a Device, so that the statically built rows are created only
    // when a test asks for them.
    const Device& (*device)();
    uint8_t command;  // none: every reply comes
    // Counts only this command's packets. For example, 2 for kSelect is the select that opens the
    // sequence, since the first select comes before the id read.
    int nth;          // of the command's packets in the run
    // Whether the run is expected to end in kHwOk. When false, it must fail with the
    // Flash-programming time-out.
    bool done;
};

// Lets gtest print a row by its name instead of dumping its bytes and function pointer.
void PrintTo(const LostReply& r, std::ostream* os) { *os << r.what; }

// The value meaning no reply is lost. The test checks for it before calling LoseReply.
constexpr uint8_t kEveryReply = 0;

class PicLostReply : public ProgrammerBoard, public testing::WithParamInterface<LostReply> {};

// Each cell the target holds has its image byte (erased ones padding a
// block), and each image byte sent is in its cell.
void ExpectProgramIsTheImage(const qtxsim::PicTargetModel& pic, const PicMemory& image) {
    const bool wide = image.GetFamily() == 25;
    // Every cell the target holds must lie within the image and match its byte, so padding written
    // into a block must equal the image's erased value.
    for (const auto& [address, value] : pic.ProgramCells()) {
        ASSERT_LT(address, image.program.bytes.size()) << "a cell beyond the device";
        EXPECT_EQ(value, image.program.bytes[address]) << "program " << address;
    }
    // The opposite direction: each image byte must be in its cell, skipping the same index-3 bytes
    // on family 25 as the main test does.
    for (int32_t i = image.program.first; i <= image.program.last; ++i) {
        if (wide && (i & 3) == 3) continue;
        EXPECT_EQ(pic.Program(static_cast<uint32_t>(i)), image.program.bytes[i]) << "program " << i;
    }
}

TEST_P(PicLostReply, IsSentAgainOnlyWhereTheRepeatChangesNothing) {
    const Device& device = GetParam().device();
    pic.SetIdWord(device.idWord);
    // Drops the reply to the nth packet of the chosen command, after the target has already acted
    // on it.
    if (GetParam().command != kEveryReply) pic.LoseReply(GetParam().command, GetParam().nth);
    const std::string file = dir.Write("fw.hex", device.hex);
    ASSERT_EQ(driver->ConfigProgrammer(1, platform::ToUtf16(device.name), 0, {}, 0, false, false), kHwOk);
    const int32_t result = Program(1, file);
    EXPECT_EQ(result, GetParam().done ? kHwOk : kHwAborted) << testing::PrintToString(reports.Log());
    if (!GetParam().done) {
        EXPECT_TRUE(reports.Logged("1:Timeout while 'programming Flash Memory'"))
            << testing::PrintToString(reports.Log());
    }
    // The target's memory is compared only after a successful run. A failed run has already been
    // checked through its log line.
    if (result != kHwOk) return;
    PicMemory image(device.name, nullptr);
    ASSERT_EQ(image.Load(file, u""), PicMemory::kLoaded);
    ExpectProgramIsTheImage(pic, image);
    // EEPROM is checked as well, since a lost reply to an EEPROM write must still leave the right
    // bytes.
    for (int32_t i = image.eeprom.first; i <= image.eeprom.last && image.eeprom.HasData(); ++i)
        EXPECT_EQ(pic.Eeprom(static_cast<uint32_t>(i)), image.eeprom.bytes[i]) << "eeprom " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PicLostReply,
    testing::Values(LostReply{"every reply comes (control)", Pic16F877A, kEveryReply, 0, true},
                    LostReply{"every reply comes, long blocks (control)", Pic24HJ256GP610A, kEveryReply, 0, true},
                    LostReply{"the sequence's select", Pic16F877A, PicProgrammer::kSelect, 2, true},
                    LostReply{"the erase", Pic16F877A, PicProgrammer::kErase, 1, true},
                    LostReply{"an EEPROM write", Pic16F877A, PicProgrammer::kWriteEeprom, 1, true},
                    LostReply{"a program write", Pic16F877A, PicProgrammer::kWriteProgram, 2, true},
                    LostReply{"a config write", Pic16F877A, PicProgrammer::kWriteConfig, 1, true},
                    // Blocks of three pieces.
                    LostReply{"a long block's middle piece", Pic24HJ256GP610A, PicProgrammer::kWriteLong, 2, false},
                    LostReply{"a full long block's last piece", Pic24OneFullBlock, PicProgrammer::kWriteLong, 3,
                              false}),
    [](const testing::TestParamInfo<LostReply>& info) { return CaseName(info.param.what); });

TEST_F(ProgrammerBoard, AbortMidRunEndsWithCommandEightAndFreesTheLink) {
    // Each program write is delayed 100 ms, so the run is still writing when the aborter reacts.
    pic.DelayCommand(PicProgrammer::kWriteProgram, 100);
    const std::string file = dir.Write("fw.hex", HexRecords(0x0000, Pattern(2048, 1)) + HexEnd());
    ASSERT_EQ(driver->ConfigProgrammer(1, u"PIC18F4520", 0, {}, 0, false, false), kHwOk);
    std::thread aborter([&] {
        // Counts the program writes the simulated PIC has received so far. The aborter spins on
        // this count until it reaches 3.
        const auto writes = [&] {
            const auto c = pic.Commands();
            return std::count(c.begin(), c.end(), PicProgrammer::kWriteProgram);
        };
        while (writes() < 3) std::this_thread::yield();
        driver->Abort(true);
    });
    // The result arrives only after the aborter has called Abort. The join below then waits for
    // that thread to finish.
    EXPECT_EQ(Program(1, file), kHwAborted);
    aborter.join();
    EXPECT_TRUE(reports.Logged("1:Interrupted while 'programming Flash Memory'"));
    EXPECT_FALSE(driver->ProgrammingBusy());
    // After the abort the driver must go back to sending packets to the board: at least two more
    // within 3 s.
    const size_t before = board.ReceivedCount();
    EXPECT_TRUE(board.WaitForPackets(before + 2, 3000)) << "polls resume";
    EXPECT_EQ(LastProgrammerCommand(2), PicProgrammer::kEndProgramming);
}

TEST_F(ProgrammerBoard, AnAbortWhileReadingTheIdIsTheProgrammersOwnAbort) {
    // The PIC never answers command 1, so the run waits on the id read until the abort arrives.
    pic.IgnoreCommand(PicProgrammer::kReadProgram);  // a PIC18 reads its id with command 1
    const std::string file = dir.Write("fw.hex", Pic18F4520().hex);
    ASSERT_EQ(driver->ConfigProgrammer(1, u"PIC18F4520", 0, {}, 0, false, false), kHwOk);
    std::thread aborter([&] {
        // Waits up to 5 s for the first packet starting with kReadProgram, then aborts. If it
        // times out there is no abort and the expected result fails.
        if (board.WaitForPacketsStartingWith(PicProgrammer::kReadProgram, 1, 5000)) driver->Abort(true);
    });
    // An abort during the id read gives kHwProgrammingAborted, not the kHwAborted that an abort
    // during the sequence gives.
    EXPECT_EQ(Program(1, file), kHwProgrammingAborted);
    aborter.join();
    EXPECT_TRUE(reports.Logged("1:Interrupted while 'reading Device ID'")) << testing::PrintToString(reports.Log());
    EXPECT_FALSE(driver->ProgrammingBusy());
    EXPECT_EQ(driver->GetHexFile(1), u"");
}

TEST_F(ProgrammerBoard, BadHexLineIsReportedWithItsLine) {
    // The third line carries the non-hex character X in its checksum, so reading stops at that
    // line.
    const std::string file = dir.Write("fw.hex", HexData(0, {1}) + HexData(0x10, {2}) + ":0100200003DX\n" + HexEnd());
    ASSERT_EQ(driver->ConfigProgrammer(1, u"PIC18F4520", 0, {}, 0, false, false), kHwOk);
    EXPECT_EQ(Program(1, file), kHwHexInvalid);
    // Port 1 reports state 3 after the bad file. Port 2, which has no programmer, reports -1.
    EXPECT_EQ(driver->GetProgrammerState(1), 3);
    EXPECT_EQ(driver->GetProgrammerState(2), -1);
    // The file is refused before any packet reaches the target.
    EXPECT_TRUE(pic.Commands().empty());
}

// No row of the table leads there: the programmer is built by hand.
TEST_F(ProgrammerBoard, InternalProgModeErrorEndsTheRun) {
    struct Final {
        std::string text;
        int32_t result = 0;
    } final;
    bool ok = false;
    // The fourth argument, 5, is the value the final message reports as ProgMode. The callback
    // copies the text and result only when the finished flag is non-zero.
    PicProgrammer programmer("PIC18F4520", driver->ProgrammerChannel(), 0, 5, &ok, 0, 0, &final,
                             [](int32_t, std::u16string_view text, int32_t, int32_t finished, int32_t result, void* c) {
                                 if (finished) *static_cast<Final*>(c) = {platform::ToUtf8(text), result};
                             });
    ASSERT_TRUE(ok);
    ASSERT_EQ(programmer.Load(dir.Write("fw.hex", Pic18F4520().hex), u""), PicProgrammer::kOk);
    // Start returns kAborted, and the end-programming command is still sent afterwards.
    EXPECT_EQ(programmer.Start(false), PicProgrammer::kAborted);
    EXPECT_EQ(final.text, "Internal Error: ProgMode = 5 , Flash, 32");
    EXPECT_EQ(final.result, PicProgrammer::kAborted);
    EXPECT_EQ(LastProgrammerCommand(2), PicProgrammer::kEndProgramming);
}

// One set-up row: the port, the device kind, the supply and mode given to ConfigProgrammer, and
// the expected result.
struct SetupCase {
    const char* what;
    int32_t port;
    const char16_t* kind;
    int32_t supply;
    int32_t mode;
    int32_t result;
};

TEST_F(ProgrammerBoard, SetupChecksPortDeviceAndMode) {
    // Only port 1 accepts a PIC, or port 2 for the PIC18 in panel mode. LPC2131 on port 1 is
    // refused. An unrelated kind on port 7 and an unknown mode pass unchecked, giving kHwOk.
    for (const SetupCase& s : {SetupCase{"PIC on port 0", 0, u"PIC18F4520", 0, 0, kHwBadChannel},
                               SetupCase{"PIC on port 3", 3, u"PIC18F4520", 0, 0, kHwBadChannel},
                               SetupCase{"LPC2 on port 1", 1, u"LPC2131", 0, 0, kHwBadChannel},
                               SetupCase{"other kind", 7, u"AVR", 0, 0, kHwOk},
                               SetupCase{"unknown PIC", 1, u"PIC18F9999", 0, 0, kHwUnknownDevice},
                               SetupCase{"row without values", 1, u"PIC16F628A", 0, 0, kHwUnknownDevice},
                               SetupCase{"Vdd first on a type 2 PIC16", 1, u"PIC12F675", 0, 0, kHwVddFirstUnsupported},
                               SetupCase{"Vpp first on a PIC18", 1, u"PIC18F4520", 1, 1, kHwVppFirstUnsupported},
                               SetupCase{"Vpp first without supply", 1, u"PIC12F675", 0, 1, kHwNeedsSupply},
                               SetupCase{"Vpp first with supply", 1, u"PIC12F675", 2, 1, kHwOk},
                               SetupCase{"other mode", 2, u"PIC18F4520", 0, 7, kHwOk},
                               SetupCase{"a PIC18 in panel mode", 2, u"PIC18F2431", 0, 0, kHwOk}}) {
        EXPECT_EQ(driver->ConfigProgrammer(s.port, s.kind, s.supply, {}, s.mode, false, false), s.result) << s.what;
    }
    // A failed set-up leaves the port without a programmer.
    ASSERT_EQ(driver->ConfigProgrammer(1, u"PIC18F4520", 0, {}, 1, false, false), kHwVppFirstUnsupported);
    // After the failed set-up on port 1, Program finds no programmer and the port's state reads
    // -1.
    EXPECT_EQ(Program(1, "fw.hex"), kHwNoProgrammer);
    EXPECT_EQ(driver->GetProgrammerState(1), -1);
}

TEST_F(ProgrammerBoard, ProgramChecksFileAndPort) {
    std::u16string empty;
    // An empty path is refused as no hex file before any port check.
    EXPECT_EQ(driver->Program(1, empty, false), kHwNoHexFile);
    // Ports 0 and 2 have no programmer, while port 3 is not a valid channel at all.
    EXPECT_EQ(Program(0, "fw.hex"), kHwNoProgrammer);
    EXPECT_EQ(Program(3, "fw.hex"), kHwBadChannel);
    EXPECT_EQ(Program(2, "fw.hex"), kHwNoProgrammer);
    ASSERT_EQ(driver->ConfigProgrammer(1, u"PIC18F4520", 0, {}, 0, false, false), kHwOk);
    EXPECT_EQ(Program(1, dir.File("missing.hex")), kHwHexNotFound);
    EXPECT_EQ(Program(1, dir.Write("noend.hex", HexData(0, {1}))), kHwHexNoEof);
    // 0x9000 lies beyond this PIC18's 32 KiB (0x8000) of program memory, so it is a bad address.
    EXPECT_EQ(Program(1, dir.Write("far.hex", HexData(0x9000, {1}) + HexEnd())), kHwHexBadAddress);
}

TEST_F(ProgrammerBoard, EachProgrammerSetsTheChannelTimeOutWhenItRuns) {
    const std::string file = dir.Write("fw.hex", Pic18F4520().hex);
    ASSERT_EQ(driver->ConfigProgrammer(2, u"PIC18F4520", 0, {}, 0, false, false), kHwOk);
    // Building the second programmer sets the shared channel's time-out at construction, before
    // either programmer runs.
    ASSERT_EQ(driver->ConfigProgrammer(1, u"PIC12F675", 2, {}, 1, false, false), kHwOk);
    // The 12F675 waits long for its replies; built last, it set the channel.
    EXPECT_EQ(driver->ProgrammerChannel()->Timeout(), PicProgrammer::kLongTimeoutMs);
    ASSERT_EQ(Program(2, file), kHwOk);
    // Running the PIC18F4520 programmer puts its normal time-out back on the channel.
    EXPECT_EQ(driver->ProgrammerChannel()->Timeout(), PicProgrammer::kNormalTimeoutMs);
}

TEST_F(ProgrammerBoard, PanelModeSendsEightBytesOfEveryPanel) {
    bool ok = false;
    // A hand-built programmer with 1 as the fourth argument, the argument the previous test passed
    // as 5. Panel packets are expected below.
    PicProgrammer programmer("PIC18F4520", driver->ProgrammerChannel(), 0, 1, &ok, 0, 0, nullptr, nullptr);
    ASSERT_TRUE(ok);
    // Data only where panel packets carry it: the first 8 bytes of each block of 32.
    std::string hex;
    // One record at each 1 KiB boundary. Each record sits at the start of a 32-byte block, so its
    // three bytes fall inside the 8 that panel packets carry. The first byte is the boundary's
    // index: 0x2400 >> 10 = 9.
    for (uint32_t a = 0; a < 0x8000; a += 0x400) hex += HexData(a, {static_cast<uint8_t>(a >> 10), 0x11, 0x22});
    ASSERT_EQ(programmer.Load(dir.Write("panel.hex", hex + HexEnd()), u""), PicProgrammer::kOk);
    ASSERT_EQ(programmer.Start(false), PicProgrammer::kOk);
    std::vector<Bytes> writes;
    for (const Bytes& p : Wire())
        if (p[0] == PicProgrammer::kWriteProgram) writes.push_back(p);
    // 8192 bytes split into 32-byte blocks give 256 write packets.
    ASSERT_EQ(writes.size(), 8192u / 32);
    // Five panels (32 KiB / 8 KiB + 1): the fifth lies beyond the image.
    for (const Bytes& p : writes) {
        ASSERT_EQ(p[1], 5);
        // The packet is 5 header bytes plus 8 bytes for each of the 5 panels.
        ASSERT_EQ(p.size(), 5u + 5 * 8);  // the frame's checksum byte is not in the payload
        // The fifth panel's 8 bytes, from offset 5 + 32, carry only the erased value 0xFF.
        EXPECT_EQ(Bytes(p.begin() + 5 + 32, p.end()), Bytes(8, 0xFF));
    }
    // Panel data reaches the right cells: the index byte 9 at 0x2400, and the third record byte
    // 0x22 at 0x6402.
    EXPECT_EQ(pic.Program(0x2400), 0x09);
    EXPECT_EQ(pic.Program(0x6402), 0x22);
}

struct Pic18Mode {
    const char* device;
    uint16_t idWord;
    bool panels;
};

class Pic18Modes : public ProgrammerBoard, public testing::WithParamInterface<Pic18Mode> {};

// The row's second flag byte is the mode: panel writes for the 18F2431,
// blocks for the others, whatever mode the port was given.
TEST_P(Pic18Modes, TheRowsModeChoosesPanelOrBlockWrites) {
    const Pic18Mode& c = GetParam();
    pic.SetIdWord(c.idWord);
    const std::string file =
        dir.Write("fw.hex", HexRecords(0x0000, Pattern(64, 1)) + HexRecords(0x1010, Pattern(40, 9)) + HexEnd());
    ASSERT_EQ(driver->ConfigProgrammer(1, platform::ToUtf16(c.device), 0, {}, 0, false, false), kHwOk);
    ASSERT_EQ(Program(1, file), kHwOk) << testing::PrintToString(reports.Log());

    constexpr uint8_t kPanelModeFlag = 0x02;
    const Bytes select = pic.LastSelect();
    ASSERT_GT(select.size(), 5u);
    // Byte 5 of the last select must have bit 0x02 set exactly when the row expects panel writes.
    EXPECT_EQ((select[5] & kPanelModeFlag) != 0, c.panels);
    EXPECT_EQ(reports.Logged("0:Programming Flash Memory (Panel Mode)"), c.panels);
    PicMemory image(c.device, nullptr);
    ASSERT_EQ(image.Load(file, u""), PicMemory::kLoaded);
    // The panel count is program size / 8192 + 1, the same formula as the five panels for 32 KiB
    // above.
    const int32_t panels = image.GetProgramSize() / 8192 + 1;
    size_t writes = 0;
    for (const Bytes& p : Wire()) {
        if (p[0] != PicProgrammer::kWriteProgram) continue;
        ++writes;
        if (c.panels) {
            ASSERT_EQ(p[1], panels);
            ASSERT_EQ(p.size(), 5u + 8 * panels);  // the frame's checksum byte is not in the payload
        }
    }
    if (c.panels) {
        // In panel mode, one write goes out per write block of an 8192-byte panel.
        EXPECT_EQ(writes, 8192u / image.GetWriteBlockSize());
    }
    for (int32_t i = image.program.first; i <= image.program.last; ++i)
        ASSERT_EQ(pic.Program(static_cast<uint32_t>(i)), image.program.bytes[i]) << "program " << i;
    EXPECT_TRUE(reports.Logged("0:Ready"));
}

INSTANTIATE_TEST_SUITE_P(Rows, Pic18Modes,
                         testing::Values(Pic18Mode{"PIC18F2431", 70 << 5 | 3, true},
                                         Pic18Mode{"PIC18F1320", 62 << 5 | 1, false},
                                         Pic18Mode{"PIC18F4520", 264 << 4 | 2, false}),
                         [](const testing::TestParamInfo<Pic18Mode>& info) { return std::string(info.param.device); });

TEST_F(ProgrammerBoard, ReadBackVerifyFindsAFlippedCellAndStopsAtTheImageEnd) {
    // Each call builds a programmer whose sixth argument is 1 (0 in the other hand-built
    // programmers). Its callback collects the text of every finished run that ends with a non-zero
    // result.
    const auto run = [&](uint32_t flip) {
        bool ok = false;
        std::vector<std::string> failures;
        struct Sink {
            std::vector<std::string>* out;
        } sink{&failures};
        PicProgrammer programmer(
            "PIC18F4520", driver->ProgrammerChannel(), 0, 0, &ok, 1, 0, &sink,
            [](int32_t, std::u16string_view text, int32_t, int32_t finished, int32_t result, void* c) {
                if (finished && result != 0) static_cast<Sink*>(c)->out->push_back(platform::ToUtf8(text));
            });
        // 0x10 is the flip mask. At 0x7FCB the stored 0x5A reads back as 0x5A ^ 0x10 = 0x4A, the
        // Actual value expected below.
        if (flip) pic.FlipProgramCell(flip, 0x10);
        // The image ends 8 bytes before the 64-byte read that covers it.
        EXPECT_EQ(
            programmer.Load(
                dir.Write("fw.hex", HexUpper(0) + HexData(0x7FC8, std::vector<uint8_t>(56, 0x5A)) + HexEnd()), u""),
            PicProgrammer::kOk);
        return std::make_pair(programmer.Start(false), failures);
    };
    const auto good = run(0);
    // With no flip the read-back succeeds even though the read extends past the image's data.
    EXPECT_EQ(good.first, PicProgrammer::kOk);
    const auto bad = run(0x7FCB);
    EXPECT_EQ(bad.first, PicProgrammer::kVerifyFailed);
    EXPECT_EQ(bad.second, std::vector<std::string>{"Verify failed (Type=<Flash>, Addr=7FCBh: Exp=5Ah, Actual=4Ah"});
}

TEST(Pic2ThwError, MapsEveryProgrammerResult) {
    // Each programmer result from -1 to -8 maps to the value 8 below it, so -1 becomes -9 and -8
    // becomes -16.
    const std::pair<int32_t, ThwError_t> table[] = {{-1, -9},  {-2, -10}, {-3, -11}, {-4, -12},
                                                    {-5, -13}, {-6, -14}, {-7, -15}, {-8, -16}};
    for (const auto& [from, to] : table) EXPECT_EQ(Pic2ThwError(from), to) << from;
    // Values outside that table, both -9 and 0, fall back to kHwNoReply.
    EXPECT_EQ(Pic2ThwError(-9), kHwNoReply);
    EXPECT_EQ(Pic2ThwError(0), kHwNoReply);
}

}  // namespace
}  // namespace calvex::test
