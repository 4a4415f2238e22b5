// A receive field is what the unit under test sent: TEST_SERIALFIELD on
// every model with serial fields, through the exports and the real
// interpreter against the model's simulated board, with a unit behind the
// board's UART that answers each serial-field packet or stays silent. A
// field read before any packet arrived since the channel was configured
// fails with "No packet was received from the UUT"; it is never the
// receive image's zeros, nor, after a transmit, the answer to the packet
// before it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CardModel.h"
#include "Qtx50Model.h"
#include "Qtx80Model.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "SimBoardModels.h"
#include "UsbOverPty.h"

namespace calvex::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kNoPacket[] = "No packet was received from the UUT";
constexpr uint8_t kAnswer = 0x41;

constexpr char kPacket[] =
    "[PACKETDEFINITIONS]\nENDIANESS = LSBYTE_FIRST;\n[TX]\n$F: SIZE = 1, DEFAULT = 7;\n"
    "[RX]\n$R: SIZE = 1;\n";

struct Model {
    SimBoardModel board;
    std::string channel;
    // The first byte of the packets that carry UART data, both ways.
    uint8_t dataLetter;
    // The board's packet that brings the unit's answer `data`.
    std::function<Bytes(const Bytes& data)> answer;
    // RXMODE = MANUAL sends what the unit says to the receive ring: an answer
    // still on its way then fills no field. The QTX50 takes every packet.
    bool manualReceiveMode;
};

void PrintTo(const Model& model, std::ostream* os) { *os << model.board.name; }
std::string Name(const ::testing::TestParamInfo<Model>& info) { return info.param.board.name; }

// The QTX50's data packet ends in a check byte the board does not look at.
Bytes Qtx50Answer(const Bytes& data) {
    Bytes p(data.size() + 2, 0);
    p[0] = 'Z';
    std::copy(data.begin(), data.end(), p.begin() + 1);
    return p;
}

const Model kModels[] = {
    {kQtx80, "1", 'g', qtxsim::Qtx80Model::UartPacket, true},
    {kQtx50, "1", 'Z', Qtx50Answer, false},
    {kQtx21, "101", 'g', qtxsim::CardModel::UartPacket, true},
};

// What the unit does and what the test statement must log.
struct Case {
    const char* name;
    bool unitAnswers;
    // The channel is configured once more, with the unit silent, before the
    // test: an answer before it is no answer to the new configuration.
    bool configureAgain;
    bool read;  // the value is read: "Value = 65, Success = 1"
    // What the run waits for before the test: the answer; the packet gone
    // out to the silent unit; or, with the channel configured again and the
    // board sending nothing, a while for an answer still on its way.
    const char* wait;
};

const Case kCases[] = {
    {"unit silent", false, false, false, "WAITTX [1] 5000;\n"},
    {"unit answers (control)", true, false, true, "WAITRX [1] 5000;\n"},
    {"answer before the channel was configured again", true, true, false, "WAITMS 300;\n"},
};

class SerialFieldReply : public ScriptFixture, public ::testing::WithParamInterface<Model> {
protected:
    SerialFieldReply() : board(GetParam().board.make(), GetParam().board.checksum) {}
    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, board, GetParam().board.code, GetParam().board.connection);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
        // The unit: answers each serial-field packet while it is told to, at
        // most `answersLeft` of them. Its answer goes out before the board
        // acknowledges the packet, so a transmit ends with the answer in.
        board.SetObserver([this](const qtxsim::ReceivedPacket& packet) {
            if (answering.load() && !packet.bytes.empty() && packet.bytes[0] == GetParam().dataLetter &&
                answersLeft.fetch_sub(1) > 0)
                board.SendPacket(GetParam().answer({kAnswer}));
        });
    }
    void TearDown() override {
        board.SetObserver(nullptr);
        ScriptFixture::TearDown();
    }

    // The board sends the packet by itself, so an answering unit answers
    // again while a wait for its answer runs.
    std::string Configure(const char* txMode, const char* rxMode) const {
        return "CONFIG_SERIAL [" + GetParam().channel + "] BAUDRATE = 9600, PARITY = NONE, TXMODE = " + txMode +
               ", RXMODE = " + rxMode + ", RXTHRESHOLD = 10, RXTIMEOUT = 10, STXMODE = OFF;\n";
    }
    std::string Test(const char* expected) const {
        // The statements name the one serial-field packet as 1 on every model.
        return std::string("TEST_SERIALFIELD [1] [$R] EXPECT == ") + expected + ";\n";
    }
    // A run with an answering unit ends with the unit's words going to the
    // receive ring, so that no answer on its way reaches a later run's field.
    std::string Quieted() const { return GetParam().manualReceiveMode ? Configure("MANUAL", "MANUAL") : ""; }

    // The TEST_SERIALFIELD lines logged from `linesBefore` on.
    std::vector<std::string> FieldTestsSince(size_t linesBefore) {
        std::vector<std::string> tests;
        const std::vector<std::string> lines = StatementLines();
        for (size_t n = linesBefore; n < lines.size(); ++n)
            if (lines[n].find("TEST_SERIALFIELD") != std::string::npos) tests.push_back(lines[n]);
        return tests;
    }
    // The second of two field tests read `value`, or failed naming the
    // missing packet; its line, if any, is no success.
    void ExpectSecondTest(bool read, const std::string& value, int result, const std::vector<std::string>& tests,
                          size_t noPacketBefore) {
        if (read) {
            EXPECT_EQ(0, result);
            ASSERT_EQ(2u, tests.size());
            EXPECT_THAT(tests[1], ::testing::EndsWith("Value = " + value + ", Success = 1"));
            EXPECT_EQ(noPacketBefore, LinesWith(kNoPacket).size());
            return;
        }
        EXPECT_NE(0, result);
        EXPECT_LE(tests.size(), 2u);
        if (tests.size() == 2) {
            EXPECT_THAT(tests[1], ::testing::Not(::testing::HasSubstr("Success = 1")));
        }
        EXPECT_EQ(noPacketBefore + 1, LinesWith(kNoPacket).size());
    }

    std::atomic<bool> answering{false};
    std::atomic<int> answersLeft{INT_MAX};
    UsbOverPty usb;
    qtxsim::SimBoard board;
};

TEST_P(SerialFieldReply, IsWhatTheUnitSentOrFails) {
    ASSERT_EQ(0, Run(kPacket));
    for (const Case& c : kCases) {
        if (c.configureAgain && !GetParam().manualReceiveMode) continue;
        SCOPED_TRACE(c.name);
        answering.store(c.unitAnswers);
        std::string script = Configure("AUTO", "AUTO");
        if (c.configureAgain) {
            ASSERT_EQ(0, Run(script + "WAITRX [1] 5000;\n" + Test("65") + Quieted()));
            answering.store(false);
            script = Configure("MANUAL", "AUTO");
        }
        const size_t noPacketBefore = LinesWith(kNoPacket).size();
        const size_t linesBefore = StatementLines().size();
        // The silent unit's field would hold the image's zeros, a field of
        // the last configuration the last answer.
        const char* expected = c.read ? "65" : (c.configureAgain ? "65" : "0");
        const int result = Run(script + c.wait + Test(expected) + (c.read ? Quieted() : ""));
        answering.store(false);
        const std::vector<std::string> tests = FieldTestsSince(linesBefore);
        if (c.read) {
            EXPECT_EQ(0, result);
            ASSERT_FALSE(tests.empty());
            EXPECT_THAT(tests.back(), ::testing::EndsWith("Value = 65, Success = 1"));
            EXPECT_EQ(noPacketBefore, LinesWith(kNoPacket).size());
            continue;
        }
        EXPECT_NE(0, result);
        if (!tests.empty()) {
            EXPECT_THAT(tests.back(), ::testing::Not(::testing::HasSubstr("Success = 1")));
        }
        EXPECT_EQ(noPacketBefore + 1, LinesWith(kNoPacket).size());
    }
}

INSTANTIATE_TEST_SUITE_P(SerialFieldModels, SerialFieldReply, ::testing::ValuesIn(kModels), Name);

// Two transmits of the packet, each followed by a test of the answer: the
// second test reads an answer to the second packet or fails.
struct TransmitCase {
    const char* name;
    int answers;  // the packets the unit answers
    bool secondRead;
};

const TransmitCase kTransmitCases[] = {
    {"unit answers both packets (control)", 2, true},
    {"unit answers the first packet only", 1, false},
};

// The models that send the packet when the script transmits it.
using TransmittedPacketReply = SerialFieldReply;

TEST_P(TransmittedPacketReply, AnAnswerBeforeTheLastTransmitIsNoAnswer) {
    // The channel starts in automatic mode, in which the board sends the
    // packet by itself while a run waits to configure it: quieted first,
    // the unit hears only the packets the script transmits.
    ASSERT_EQ(0, Run(kPacket));
    ASSERT_EQ(0, Run(Quieted()));
    const std::string transmit = "TRANSMIT_SERIAL [" + GetParam().channel + "];\n";
    for (const TransmitCase& c : kTransmitCases) {
        SCOPED_TRACE(c.name);
        answering.store(true);
        answersLeft.store(c.answers);
        const size_t noPacketBefore = LinesWith(kNoPacket).size();
        const size_t linesBefore = StatementLines().size();
        const int result = Run(Configure("MANUAL", "AUTO") + transmit + Test("65") + transmit + Test("65") + Quieted());
        answering.store(false);
        const std::vector<std::string> tests = FieldTestsSince(linesBefore);
        ASSERT_FALSE(tests.empty());
        EXPECT_THAT(tests[0], ::testing::EndsWith("Value = 65, Success = 1"));
        ExpectSecondTest(c.secondRead, "65", result, tests, noPacketBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(SerialFieldModels, TransmittedPacketReply, ::testing::Values(kModels[0], kModels[2]), Name);

// The board sends the packet by itself (TXMODE = AUTO; the QTX50 knows no
// other mode). The unit answers the packet as first sent with kAnswer and,
// where it answers the changed one, with kChangedAnswer: a test after the
// change reads the answer to the changed packet or fails.
constexpr uint8_t kChangedValue = 9;  // $F's default is 7
constexpr uint8_t kChangedAnswer = 0x42;

struct ChangeCase {
    const char* name;
    bool answersChanged;
};

const ChangeCase kChangeCases[] = {
    {"unit answers the changed packet (control)", true},
    {"unit answers the first packet only", false},
};

class ChangedPacketReply : public SerialFieldReply {
protected:
    void SetUp() override {
        SerialFieldReply::SetUp();
        if (HasFatalFailure()) return;
        board.SetObserver([this](const qtxsim::ReceivedPacket& packet) {
            if (!answering.load() || packet.bytes.size() < 2 || packet.bytes[0] != GetParam().dataLetter) return;
            // The one-byte transmit packet ends the board's packet on every model.
            if (packet.bytes.back() != kChangedValue)
                board.SendPacket(GetParam().answer({kAnswer}));
            else if (answersChanged.load())
                board.SendPacket(GetParam().answer({kChangedAnswer}));
        });
    }

    std::atomic<bool> answersChanged{false};
};

TEST_P(ChangedPacketReply, AnAnswerBeforeTheChangeIsNoAnswer) {
    ASSERT_EQ(0, Run(kPacket));
    const std::string change = "SET_SERIALFIELD [1] $F = " + std::to_string(kChangedValue) + ";\n";
    for (const ChangeCase& c : kChangeCases) {
        SCOPED_TRACE(c.name);
        answersChanged.store(c.answersChanged);
        answering.store(true);
        const size_t noPacketBefore = LinesWith(kNoPacket).size();
        const size_t linesBefore = StatementLines().size();
        // The first packet's answer is read; then the packet changes while
        // the board goes on sending it. The silent case waits for the changed
        // packet to go out: the second send after the change began one after it.
        const std::string afterChange = c.answersChanged ? "WAITRX [1] 5000;\n" : "WAITTX [1] 5000, PACKETS = 2;\n";
        const int result = Run(Configure("AUTO", "AUTO") + "WAITRX [1] 5000;\n" + Test("65") + change + afterChange +
                               Test(c.answersChanged ? "66" : "65") + Quieted());
        answering.store(false);
        const std::vector<std::string> tests = FieldTestsSince(linesBefore);
        ASSERT_FALSE(tests.empty());
        EXPECT_THAT(tests[0], ::testing::EndsWith("Value = 65, Success = 1"));
        ExpectSecondTest(c.answersChanged, "66", result, tests, noPacketBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(SerialFieldModels, ChangedPacketReply, ::testing::ValuesIn(kModels), Name);

}  // namespace
}  // namespace calvex::test
