// CONFIG_PROGRAMMER and PROGRAM in .tdl scripts through the exports and the
// real interpreter, against the simulated QTX80 over a pseudo-terminal with
// simulated devices on its programmer ports and its UART.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "../common/HexText.h"
#include "Encipher.h"
#include "LpcIspModel.h"
#include "PicTargetModel.h"
#include "Qtx80Model.h"
#include "ScopedSeam.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "base/QtxDriver.h"
#include "platform/Settings.h"
#include "programmers/PicProgrammer.h"

namespace calvex::test {
namespace {

using qtxsim::Bytes;
using ::testing::Contains;

// The longest a board or target wait lasts in a test whose target stops
// answering: long enough for every answer before that under a loaded test
// machine.
constexpr uint32_t kSilentTargetWaitMs = 300;

constexpr char kPassed[] = "\n***    PASSED    ***\n";
constexpr char kFailed[] = "\n***    FAILED    ***\n";

// `count` bytes of a pattern from `address` on (six bits in the upper
// byte of each word of a PIC16).
std::string Records(uint32_t address, size_t count, uint8_t seed, bool fourteenBit = false) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>((seed + i * 11) & (fourteenBit && i % 2 ? 0x3F : 0xFF));
    return HexRecords(address, bytes);
}

class ProgramScript : public ScriptFixture {
protected:
    ProgramScript()
        : model(new qtxsim::Qtx80Model), pic(0, false), board(std::unique_ptr<qtxsim::SimModel>(model), true) {
        model->SetProgrammerModel([this](const Bytes& p) { return pic.OnPacket(p); });
    }
    void ConfigureBoard(TesterConfigEntry& entry) override { AttachSimBoard(entry, board, 1, ConnectionComPort); }
    void AttachLpc(uint32_t partId, int sectors, uint32_t sectorSize) {
        lpc = std::make_shared<qtxsim::LpcIspModel>(
            partId, std::vector<uint32_t>(sectors, sectorSize),
            [this](const Bytes& out) { board.SendPacket(qtxsim::Qtx80Model::UartPacket(out)); });
        // The simulator's thread may still be in a call when the test ends:
        // each call holds the device it reaches.
        model->SetUartDevice([device = lpc](const Bytes& data) { device->OnUartData(data); });
        model->SetOutputObserver([device = lpc](uint8_t group, uint16_t word) {
            if (group == 1) device->OnPins(word & 1, word & 2);
        });
    }
    void TearDown() override {
        ScriptFixture::TearDown();
        model->SetUartDevice(nullptr);
        model->SetOutputObserver(nullptr);
        lpc.reset();
    }
    bool Logged(const std::string& text) {
        const auto texts = recorder.Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    qtxsim::Qtx80Model* model;   // owned by the board
    qtxsim::PicTargetModel pic;  // outlives the board's thread
    qtxsim::SimBoard board;
    std::shared_ptr<qtxsim::LpcIspModel> lpc;
};

struct PicCase {
    const char* device;
    uint16_t idWord;
    std::string hex;
    uint32_t checkAddress;  // a program address the image fills
};

class PicScript : public ProgramScript, public ::testing::WithParamInterface<PicCase> {};

TEST_P(PicScript, ProgramsTheDevice) {
    const PicCase& c = GetParam();
    pic.SetIdWord(c.idWord);
    const std::string file = Write("fw.hex", c.hex);
    const int result =
        Run(std::string("CONFIG_PROGRAMMER [1] \"") + c.device + "\";\nPROGRAM [1] = \"" + file + "\";\n");
    EXPECT_EQ(result, 0);
    EXPECT_THAT(StatementLines(), Contains(std::string("(  2) PROGRAM[1] = '") + file + "', TYPE = TEST\tSuccess = 1"));
    EXPECT_TRUE(Logged("Reading HEX file"));
    EXPECT_TRUE(Logged("Ready"));
    EXPECT_THAT(recorder.Texts(3), Contains(kPassed));
    EXPECT_NE(pic.Program(c.checkAddress), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Devices, PicScript,
                         ::testing::Values(PicCase{"PIC16F877A", 226 << 4, Records(0, 300, 1, true) + HexEnd(), 0x100},
                                           PicCase{"PIC18F4520", 264 << 4, Records(0, 600, 2) + HexEnd(), 0x200},
                                           PicCase{"PIC24HJ256GP610A", 1907, Records(0, 600, 3) + HexEnd(), 0x200}),
                         [](const ::testing::TestParamInfo<PicCase>& info) { return std::string(info.param.device); });

TEST_F(ProgramScript, ProgramsAnLpc2131ThroughTheUart) {
    AttachLpc(196353, 8, 0x1000);
    const std::string file = Write("fw.hex", Records(0, 3000, 5) + HexEnd());
    const int result =
        Run("MAP $RST ON DIGITAL OUT GROUP 1, BIT 1;\n"
            "MAP $BOOTSEL ON DIGITAL OUT GROUP 1, BIT 2;\n"
            "CONFIG_SERIAL [1] BAUDRATE = 38400, PARITY = NONE, TXMODE = MANUAL, RXMODE = MANUAL, "
            "RXTHRESHOLD = 1, RXTIMEOUT = 0, STXMODE = OFF, EOL = CRLF;\n"
            "CONFIG_PROGRAMMER [0] \"LPC2131\", SERIAL = 1, RESET = $RST, BOOT = $BOOTSEL, XTAL = 12000;\n"
            "PROGRAM [0] = \"" +
            file + "\";\n");
    EXPECT_EQ(result, 0) << ::testing::PrintToString(recorder.Texts());
    EXPECT_TRUE(Logged("Bootloader version = 2.13"));
    const std::vector<std::string> steps = {"  Sector  0 (0x00000000-0x00000FFF): ", "Xmit", ".", "Prepare", "Write"};
    const auto texts = recorder.Texts();
    EXPECT_NE(std::search(texts.begin(), texts.end(), steps.begin(), steps.end()), texts.end());
    EXPECT_THAT(recorder.Texts(3), Contains(kPassed));
    EXPECT_EQ(lpc->Flash(0x100), static_cast<uint8_t>(5 + 0x100 * 11));
    ASSERT_TRUE(lpc->WaitForResets(2, 2000));
    EXPECT_TRUE(lpc->Running());
}

TEST_F(ProgramScript, ABadHexLineStopsTheScriptWithFileAndLine) {
    pic.SetIdWord(264 << 4);
    const std::string file = Write("bad.hex", HexData(0, {1, 2}) + ":02001000AB\n" + HexEnd());
    const int result = Run("CONFIG_PROGRAMMER [1] \"PIC18F4520\";\nPROGRAM [1] = \"" + file + "\";\nLOG \"after\";\n");
    EXPECT_NE(result, 0);
    EXPECT_THAT(recorder.Texts(3), Contains(kFailed));
    const std::vector<std::string> where = LinesWith("The file '" + file + "' contains invalid data (line 2)");
    EXPECT_EQ(where.size(), 1u) << ::testing::PrintToString(recorder.Texts());
    EXPECT_TRUE(LinesWith("after").empty());
    EXPECT_TRUE(pic.Commands().empty());
}

enum class Target { kPic, kLpc };

// What the programmer's refusal says is wrong with the file.
enum class Fault { kNone, kInvalid, kNoEnd, kOutside };

struct HexFileCase {
    const char* what;
    std::string hex;
    int32_t refusedLine;  // 0: the file is placed whole
    Fault fault = Fault::kNone;
    uint8_t lastByte = 0xFF;  // what the device's last byte holds after a placed file
};

void PrintTo(const HexFileCase& c, std::ostream* os) { *os << c.what; }

// Both targets hold 32 KiB of program memory from 0: a PIC18F4520 and an
// LPC2131 of eight 4 KiB sectors.
constexpr uint32_t kDeviceEnd = 0x8000;

// A record line with its last checksum digit changed.
std::string BadChecksum(std::string record) {
    char& last = record[record.size() - 2];
    last = last == '0' ? '1' : '0';
    return record;
}

// A hex image is placed whole or refused: a file the reader refuses stops
// PROGRAM before the target is touched, on each programmer, with one
// message naming the file, the line and the fault; a sound file beside it,
// and one whose last record ends on the device's last byte, are programmed.
class ProgramRefusal : public ProgramScript, public ::testing::WithParamInterface<std::tuple<Target, HexFileCase>> {
protected:
    std::string Script(const std::string& file) {
        if (std::get<0>(GetParam()) == Target::kPic) {
            pic.SetIdWord(264 << 4);
            return "CONFIG_PROGRAMMER [1] \"PIC18F4520\";\nPROGRAM [1] = \"" + file + "\";\n";
        }
        AttachLpc(196353, 8, 0x1000);
        return "MAP $RST ON DIGITAL OUT GROUP 1, BIT 1;\nMAP $BOOTSEL ON DIGITAL OUT GROUP 1, BIT 2;\n"
               "CONFIG_SERIAL [1] BAUDRATE = 38400, PARITY = NONE, TXMODE = MANUAL, RXMODE = MANUAL, "
               "RXTHRESHOLD = 1, RXTIMEOUT = 0, STXMODE = OFF, EOL = CRLF;\n"
               "CONFIG_PROGRAMMER [0] \"LPC2131\", SERIAL = 1, RESET = $RST, BOOT = $BOOTSEL, XTAL = 12000;\n"
               "PROGRAM [0] = \"" +
               file + "\";\n";
    }
    bool TargetTouched() const {
        if (std::get<0>(GetParam()) == Target::kPic) return !pic.Commands().empty();
        return lpc->Resets() > 0 || !lpc->Lines().empty();
    }
    uint8_t Stored(uint32_t address) const {
        return std::get<0>(GetParam()) == Target::kPic ? pic.Program(address) : lpc->Flash(address);
    }
    static std::string Message(const std::string& file, const HexFileCase& c) {
        const char* what = c.fault == Fault::kNoEnd     ? "does not contain an EOF record"
                           : c.fault == Fault::kOutside ? "contains addresses which are not valid for the device to "
                                                          "be programmed"
                                                        : "contains invalid data";
        return "The file '" + file + "' " + what + " (line " + std::to_string(c.refusedLine) + ")";
    }
};

TEST_P(ProgramRefusal, AnImageIsPlacedWholeOrRefusedWithItsLine) {
    const HexFileCase& c = std::get<1>(GetParam());
    const std::string file = Write("fw.hex", c.hex);
    const int result = Run(Script(file));
    const auto texts = ::testing::PrintToString(recorder.Texts());
    const std::vector<std::string> program = LinesWith(" PROGRAM[");
    ASSERT_EQ(program.size(), 1u) << texts;
    if (c.refusedLine == 0) {
        EXPECT_EQ(result, 0) << texts;
        EXPECT_THAT(program[0], ::testing::EndsWith("Success = 1"));
        EXPECT_THAT(recorder.Texts(3), Contains(kPassed));
        EXPECT_EQ(Stored(0), 1);
        EXPECT_EQ(Stored(kDeviceEnd - 1), c.lastByte);
        return;
    }
    EXPECT_NE(result, 0);
    EXPECT_THAT(program[0], ::testing::EndsWith("Success = 0"));
    EXPECT_THAT(recorder.Texts(3), Contains(kFailed));
    EXPECT_EQ(LinesWith("The file '"), std::vector<std::string>{Message(file, c)}) << texts;
    EXPECT_FALSE(TargetTouched());
}

const std::string kSound = Records(0, 64, 1);  // four lines

INSTANTIATE_TEST_SUITE_P(
    Files, ProgramRefusal,
    ::testing::Combine(
        ::testing::Values(Target::kPic, Target::kLpc),
        ::testing::Values(
            HexFileCase{"sound file", kSound + HexEnd(), 0},
            HexFileCase{"blank lines after the end record", kSound + HexEnd() + "\n\r\n", 0},
            HexFileCase{"record ending on the device's last byte", kSound + Records(kDeviceEnd - 16, 16, 9) + HexEnd(),
                        0, Fault::kNone, static_cast<uint8_t>(9 + 15 * 11)},
            HexFileCase{"data after the end record", kSound + HexEnd() + Records(0x40, 16, 2), 6, Fault::kInvalid},
            HexFileCase{"junk after the end record", kSound + HexEnd() + "\nrubbish\n", 7, Fault::kInvalid},
            HexFileCase{"address beyond the device", kSound + HexUpper(1) + HexData(0, {1}) + HexEnd(), 6,
                        Fault::kOutside},
            HexFileCase{"one byte beyond the device", kSound + Records(kDeviceEnd - 15, 16, 3) + HexEnd(), 5,
                        Fault::kOutside},
            HexFileCase{"bad checksum", Records(0, 32, 1) + BadChecksum(HexData(0x20, {1, 2})) + HexEnd(), 3,
                        Fault::kInvalid},
            HexFileCase{"truncated line", Records(0, 32, 1) + ":1000300001\n" + HexEnd(), 3, Fault::kInvalid},
            HexFileCase{"no end record", Records(0, 32, 1), 2, Fault::kNoEnd},
            // The type of an address record damaged from 04 to 06: the data
            // after it would land at 0, over the reset vector.
            HexFileCase{"damaged address type", ":020000060001F9\n" + Records(0, 16, 1) + HexEnd(), 1, Fault::kInvalid},
            HexFileCase{"only an end record", HexEnd(), 1, Fault::kInvalid},
            HexFileCase{"overlapping records", Records(0, 32, 1) + HexData(0x08, {0xEE}) + HexEnd(), 3,
                        Fault::kInvalid})),
    [](const ::testing::TestParamInfo<std::tuple<Target, HexFileCase>>& info) {
        return std::string(std::get<0>(info.param) == Target::kPic ? "Pic" : "Lpc") +
               CaseName(std::get<1>(info.param).what);
    });

TEST_F(ProgramScript, ASilentDeviceStopsTheScript) {
    pic.SetIdWord(264 << 4);
    pic.IgnoreCommand(3);
    testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kSilentTargetWaitMs);
    const std::string file = Write("fw.hex", Records(0, 64, 1) + HexEnd());
    const int result = Run("CONFIG_PROGRAMMER [1] \"PIC18F4520\";\nPROGRAM [1] = \"" + file + "\";\n");
    EXPECT_NE(result, 0);
    EXPECT_TRUE(Logged("Timeout while 'erasing Flash'"));
    EXPECT_FALSE(LinesWith("Command aborted").empty()) << ::testing::PrintToString(recorder.Texts());
    EXPECT_TRUE(LinesWith("Timeout during programming").empty());
}

// A board that answered before and falls silent during PROGRAM is named as
// lost before the test's verdict, on each programmer; a target that alone
// answers nothing, behind a board that still answers, fails the statement
// without naming the board, also while the board is not polled.
struct SilentProgramRow {
    const char* name;
    Target target;
    bool boardSilent;  // false: only the target answers nothing
    // The PIC command silence starts at; from the erase on the programmer has
    // the link to itself and the board is not polled.
    uint8_t from = PicProgrammer::kSelect;
};

void PrintTo(const SilentProgramRow& row, std::ostream* os) { *os << row.name; }

class SilentDuringProgram : public ProgramScript, public ::testing::WithParamInterface<SilentProgramRow> {
protected:
    // What the target is sent from here on silences the board or is dropped.
    void Silence() {
        if (GetParam().boardSilent) board.SetSilent(true);
    }
    std::string Script(const std::string& file) {
        if (GetParam().target == Target::kPic) {
            pic.SetIdWord(264 << 4);
            model->SetProgrammerModel([this](const Bytes& p) {
                if (p.empty() || p[0] != GetParam().from) return pic.OnPacket(p);
                Silence();
                return std::vector<Bytes>{};
            });
            return "CONFIG_PROGRAMMER [1] \"PIC18F4520\";\nPROGRAM [1] = \"" + file + "\";\n";
        }
        model->SetUartDevice([this](const Bytes&) { Silence(); });
        return "MAP $RST ON DIGITAL OUT GROUP 1, BIT 1;\nMAP $BOOTSEL ON DIGITAL OUT GROUP 1, BIT 2;\n"
               "CONFIG_SERIAL [1] BAUDRATE = 38400, PARITY = NONE, TXMODE = MANUAL, RXMODE = MANUAL, "
               "RXTHRESHOLD = 1, RXTIMEOUT = 0, STXMODE = OFF, EOL = CRLF;\n"
               "CONFIG_PROGRAMMER [0] \"LPC2131\", SERIAL = 1, RESET = $RST, BOOT = $BOOTSEL, XTAL = 12000;\n"
               "PROGRAM [0] = \"" +
               file + "\";\n";
    }
    void TearDown() override {
        ProgramScript::TearDown();
        model->SetProgrammerModel(nullptr);
    }
    testsupport::ScopedSeam<uint32_t> quickWaits{BoardWaitCapMs(), kSilentTargetWaitMs};
};

TEST_P(SilentDuringProgram, TheHeadIsNamedBeforeTheVerdict) {
    const std::string file = Write("fw.hex", Records(0, 64, 1) + HexEnd());
    EXPECT_NE(Run(Script(file)), 0);
    const std::vector<std::string> texts = recorder.Texts();
    const auto verdict = std::find(texts.begin(), texts.end(), kFailed);
    ASSERT_NE(verdict, texts.end()) << ::testing::PrintToString(texts);
    const auto named = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
        return t.find(": the link to the board was lost") != std::string::npos;
    });
    if (GetParam().boardSilent) {
        EXPECT_LT(named, verdict) << ::testing::PrintToString(texts);
    } else {
        EXPECT_EQ(named, texts.end()) << ::testing::PrintToString(texts);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programmers, SilentDuringProgram,
    ::testing::Values(SilentProgramRow{"PicBoardSilent", Target::kPic, true},
                      SilentProgramRow{"PicTargetSilent", Target::kPic, false},
                      SilentProgramRow{"PicTargetSilentWhileProgramming", Target::kPic, false, PicProgrammer::kErase},
                      SilentProgramRow{"LpcBoardSilent", Target::kLpc, true},
                      SilentProgramRow{"LpcTargetSilent", Target::kLpc, false}),
    [](const ::testing::TestParamInfo<SilentProgramRow>& info) { return std::string(info.param.name); });

TEST_F(ProgramScript, ADeviceListedWithoutItsDataIsNotReportedAsUnknown) {
    const std::string notIncluded = "Device 'PIC18F2221' is known, but its programming data is not included";
    EXPECT_NE(Run("CONFIG_PROGRAMMER [1] \"PIC18F2221\";\nLOG \"after\";\n"), 0);
    EXPECT_EQ(LinesWith(notIncluded).size(), 1u) << ::testing::PrintToString(recorder.Texts());
    EXPECT_TRUE(LinesWith("Invalid/unknown device").empty());
    EXPECT_TRUE(LinesWith("after").empty());

    // A name the table does not hold is still an unknown device.
    EXPECT_NE(Run("CONFIG_PROGRAMMER [1] \"PIC18F2299\";\n"), 0);
    EXPECT_EQ(LinesWith("Invalid/unknown device").size(), 1u) << ::testing::PrintToString(recorder.Texts());
    EXPECT_EQ(LinesWith("is known, but").size(), 1u);
    EXPECT_THAT(recorder.Texts(3), Contains(kFailed));
}

// The machine's hex-file key and cipher filler come from its settings.
class EncipheredProgramScript : public ProgramScript {
protected:
    static constexpr char kFiller[] = "abcdefghijklmnopqrstuvwxyz012345";
    void SetUp() override {
        const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("programmers_keys_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "machine" / "Marnox");
        std::ofstream(root / "machine" / "Marnox" / "Keys.ini")
            << "[Keys]\nCipherKeyFiller=" << kFiller << "\nHexFileKey=line key 7\n";
        platform::Settings::Instance().SetRoots((root / "machine").string(), (root / "user").string());
        keys = root;
        ProgramScript::SetUp();
    }
    void TearDown() override {
        ProgramScript::TearDown();
        std::filesystem::remove_all(keys);
    }
    std::filesystem::path keys;
};

TEST_F(EncipheredProgramScript, ProgramsAnEncipheredFileWithTheMachineKey) {
    pic.SetIdWord(264 << 4);
    const std::string plain = Records(0, 200, 9) + HexEnd();
    const std::string file = Write("fw.hex2", encipher::EncipherText(plain, u"line key 7", kFiller));
    EXPECT_EQ(Run("CONFIG_PROGRAMMER [1] \"PIC18F4520\";\nPROGRAM [1] = \"" + file + "\";\n"), 0)
        << ::testing::PrintToString(recorder.Texts());
    EXPECT_EQ(pic.Program(100), static_cast<uint8_t>(9 + 100 * 11));
    EXPECT_TRUE(LinesWith("line key 7").empty());
}

}  // namespace
}  // namespace calvex::test
