// Attacks on the fresh reading through the exports and the real
// interpreter, against the simulated QTX80 behind a link whose replies all
// come late, in order. The unit is wired back (its inputs, or the load on
// supply 2, follow the outputs of group 1) or clean (they hold the value the
// stimulus sets). Each trial sets the outputs to 0, waits, sets them to 255
// and reads at once: the wired-back unit must never read the value from
// before the last stimulus, and the clean unit must read its value every
// time behind the same link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Qtx80Model.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "SimBoardModels.h"

namespace calvex::test {
namespace {

constexpr int kTrials = 6;
constexpr uint16_t kAllOn = 255;
// The load on supply 2 while group 1's outputs are all on, and before.
constexpr int16_t kLoadOnMa = 500;
constexpr int16_t kLoadOffMa = 100;
constexpr uint8_t kSupplyPollLetter = 'j';
constexpr uint8_t kReadSupply = 2;

enum class Reads { Digital, Supply2 };

struct Case {
    Reads reads;
    int lateMs;
    int fillers;        // the last stimulus again, this many times, before the reading
    bool dropOwnReply;  // each trial loses the reply to supply 2's first poll after the stimulus
    bool wiredBack;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    return std::string(c.reads == Reads::Digital ? "Digital" : "Supply2") + "_Late" + std::to_string(c.lateMs) + "ms_" +
           std::to_string(c.fillers) + "Fillers" + (c.dropOwnReply ? "_OwnReplyDropped" : "") +
           (c.wiredBack ? "_WiredBack" : "_Clean");
}
void PrintTo(const Case& c, std::ostream* os) { *os << CaseName({c, 0}); }

class FreshReadingScript : public ScriptFixture, public ::testing::WithParamInterface<Case> {
protected:
    FreshReadingScript() {
        auto made = std::make_unique<qtxsim::Qtx80Model>();
        model = made.get();
        board = std::make_unique<qtxsim::SimBoard>(std::move(made), kQtx80.checksum);
        model->SetSupply(kReadSupply, Load(kAllOn), true, false);
        model->SetDigitalInputs(kAllOn);
        model->SetOutputObserver([this](uint8_t group, uint16_t word) {
            if (group != 1 || !GetParam().wiredBack) return;
            model->SetDigitalInputs(word & kAllOn);
            model->SetSupply(kReadSupply, Load(word), true, false);
            if (word == kAllOn && GetParam().dropOwnReply) dropArmed.store(true);
        });
    }
    static int16_t Load(uint16_t word) { return word == kAllOn ? kLoadOnMa : kLoadOffMa; }
    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, *board, kQtx80.code, kQtx80.connection);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
        board->SetObserver([this](const qtxsim::ReceivedPacket& packet) {
            if (packet.bytes.size() > 2 && packet.bytes[0] == kSupplyPollLetter && packet.bytes[2] == kReadSupply &&
                dropArmed.exchange(false))
                board->DropReplies(1);
        });
        board->DelayReplies(1 << 30, GetParam().lateMs);
    }
    void TearDown() override {
        board->SetObserver(nullptr);
        board->EndFaults();
        ScriptFixture::TearDown();
    }

    std::string Script() const {
        std::string stimulus = "SET_DIGITAL [GROUP 1, BIT 1 .. 8] = 255;\n";
        std::string text = "VAR #t = 0;\nWHILE (#t < " + std::to_string(kTrials) + ")\n#t = #t + 1;\n" +
                           "SET_DIGITAL [GROUP 1, BIT 1 .. 8] = 0;\nWAITMS 500;\n" + stimulus;
        for (int filler = 0; filler < GetParam().fillers; ++filler) text += stimulus;
        text += GetParam().reads == Reads::Digital ? "TEST_DIGITAL [1 .. 8] EXPECT >= 0;\n"
                                                   : "TEST_SUPPLYCURRENT [2] EXPECT >= 0;\n";
        return text + "ENDWHILE;\n";
    }
    std::string ValueLine(int value) const {
        char line[80];
        if (GetParam().reads == Reads::Digital)
            std::snprintf(line, sizeof line, "TEST_DIGITAL[1..8]\tInput = %d, Success = 1", value);
        else
            std::snprintf(line, sizeof line, "TEST_SUPPLYCURRENT[2]\t Current = %d mA, Success = 1", value);
        return line;
    }
    // The lines that are not the run's statements, which say why it failed.
    std::vector<std::string> UnitLines() {
        std::vector<std::string> lines;
        for (const std::string& line : recorder.Texts())
            if (line.find("SET_DIGITAL") == std::string::npos && line.find("TEST_") == std::string::npos)
                lines.push_back(line);
        return lines;
    }
    int Before() const { return GetParam().reads == Reads::Digital ? 0 : kLoadOffMa; }
    int After() const { return GetParam().reads == Reads::Digital ? kAllOn : kLoadOnMa; }

    qtxsim::Qtx80Model* model = nullptr;
    std::unique_ptr<qtxsim::SimBoard> board;
    std::atomic<bool> dropArmed{false};
};

TEST_P(FreshReadingScript, EveryTrialReadsTheUnitAfterItsLastStimulus) {
    EXPECT_EQ(0, Run(Script())) << "a good unit's run failed:\n" << ::testing::PrintToString(UnitLines());
    EXPECT_THAT(LinesWith(ValueLine(Before())), ::testing::IsEmpty())
        << "FALSE PASS: a fresh reading took a sample from before its stimulus";
    EXPECT_THAT(LinesWith(ValueLine(After())), ::testing::SizeIs(kTrials)) << "a good unit's reading failed";
}

// Up to 150 ms: a link 400 ms late nears the loss rule's silence, where a
// good board may be told lost under load.
constexpr int kLateMs[] = {0, 30, 60, 150};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (int late : kLateMs)
        for (bool wired : {true, false}) {
            cases.push_back({Reads::Digital, late, 0, false, wired});
            cases.push_back({Reads::Digital, late, 250, false, wired});
            cases.push_back({Reads::Supply2, late, 0, true, wired});
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LateLinks, FreshReadingScript, ::testing::ValuesIn(Cases()), CaseName);

// The unit behind the board's UART answers each serial-field packet with
// the field it was sent (wired back) or with the last value the script
// sends (clean); its answer reaches the host `lateMs` after the packet
// reached the board. Two transmits, a wait for an answer, then a test of
// the field: it must be the answer to the last packet.
constexpr char kSerialPacket[] =
    "[PACKETDEFINITIONS]\nENDIANESS = LSBYTE_FIRST;\n[TX]\n$F: SIZE = 1, DEFAULT = 7;\n[RX]\n$R: SIZE = 1;\n";
constexpr uint8_t kUartDataLetter = 'g';
constexpr int kFirstField = 1;
constexpr int kLastField = 2;

struct SerialCase {
    int lateMs;
    bool wiredBack;
};
std::string SerialCaseName(const ::testing::TestParamInfo<SerialCase>& info) {
    return "Late" + std::to_string(info.param.lateMs) + "ms" + (info.param.wiredBack ? "_WiredBack" : "_Clean");
}
void PrintTo(const SerialCase& c, std::ostream* os) { *os << SerialCaseName({c, 0}); }

class FreshSerialAnswer : public ScriptFixture, public ::testing::WithParamInterface<SerialCase> {
protected:
    FreshSerialAnswer() : board(std::make_unique<qtxsim::Qtx80Model>(), kQtx80.checksum) {}
    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, board, kQtx80.code, kQtx80.connection);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
        board.SetObserver([this](const qtxsim::ReceivedPacket& packet) {
            if (packet.bytes.size() < 2 || packet.bytes[0] != kUartDataLetter) return;
            const uint8_t field = GetParam().wiredBack ? packet.bytes.back() : kLastField;
            // The link's lateness, injected on the unit's side.
            answers.emplace_back([this, field] {
                std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().lateMs));
                board.SendPacket(qtxsim::Qtx80Model::UartPacket({field}));
            });
        });
    }
    void TearDown() override {
        board.SetObserver(nullptr);
        for (std::thread& answer : answers) answer.join();
        ScriptFixture::TearDown();
    }
    static std::string Transmit(int field) {
        return "SET_SERIALFIELD [1] $F = " + std::to_string(field) + ";\nTRANSMIT_SERIAL [1];\n";
    }

    qtxsim::SimBoard board;
    std::vector<std::thread> answers;  // the simulator's thread alone adds to it
};

TEST_P(FreshSerialAnswer, IsTheAnswerToTheLastPacket) {
    ASSERT_EQ(0, Run(kSerialPacket));
    const int result =
        Run("CONFIG_SERIAL [1] BAUDRATE = 9600, PARITY = NONE, TXMODE = MANUAL, RXMODE = AUTO, RXTHRESHOLD = 10, "
            "RXTIMEOUT = 10, STXMODE = OFF;\n" +
            Transmit(kFirstField) + Transmit(kLastField) + "WAITRX [1] 5000;\n" +
            "TEST_SERIALFIELD [1] [$R] EXPECT == " + std::to_string(kLastField) + ";\n");
    EXPECT_THAT(LinesWith("Value = " + std::to_string(kFirstField) + ", Success"), ::testing::IsEmpty())
        << "FALSE PASS: a serial field took the answer to a packet before the last";
    std::string lines;
    for (const std::string& line : recorder.Texts()) lines += line + "\n";
    EXPECT_EQ(0, result) << "a good unit's answer failed:\n" << lines;
}

// At once the answers may come before WAITRX begins, which then waits for
// none: no row there.
INSTANTIATE_TEST_SUITE_P(LateLinks, FreshSerialAnswer, ::testing::Values(SerialCase{60, false}, SerialCase{150, false}),
                         SerialCaseName);
// Known to fail: the answer to the first packet, still on its way when the
// second went out, is read as the answer to the second.
INSTANTIATE_TEST_SUITE_P(DISABLED_LateLinksFalsePass, FreshSerialAnswer,
                         ::testing::Values(SerialCase{60, true}, SerialCase{150, true}), SerialCaseName);

}  // namespace
}  // namespace calvex::test
