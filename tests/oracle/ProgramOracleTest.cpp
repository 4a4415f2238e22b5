// The programmers' truth: a hex image written from a seed, sound or with
// one damage, and a CONFIG_PROGRAMMER number drawn from in range, its
// edges, one beyond, 0, negatives, 2^31 and texts, run through the exports
// and the real interpreter against the simulated QTX80 with a simulated PIC
// on its programmer port or an LPC2131 on its UART. The log and the verdict
// are held against what the simulated device holds and received: a
// programmed image is every data record of the file and nothing else; a
// refused file or number is named with its line and leaves the device
// untouched. A failure names its seed and the shortest image that still
// fails.
//
// ORACLE_SEEDS=N runs seeds 1..N instead of the fixed set; ORACLE_SEED=S
// runs seed S alone; ORACLE_AWAITING=1 adds the seeds awaiting mends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "HexGenerator.h"
#include "LpcIspModel.h"
#include "OracleSeeds.h"
#include "PicTargetModel.h"
#include "Qtx80Model.h"
#include "RunFence.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "programmers/PicProgrammer.h"

namespace calvex::test {
namespace {

using qtxsim::Bytes;
using Clock = std::chrono::steady_clock;

// The seeds every build runs; a sanitizer build runs the first of them,
// which programs the LPC and has both PICs refuse their images.
const std::vector<uint32_t> kSeeds = {3,  1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                      19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
// Seeds that fail before the mends of what they show; none at present.
const std::vector<uint32_t> kSeedsAwaitingMends = {};

// Shrinking stops after this many runs: a failure is shown even when its
// image is not the shortest.
constexpr int kShrinkRuns = 16;

constexpr char kPassed[] = "\n***    PASSED    ***\n";
constexpr char kFailed[] = "\n***    FAILED    ***\n";
constexpr char kInvalidValue[] = "Invalid value";
constexpr char kNeedsSupply[] = "The selected device requires that a power supply is specified.";
// How long a PIC programmer's last end packet may take to reach the board.
constexpr int kProgrammerEndMs = 2000;
// The guard on the wait for a run's end to reach the board.
constexpr int kRunEndMs = 5000;
// The board reset that begins a run's end.
constexpr uint8_t kBoardReset = 0x60;
// The byte a never-written or erased cell reads.
constexpr uint8_t kErased = 0xFF;

// The LPC's eight exception vectors sum to 0: the programmer writes the
// word at 0x14 so that they do, whenever it writes the first block.
constexpr uint32_t kVectorWords = 8;
constexpr uint32_t kVectorSumWord = 5;
constexpr uint32_t kLpcBlock = 0x1000;
// The crystal: kHz from 1 to 50000; a number above 900000 is taken as Hz.
constexpr int64_t kHighestCrystalKhz = 50000;
constexpr int64_t kHighestKhzWritten = 900000;
constexpr int64_t kHzPerKhz = 1000;
// Every fourth seed draws its number from the edges and beyond.
constexpr uint32_t kEdgeEvery = 4;
// The supplies the QTX80 names to a Vpp-first PIC programmer.
constexpr int64_t kSupplies = 2;
// The select packet's supply byte, as the simulated PIC decodes it.
constexpr size_t kSelectSupplyByte = 11;

enum class Kind { kPic, kLpc };

// Where a PIC16's EEPROM begins in a hex file, and its configuration word.
constexpr uint32_t kEepromAt = 0x4200;
constexpr uint32_t kConfigAt = 0x400E;
constexpr uint32_t kConfigEnd = 0x4010;

struct Target {
    const char* name;
    Kind kind;
    HexDevice device;
    uint16_t idWord;  // what a PIC reports to the id read
    // The setup before CONFIG_PROGRAMMER, and the statement's options after
    // the device name, "#" where the drawn number goes.
    const char* setup;
    const char* options;
    uint32_t salt;  // the targets see other images for one seed
};

std::string Name(const ::testing::TestParamInfo<Target>& info) { return info.param.name; }
void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }

constexpr char kLpcSetup[] =
    "MAP $RST ON DIGITAL OUT GROUP 1, BIT 1;\nMAP $BOOTSEL ON DIGITAL OUT GROUP 1, BIT 2;\n"
    "CONFIG_SERIAL [1] BAUDRATE = 38400, PARITY = NONE, TXMODE = MANUAL, RXMODE = MANUAL, "
    "RXTHRESHOLD = 1, RXTIMEOUT = 0, STXMODE = OFF, EOL = CRLF;\n";

const Target kTargets[] = {
    {"PIC16F877A",
     Kind::kPic,
     {0x4000, true, kEepromAt, kEepromAt + 2 * 256, kConfigAt, kConfigEnd},
     226 << 4,
     "",
     "",
     0},
    {"PIC12F675",
     Kind::kPic,
     {2046, true, kEepromAt, kEepromAt + 2 * 128, kConfigAt, kConfigEnd},
     126 << 5,
     "",
     ", MODE = VPP_FIRST, SUPPLY = #",
     3},
    {"LPC2131", Kind::kLpc, {0x8000, false}, 0, kLpcSetup, ", SERIAL = 1, RESET = $RST, BOOT = $BOOTSEL, XTAL = #", 6},
};

std::vector<uint32_t> Seeds() { return OracleSeeds(kSeeds, kSeedsAwaitingMends); }

// ---- The number a statement is given, and what its peer must receive ----

// Every fourth seed draws a number that may be refused; the others draw
// one in range, so that their images reach the device (a seed and the one
// nine later carry the same damage, and one of them has an image judged).
std::string DrawNumber(uint32_t seed, Kind kind) {
    std::mt19937 random(seed ^ 0x9a3u);
    auto uniform = [&](int64_t lowest, int64_t highest) {
        return std::uniform_int_distribution<int64_t>(lowest, highest)(random);
    };
    const int64_t highest = kind == Kind::kLpc ? kHighestCrystalKhz : kSupplies;
    if (seed % kEdgeEvery != 0) return std::to_string(uniform(1, highest));
    std::vector<std::string> others = {"1",
                                       std::to_string(highest),
                                       std::to_string(highest + 1),
                                       "0",
                                       "-1",
                                       std::to_string(-uniform(2, 100000)),
                                       "2147483648",
                                       "2147483647",
                                       "4294967297",
                                       "\"1\"",
                                       "1.5",
                                       std::to_string(uniform(highest + 2, 1000000))};
    if (kind == Kind::kLpc) {
        // As Hz: in range once divided, its edges, and beyond.
        others.insert(others.end(), {"900000", "900001", "50000999", "50001000",
                                     std::to_string(uniform(kHighestKhzWritten + 1, kHighestCrystalKhz * kHzPerKhz))});
    } else {
        others.insert(others.end(), {"255", "256", "257"});
    }
    return others[static_cast<size_t>(uniform(0, static_cast<int64_t>(others.size()) - 1))];
}

// What the device receives for `written`: the crystal line or the supply
// byte (0 when the statement names none); none when the statement must be
// refused.
std::optional<int64_t> Received(const std::string& written, Kind kind) {
    if (written.empty()) return 0;
    const bool integer = std::all_of(written.begin() + (written[0] == '-' ? 1 : 0), written.end(),
                                     [](char c) { return c >= '0' && c <= '9'; });
    if (!integer || written.size() > 12) return std::nullopt;
    const int64_t value = std::stoll(written);
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    if (kind == Kind::kPic) return value >= 1 && value <= kSupplies ? std::optional<int64_t>(value) : std::nullopt;
    const int64_t khz = value > kHighestKhzWritten ? value / kHzPerKhz : value;
    return khz >= 1 && khz <= kHighestCrystalKhz ? std::optional<int64_t>(khz) : std::nullopt;
}

// A number the statement takes as an integer literal: a refusal of it names
// the invalid value.
bool Literal(const std::string& written) {
    return !written.empty() && std::all_of(written.begin(), written.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ---- What the refusal of a file says ----

std::string RefusalMessage(const std::string& file, const HexVerdict& verdict) {
    const char* what = verdict.refusal == HexRefusal::kNoEnd ? "does not contain an EOF record"
                       : verdict.refusal == HexRefusal::kOutside
                           ? "contains addresses which are not valid for the device to be programmed"
                           : "contains invalid data";
    return "The file '" + file + "' " + what + " (line " + std::to_string(verdict.line) + ")";
}

// What the LPC's vector word holds when the first block is written.
std::map<uint32_t, uint8_t> WithVectorSum(std::map<uint32_t, uint8_t> image) {
    if (image.empty() || image.begin()->first >= kLpcBlock) return image;
    auto byteAt = [&](uint32_t a) { return image.count(a) ? image.at(a) : kErased; };
    uint32_t sum = 0;
    for (uint32_t w = 0; w < kVectorWords; ++w) {
        if (w == kVectorSumWord) continue;
        uint32_t word = 0;
        for (uint32_t i = 0; i < 4; ++i) word |= uint32_t{byteAt(w * 4 + i)} << (8 * i);
        sum += word;
    }
    const uint32_t fix = 0u - sum;
    for (uint32_t i = 0; i < 4; ++i) image[kVectorSumWord * 4 + i] = static_cast<uint8_t>(fix >> (8 * i));
    return image;
}

class ProgramOracle : public ScriptFixture, public ::testing::WithParamInterface<Target> {
protected:
    ProgramOracle()
        : model(new qtxsim::Qtx80Model),
          board(std::unique_ptr<qtxsim::SimModel>(model), true),
          fence(board, testsupport::BoardResetEnds(kBoardReset), kRunEndMs) {}

    void ConfigureBoard(TesterConfigEntry& entry) override { AttachSimBoard(entry, board, 1, ConnectionComPort); }
    void TearDown() override {
        ScriptFixture::TearDown();
        model->SetProgrammerModel(nullptr);
        model->SetUartDevice(nullptr);
        model->SetOutputObserver(nullptr);
    }

    // Every run meets devices that never saw a packet. The board's hooks
    // hold the device they reach while a call runs.
    void FreshDevices() {
        pic = std::make_shared<qtxsim::PicTargetModel>(GetParam().idWord, false);
        model->SetProgrammerModel([device = pic](const Bytes& p) { return device->OnPacket(p); });
        lpc = std::make_shared<qtxsim::LpcIspModel>(
            196353, std::vector<uint32_t>(8, kLpcBlock),
            [this](const Bytes& out) { board.SendPacket(qtxsim::Qtx80Model::UartPacket(out)); });
        model->SetUartDevice([device = lpc](const Bytes& data) { device->OnUartData(data); });
        model->SetOutputObserver([device = lpc](uint8_t group, uint16_t word) {
            if (group == 1) device->OnPins(word & 1, word & 2);
        });
    }

    std::string Script(const std::string& number, const std::string& file) const {
        const Target& t = GetParam();
        std::string options = t.options;
        if (const size_t at = options.find('#'); at != std::string::npos) options.replace(at, 1, number);
        const char* port = t.kind == Kind::kLpc ? "0" : "1";
        return std::string(t.setup) + "CONFIG_PROGRAMMER [" + port + "] \"" + t.name + "\"" + options + ";\nPROGRAM [" +
               port + "] = \"" + file + "\";\n";
    }

    // A PIC programmer's last end packet goes out unanswered and may reach
    // the board after the run's end: it belongs to this run's device, not
    // to the next.
    void AwaitProgrammerEnd() {
        if (GetParam().kind != Kind::kPic) return;
        for (;;) {
            size_t ends = 0;
            for (const qtxsim::ReceivedPacket& p : board.Received())
                ends += !p.bytes.empty() && p.bytes[0] == PicProgrammer::kEndProgramming;
            const std::vector<uint8_t> commands = pic->Commands();
            if (commands.empty() || commands.back() == PicProgrammer::kEndProgramming) return;
            if (!board.WaitForPacketsStartingWith(PicProgrammer::kEndProgramming, ends + 1, kProgrammerEndMs)) return;
        }
    }

    // A Vpp-first PIC without a supply is told it needs one; any other
    // number out of range is an invalid value.
    std::string RefusalOf(const std::string& number) const {
        return GetParam().kind == Kind::kPic && number == "0" ? kNeedsSupply : kInvalidValue;
    }

    bool Touched() const {
        if (GetParam().kind == Kind::kPic) return !pic->Commands().empty();
        return lpc->Resets() > 0 || !lpc->Lines().empty() || !lpc->Crystals().empty();
    }
    // What the device saw: the PIC's commands, the LPC's resets and lines.
    std::string Seen() const {
        std::string seen;
        if (GetParam().kind == Kind::kPic) {
            for (const uint8_t c : pic->Commands()) seen += std::to_string(c) + " ";
            return "commands " + seen;
        }
        for (const std::string& line : lpc->Lines()) seen += line + " | ";
        return std::to_string(lpc->Resets()) + " resets, lines " + seen;
    }
    uint8_t Stored(uint32_t address) const {
        return GetParam().kind == Kind::kPic ? pic->Program(address) : lpc->Flash(address);
    }
    std::vector<std::string> ReceivedNumbers() const {
        if (GetParam().kind == Kind::kLpc) return lpc->Crystals();
        const Bytes select = pic->LastSelect();
        if (select.size() <= kSelectSupplyByte) return {};
        return {std::to_string(select[kSelectSupplyByte])};
    }

    // Runs the image with the number and holds the log and the verdict
    // against the device.
    std::vector<std::string> Judge(const HexFile& hex, const std::string& number) {
        // The run before leaves its last outputs and its end on their way:
        // they belong to its devices.
        const bool fenced = fence.Cross();
        FreshDevices();
        const std::string file = Write("image.hex", hex.Text());
        const size_t before = recorder.Lines().size();
        const int result = Run(Script(number, file));
        AwaitProgrammerEnd();
        std::vector<std::string> texts, statements;
        bool passed = false, failed = false;
        const std::vector<LogLine> lines = recorder.Lines();
        for (size_t i = before; i < lines.size(); ++i) {
            texts.push_back(lines[i].text);
            if (lines[i].kind == 2) statements.push_back(lines[i].text);
            passed = passed || (lines[i].kind == 3 && lines[i].text == kPassed);
            failed = failed || (lines[i].kind == 3 && lines[i].text == kFailed);
        }
        lastTexts = texts;
        Findings findings;
        findings.Expect(fenced, "the end of the run before never reached the board");
        const std::optional<int64_t> received = Received(number, GetParam().kind);
        const std::string config = StatementWith(statements, "CONFIG_PROGRAMMER[");
        const std::string program = StatementWith(statements, " PROGRAM[");
        if (!received) {
            findings.Expect(!EndsWith(config, "Success = 1"), "the number " + number + " was taken: " + config);
            findings.Expect(program.empty(), "PROGRAM ran after the number " + number + " was refused");
            if (Literal(number) && !config.empty())
                findings.Expect(Count(texts, RefusalOf(number)) == 1,
                                "the refusal of " + number + " does not say \"" + RefusalOf(number) + "\"");
            findings.Expect(!Touched(),
                            "the device was touched after the number " + number + " was refused: " + Seen());
            findings.Expect(result != 0 && failed && !passed, "the run with a refused number did not fail");
            return findings.list;
        }
        findings.Expect(EndsWith(config, "Success = 1"), "the number " + number + " was refused: " + config);
        const HexVerdict verdict = hex.Verdict(GetParam().device);
        if (verdict.refusal != HexRefusal::kNone) {
            JudgeRefusal(findings, file, verdict, program, texts);
        } else {
            JudgePlaced(findings, hex, program, texts);
            const std::vector<std::string> numbers = ReceivedNumbers();
            const std::vector<std::string> expected = {std::to_string(*received)};
            findings.Expect(numbers == expected, "the device received " + Joined(numbers) + " for " + number);
            findings.Expect(result == 0 && passed && !failed, "the run of a placed image did not pass");
            return findings.list;
        }
        findings.Expect(result != 0 && failed && !passed, "the run of a refused image did not fail");
        return findings.list;
    }

    struct Findings {
        std::vector<std::string> list;
        void Expect(bool holds, const std::string& finding) {
            if (!holds) list.push_back(finding);
        }
    };

    void JudgeRefusal(Findings& findings, const std::string& file, const HexVerdict& verdict,
                      const std::string& program, const std::vector<std::string>& texts) {
        findings.Expect(EndsWith(program, "Success = 0"), "PROGRAM of a refused image logged: " + program);
        std::vector<std::string> named;
        for (const std::string& t : texts)
            if (t.find("The file '") != std::string::npos) named.push_back(t);
        const std::string message = RefusalMessage(file, verdict);
        findings.Expect(named == std::vector<std::string>{message},
                        "the refusal reads " + Joined(named) + ", not \"" + message + "\"");
        for (const char* wrong : {"''", "not found", "cannot be opened", "parse error"})
            findings.Expect(Count(texts, wrong) == 0, std::string("a line says ") + wrong + " of an existing file");
        findings.Expect(!Touched(), "the device was touched before the image was refused: " + Seen());
    }

    void JudgePlaced(Findings& findings, const HexFile& hex, const std::string& program,
                     const std::vector<std::string>& texts) {
        findings.Expect(EndsWith(program, "Success = 1"), "PROGRAM of a sound image logged: " + program);
        findings.Expect(Count(texts, "The file '") == 0, "a sound image was named as refused");
        std::map<uint32_t, uint8_t> image = hex.Image();
        if (GetParam().kind == Kind::kLpc) image = WithVectorSum(std::move(image));
        int wrong = 0;
        std::ostringstream first;
        for (uint32_t a = 0; a < GetParam().device.end; ++a) {
            const uint8_t expected = image.count(a) ? image.at(a) : kErased;
            const uint8_t stored = Stored(a);
            if (stored == expected) continue;
            if (wrong++ == 0)
                first << std::hex << "0x" << a << " holds 0x" << int{stored} << ", the file 0x" << int{expected};
        }
        findings.Expect(wrong == 0, std::to_string(wrong) + " cells differ from the file; " + first.str());
        if (GetParam().device.eepromEnd != 0) JudgeEeprom(findings, image);
        if (GetParam().device.configEnd != 0) JudgeConfig(findings, image);
    }

    // The configuration bytes the file holds, the others never written.
    void JudgeConfig(Findings& findings, const std::map<uint32_t, uint8_t>& image) {
        const HexDevice& device = GetParam().device;
        for (uint32_t a = device.configAt; a < device.configEnd; ++a) {
            const uint8_t expected = image.count(a) ? image.at(a) : kErased;
            const uint8_t stored = pic->Config(a);
            std::ostringstream finding;
            finding << std::hex << "configuration byte 0x" << a << " holds 0x" << int{stored} << ", the file 0x"
                    << int{expected};
            findings.Expect(stored == expected, finding.str());
        }
    }

    // Each EEPROM byte holds the first of its two in the file.
    void JudgeEeprom(Findings& findings, const std::map<uint32_t, uint8_t>& image) {
        const HexDevice& device = GetParam().device;
        int wrong = 0;
        std::ostringstream first;
        for (uint32_t a = device.eepromAt; a < device.eepromEnd; a += 2) {
            const uint8_t expected = image.count(a) ? image.at(a) : kErased;
            const uint8_t stored = pic->Eeprom((a - device.eepromAt) / 2);
            if (stored == expected) continue;
            if (wrong++ == 0)
                first << std::hex << "0x" << a << " holds 0x" << int{stored} << ", the file 0x" << int{expected};
        }
        findings.Expect(wrong == 0, std::to_string(wrong) + " EEPROM bytes differ from the file; " + first.str());
    }

    static std::string StatementWith(const std::vector<std::string>& statements, const std::string& part) {
        for (const std::string& s : statements)
            if (s.find(part) != std::string::npos) return s;
        return {};
    }
    static bool EndsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
    static size_t Count(const std::vector<std::string>& texts, const std::string& part) {
        return static_cast<size_t>(std::count_if(
            texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; }));
    }
    static std::string Joined(const std::vector<std::string>& texts) {
        std::string joined = "[";
        for (const std::string& t : texts) joined += (joined.size() > 1 ? ", \"" : "\"") + t + "\"";
        return joined + "]";
    }

    // Drops lines of the image while it still fails.
    HexFile Shrink(HexFile hex, const std::string& number) {
        int runs = 0;
        for (size_t i = 0; i < hex.Droppable() && runs < kShrinkRuns; ++runs) {
            const HexFile shorter = hex.Without(i);
            if (!Judge(shorter, number).empty())
                hex = shorter;
            else
                ++i;
        }
        return hex;
    }

    qtxsim::Qtx80Model* model;  // owned by the board
    qtxsim::SimBoard board;
    testsupport::RunFence fence;
    std::shared_ptr<qtxsim::PicTargetModel> pic;
    std::shared_ptr<qtxsim::LpcIspModel> lpc;
    std::vector<std::string> lastTexts;  // the log of the last run
};

TEST_P(ProgramOracle, EveryImageIsPlacedWholeOrRefused) {
    for (const uint32_t seed : Seeds()) {
        const HexFile hex = GenerateHex(seed + GetParam().salt, GetParam().device);
        const std::string number = GetParam().options[0] ? DrawNumber(seed, GetParam().kind) : "";
        const std::vector<std::string> findings = Judge(hex, number);
        if (findings.empty()) continue;
        const HexFile shortest = Shrink(hex, number);
        std::ostringstream report;
        report << GetParam().name << " seed " << seed << " (" << DamageName(hex.damage) << ", number '" << number
               << "'):\n";
        for (const std::string& finding : findings) report << "  " << finding << "\n";
        report << "the shortest image's findings:\n";
        for (const std::string& finding : Judge(shortest, number)) report << "  " << finding << "\n";
        report << "its log:\n";
        for (const std::string& line : lastTexts) report << "  | " << line << "\n";
        report << "shortest script that still fails:\n"
               << Script(number, "image.hex") << "shortest image that still fails:\n"
               << shortest.Text();
        ADD_FAILURE() << report.str();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ProgramOracle, ::testing::ValuesIn(kTargets), Name);

// ---- The fence between runs ----

// How long the held run's last packets stay on the link: far longer than
// the test takes from one run's return to the next run's devices.
constexpr int kHeldEndMs = 500;
// The LPC's reset pulses of a placed image: the first enters the boot
// loader, the last starts the image.
constexpr int kResetPulses = 2;
constexpr uint8_t kResetBit = 1, kBootBit = 2;

// The output word of group 1 in an output packet.
std::optional<uint8_t> PinsOf(const Bytes& p) {
    if (p.size() < 5 || p[0] != 'e' || p[2] != 1) return std::nullopt;
    return p[3];
}

// The programmer's last reset pulse: the reset asserted with the boot
// select low, once the boot loader was entered.
testsupport::PacketMatch ResetToRun() {
    return [booted = false](const Bytes& p) mutable {
        const std::optional<uint8_t> pins = PinsOf(p);
        if (!pins) return false;
        const bool toRun = booted && (*pins & (kResetBit | kBootBit)) == kResetBit;
        booted = booted || (*pins & kBootBit) != 0;
        return toRun;
    };
}

// The end of a placed image's run: the board reset after its last pulse.
// The run's verdict waits for the board to answer after that pulse, so
// what is still on its way when the run returns is its end.
testsupport::PacketMatch EndAfterResetToRun() {
    return [toRun = ResetToRun(), pulsed = false](const Bytes& p) mutable {
        if (!pulsed) {
            pulsed = toRun(p);
            return false;
        }
        return !p.empty() && p[0] == kBoardReset;
    };
}

// The first seed of the fixed set that `fits`.
std::optional<uint32_t> FirstSeed(const std::function<bool(uint32_t)>& fits) {
    for (const uint32_t seed : kSeeds)
        if (fits(seed)) return seed;
    return std::nullopt;
}

// The link holds a placed image's run's end back until after the run has
// returned: the next run's device must see nothing of it, and the device it
// belongs to every pulse.
class HeldEnd : public ProgramOracle {};

TEST_P(HeldEnd, TheNextRunsDeviceSeesNothingOfTheRunBefore) {
    const Target& t = GetParam();
    const std::optional<uint32_t> placed = FirstSeed([&](uint32_t seed) {
        return Received(DrawNumber(seed, t.kind), t.kind) &&
               GenerateHex(seed + t.salt, t.device).Verdict(t.device).refusal == HexRefusal::kNone;
    });
    const std::optional<uint32_t> refused = FirstSeed([&](uint32_t seed) {
        const std::string number = DrawNumber(seed, t.kind);
        return Literal(number) && !Received(number, t.kind);
    });
    ASSERT_TRUE(placed && refused);

    board.DelayReception(EndAfterResetToRun(), kHeldEndMs);
    const std::vector<std::string> first = Judge(GenerateHex(*placed + t.salt, t.device), DrawNumber(*placed, t.kind));
    EXPECT_TRUE(first.empty()) << "seed " << *placed << ": " << Joined(first);
    const Clock::time_point returned = Clock::now();
    const std::shared_ptr<qtxsim::LpcIspModel> placedDevice = lpc;
    const std::vector<std::string> next = Judge(GenerateHex(*refused + t.salt, t.device), DrawNumber(*refused, t.kind));
    EXPECT_TRUE(next.empty()) << "seed " << *refused << " after seed " << *placed << ": " << Joined(next);

    EXPECT_EQ(kResetPulses, placedDevice->Resets());
    // The hold did happen: the end came after the run had returned.
    std::optional<Clock::time_point> end;
    testsupport::PacketMatch isEnd = EndAfterResetToRun();
    for (const qtxsim::ReceivedPacket& p : board.Received())
        if (!end && isEnd(p.bytes)) end = p.time;
    ASSERT_TRUE(end);
    EXPECT_GT(*end, returned);
}

INSTANTIATE_TEST_SUITE_P(Targets, HeldEnd, ::testing::Values(kTargets[2]), Name);

}  // namespace
}  // namespace calvex::test
