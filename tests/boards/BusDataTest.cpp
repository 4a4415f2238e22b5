// What a statement takes from a bus is its own, through the exports and
// the real interpreter against each model's simulated board: a line, a
// frame or SPI data that came before the test (in the test before, or
// between runs) is no answer of the test's unit; an I2C transfer or a
// counter's reset whose reply was lost fails and is not sent again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CardModel.h"
#include "Qtx80Model.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "UsbOverPty.h"
#include "base/ResultCodes.h"
#include "host/TesterHardware.h"
#include "io/QtxInputs.h"

namespace calvex::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A group voltage no run sets otherwise: the unit sends its words as the
// board takes this packet, before the board acknowledges it, so a
// statement that sets it ends with those words in.
constexpr uint16_t kMarkerMv = 1111;
// Where the wide layouts (the QTX80E's, the cards') carry a group voltage.
constexpr size_t kGroupVoltageAt = 4;
// A receive that finds nothing gives up soon: the unit's words of its own
// test are in before it starts.
constexpr char kTimeout[] = "TIMEOUT = 300";

bool IsMarker(const Bytes& p) {
    return p.size() >= kGroupVoltageAt + 2 && p[0] == 'b' &&
           (p[kGroupVoltageAt] | p[kGroupVoltageAt + 1] << 8) == kMarkerMv;
}

struct Board {
    const char* name;
    int32_t code;
    int32_t connection;
    bool tcp;
    std::function<std::unique_ptr<qtxsim::SimModel>()> make;
    // The group the marker sets, as the script and the driver name it.
    int32_t group;
};

const Board kQtx80{"QTX80", 1, ConnectionComPort, false, [] { return std::make_unique<qtxsim::Qtx80Model>(); }, 1};
const Board kQtx80u{"QTX80U", 7, ConnectionComPort, false, [] { return std::make_unique<qtxsim::Qtx80uModel>(); }, 1};
const Board kQtx80e{"QTX80E", 5, ConnectionNetwork, true, [] { return std::make_unique<qtxsim::Qtx80eModel>(); }, 1};
const Board kQtx22{"QTX22", 9, ConnectionFtdiUsb, false, [] { return std::make_unique<qtxsim::CardModel>(2); }, 201};

// The engine opened on a model's simulated board; `Row` names the board.
template <class Row>
class EngineOnBoard : public ScriptFixture, public ::testing::WithParamInterface<Row> {
protected:
    EngineOnBoard() : model(BoardOf().make().release()), board(std::unique_ptr<qtxsim::SimModel>(model), true) {}
    const Board& BoardOf() const { return this->GetParam().board; }
    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, board, BoardOf().code, BoardOf().connection, BoardOf().tcp);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }
    void TearDown() override {
        board.SetObserver(nullptr);
        ScriptFixture::TearDown();
        Transports() = TransportFactory::Default();
    }
    TQtxDriver& Driver() { return *Engine().Hardware()->Driver(); }

    // One run of these tests, in order.
    int RunTests(const std::vector<std::string>& texts) {
        std::vector<std::u16string> paths;
        for (size_t n = 0; n < texts.size(); ++n)
            paths.push_back(platform::ToUtf16(Write("test" + std::to_string(n) + ".tdl", texts[n])));
        std::vector<const char16_t*> scripts;
        for (const std::u16string& path : paths) scripts.push_back(path.c_str());
        const size_t before = recorder.Finished().size();
        EXPECT_EQ(1, velExecuteTests(handle, u"", u"", u"", scripts.data(), static_cast<int>(scripts.size()), 0, 0));
        if (!recorder.WaitFinished(before + 1, 120000)) {
            ADD_FAILURE() << "the run did not finish";
            return -1;
        }
        return recorder.Finished().back().first;
    }

    std::string Marker() const {
        return "CONFIG_DIGITAL_GROUP [" + std::to_string(BoardOf().group) + "] = " + std::to_string(kMarkerMv) + ";\n";
    }

    UsbOverPty usb;
    qtxsim::SimModel* model;  // owned by the board
    qtxsim::SimBoard board;
};

// ---- A line, a frame and SPI data from before the test ----

struct Receive {
    Board board;
    const char* what;
    std::string setup;    // what the reading test sets up first
    std::string receive;  // the statement that takes the unit's words
    Bytes unitPacket;     // the board's packet that brings them
};

void PrintTo(const Receive& r, std::ostream* os) { *os << r.board.name << " " << r.what; }
std::string ReceiveName(const ::testing::TestParamInfo<Receive>& info) {
    return std::string(info.param.board.name) + "_" + info.param.what;
}

const Bytes kOld{'O', 'L', 'D'};
constexpr uint32_t kOldId = 0x123;

const Receive kReceives[] = {
    {kQtx80e, "CAN", "", "RECEIVE_CAN [1] \"OLD\", ID = 291, " + std::string(kTimeout) + ";\n",
     qtxsim::Qtx80eModel::CanFramePacket(kOldId, kOld)},
    {kQtx22, "CAN", "", "RECEIVE_CAN [201] \"OLD\", ID = 291, " + std::string(kTimeout) + ";\n",
     qtxsim::CardModel::CanPacket(0, kOldId, kOld, static_cast<uint8_t>(kOld.size()))},
    {kQtx22, "RS485",
     "CONFIG_RS485 [201] BAUDRATE = 9600, PARITY = NONE, RXTHRESHOLD = 10, RXTIMEOUT = 10, EOL = CRLF;\n",
     "RECEIVE_RS485 [201] \"OLD\", " + std::string(kTimeout) + ";\n",
     qtxsim::CardModel::Rs485Packet({'O', 'L', 'D', '\r', '\n'})},
};

// When the unit sends, against the test that reads.
enum class Sent { InItsTest, InTheTestBefore, BetweenRuns };

struct ReceiveCase {
    const char* name;
    Sent sent;
    bool read;
};

const ReceiveCase kReceiveCases[] = {
    {"sent in its own test (control)", Sent::InItsTest, true},
    {"sent in the test before, in the same run", Sent::InTheTestBefore, false},
    {"sent between two runs", Sent::BetweenRuns, false},
};

class UnitWords : public EngineOnBoard<Receive> {
protected:
    void SetUp() override {
        EngineOnBoard<Receive>::SetUp();
        board.SetObserver([this](const qtxsim::ReceivedPacket& packet) {
            if (IsMarker(packet.bytes)) board.SendPacket(GetParam().unitPacket);
        });
    }
    int RunCase(const ReceiveCase& c) {
        const std::string reading = GetParam().setup + GetParam().receive;
        switch (c.sent) {
        case Sent::InItsTest: return RunTests({GetParam().setup + Marker() + GetParam().receive});
        case Sent::InTheTestBefore: return RunTests({Marker(), reading});
        case Sent::BetweenRuns:
            // The driver's own wait ends once the unit's words are in.
            EXPECT_EQ(kHwOk, Driver().ConfigDigitalGroup(GetParam().board.group, kMarkerMv, true));
            return RunTests({reading});
        }
        return -1;
    }
};

TEST_P(UnitWords, AreReadOnlyInTheTestThatSentThem) {
    const std::string keyword = GetParam().receive.substr(0, GetParam().receive.find(' '));
    for (const ReceiveCase& c : kReceiveCases) {
        SCOPED_TRACE(c.name);
        const size_t before = StatementLines().size();
        const int result = RunCase(c);
        const std::vector<std::string> lines = StatementLines();
        std::vector<std::string> receives;
        for (size_t n = before; n < lines.size(); ++n)
            if (lines[n].find(keyword) != std::string::npos) receives.push_back(lines[n]);
        ASSERT_EQ(1u, receives.size());
        if (c.read) {
            EXPECT_EQ(0, result);
            EXPECT_THAT(receives[0], ::testing::EndsWith("Success = 1"));
        } else {
            EXPECT_NE(0, result);
            EXPECT_THAT(receives[0], ::testing::Not(::testing::HasSubstr("Success = 1")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BusModels, UnitWords, ::testing::ValuesIn(kReceives), ReceiveName);

// ---- SPI: the data that answered the run's last transfer ----

struct SpiRow {
    Board board;
};
void PrintTo(const SpiRow& r, std::ostream* os) { *os << r.board.name; }

// The device answers each transfer with its byte plus this; the data of a
// transfer of this byte does not come (the board acknowledges it alone).
constexpr uint8_t kAnswerOffset = 0x10;
constexpr char kDataLost = 'G';
// A transfer of this byte is acknowledged first, its data right behind.
constexpr char kAcknowledgedFirst = 'H';

std::string Transfer(char byte) { return std::string("TRANSMIT_SPI [1] \"") + byte + "\";\n"; }
constexpr char kReceiveSpi[] = "RECEIVE_SPI [1];\n";
constexpr char kNoData = 0;

struct SpiCase {
    const char* name;
    // What goes out between the run before and this one, if anything.
    char transferBefore;
    std::vector<std::string> tests;
    // What each RECEIVE_SPI shows: the answer to this byte, or none.
    std::vector<char> answers;
};

const SpiCase kSpiCases[] = {
    {"three transfers with distinct data (control)",
     kNoData,
     {Transfer('A') + kReceiveSpi + Transfer('B') + kReceiveSpi + Transfer('C') + kReceiveSpi},
     {'A', 'B', 'C'}},
    {"the transfer in the test before, in the same run", kNoData, {Transfer('D'), kReceiveSpi}, {'D'}},
    {"a transfer between runs, none in the run", 'E', {kReceiveSpi}, {kNoData}},
    {"a transfer whose data did not come, after one whose data came",
     kNoData,
     {Transfer('F') + kReceiveSpi + Transfer(kDataLost) + kReceiveSpi},
     {'F', kNoData}},
    // The supply's acknowledgement comes after the data: the receive
    // follows the data's hand-over.
    {"a transfer acknowledged first, its data right behind",
     kNoData,
     {Transfer(kAcknowledgedFirst) + "SET_SUPPLY [1] = ON;\n" + kReceiveSpi},
     {kAcknowledgedFirst}},
};

class SpiData : public EngineOnBoard<SpiRow> {
protected:
    void SetUp() override {
        EngineOnBoard<SpiRow>::SetUp();
        board.SetObserver([this](const qtxsim::ReceivedPacket& packet) {
            const Bytes& p = packet.bytes;
            if (p.size() <= 5 || p[0] != 'm' || p[1] != kSpiTransfer || p[4] == 0) return;
            Qtx80e().SetSpiReply({static_cast<uint8_t>(p[5] + kAnswerOffset)});
            if (p[5] == kDataLost) Qtx80e().LoseSpiData(1);
            if (p[5] == kAcknowledgedFirst) Qtx80e().AcknowledgeBeforeSpiData(1);
        });
    }
    static constexpr uint8_t kSpiTransfer = 16;
    qtxsim::Qtx80eModel& Qtx80e() { return *static_cast<qtxsim::Qtx80eModel*>(model); }
    std::vector<std::string> SpiReceivesSince(size_t before) {
        std::vector<std::string> receives;
        const std::vector<std::string> lines = StatementLines();
        for (size_t n = before; n < lines.size(); ++n)
            if (lines[n].find("RECEIVE_SPI") != std::string::npos) receives.push_back(lines[n]);
        return receives;
    }
};

TEST_P(SpiData, IsTheAnswerToTheRunsLastTransferOrFails) {
    for (const SpiCase& c : kSpiCases) {
        SCOPED_TRACE(c.name);
        if (c.transferBefore != kNoData) {
            const auto byte = static_cast<uint8_t>(c.transferBefore);
            ASSERT_EQ(kHwOk, Driver().SpiTransmit(1, &byte, 1, 1000));
        }
        const size_t before = StatementLines().size();
        const int result = RunTests(c.tests);
        const std::vector<std::string> receives = SpiReceivesSince(before);
        ASSERT_EQ(c.answers.size(), receives.size());
        bool allAnswered = true;
        for (size_t n = 0; n < receives.size(); ++n) {
            if (c.answers[n] == kNoData) {
                allAnswered = false;
                EXPECT_THAT(receives[n], ::testing::EndsWith("\"\"\tSuccess = 0"));
                continue;
            }
            const char answer = static_cast<char>(c.answers[n] + kAnswerOffset);
            EXPECT_THAT(receives[n], ::testing::EndsWith(std::string("\"") + answer + "\"\tSuccess = 1"));
        }
        EXPECT_EQ(allAnswered, result == 0);
    }
}

INSTANTIATE_TEST_SUITE_P(SpiModels, SpiData, ::testing::Values(SpiRow{kQtx80e}),
                         [](const ::testing::TestParamInfo<SpiRow>& info) { return info.param.board.name; });

// ---- I2C: a transfer goes onto the bus once ----

struct I2cRow {
    Board board;
    int32_t channel;
    qtxsim::I2cBus& (*bus)(qtxsim::SimModel& model);
};
void PrintTo(const I2cRow& r, std::ostream* os) { *os << r.board.name; }

qtxsim::I2cBus& LetteredBus(qtxsim::SimModel& model) { return static_cast<qtxsim::Qtx80Model&>(model).I2c(); }
qtxsim::I2cBus& CardBus(qtxsim::SimModel& model) { return static_cast<qtxsim::CardModel&>(model).I2c(); }

const I2cRow kI2cRows[] = {
    {kQtx80, 0, LetteredBus},
    {kQtx80u, 0, LetteredBus},
    {kQtx80e, 0, LetteredBus},
    {kQtx22, 201, CardBus},
};

// The byte the device reads, and so the reply's result byte.
constexpr uint8_t kDeviceByte = 0x5A;

struct I2cOperation {
    const char* name;
    std::function<ThwError_t(TQtxDriver& driver, int32_t channel)> run;
};

const I2cOperation kI2cOperations[] = {
    {"start", [](TQtxDriver& d, int32_t channel) { return d.I2cStart(channel, true); }},
    {"stop", [](TQtxDriver& d, int32_t channel) { return d.I2cStop(channel, true); }},
    {"read",
     [](TQtxDriver& d, int32_t channel) {
         uint8_t byte = 0;
         const ThwError_t result = d.I2cRead(channel, &byte, true);
         if (result == kHwOk) {
             EXPECT_EQ(kDeviceByte, byte);
         }
         return result;
     }},
    {"write",
     [](TQtxDriver& d, int32_t channel) {
         bool acknowledged = false;
         return d.I2cWrite(channel, 0xA1, &acknowledged, true);
     }},
};

using I2cTransfer = EngineOnBoard<I2cRow>;

TEST_P(I2cTransfer, WhoseReplyWasLostFailsAndIsNotRepeated) {
    qtxsim::I2cBus& bus = GetParam().bus(*model);
    bus.SetResult(kDeviceByte);
    for (const I2cOperation& operation : kI2cOperations) {
        for (const bool lost : {false, true}) {
            SCOPED_TRACE(std::string(operation.name) + (lost ? ", reply lost" : ", reply kept (control)"));
            const int before = bus.Transfers();
            if (lost) bus.LoseReplies(1);
            EXPECT_EQ(lost ? kHwNoReply : kHwOk, operation.run(Driver(), GetParam().channel));
            EXPECT_EQ(1, bus.Transfers() - before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(I2cModels, I2cTransfer, ::testing::ValuesIn(kI2cRows),
                         [](const ::testing::TestParamInfo<I2cRow>& info) { return info.param.board.name; });

// ---- A counter's reset goes out once ----

struct CounterRow {
    Board board;
};
void PrintTo(const CounterRow& r, std::ostream* os) { *os << r.board.name; }

const CounterRow kCounterRows[] = {{kQtx80}, {kQtx80u}, {kQtx80e}};

constexpr int32_t kCounter = 1;
// What the counter holds before its reset, and the pulses the unit gives
// once the board zeroed it, before the board's next report.
constexpr uint32_t kPulsesBefore = 40;
constexpr uint32_t kPulsesAfterReset = 7;

using CounterReset = EngineOnBoard<CounterRow>;

TEST_P(CounterReset, WhoseReplyWasLostFailsAndKeepsThePulsesCountedSince) {
    qtxsim::CounterBank& counters = static_cast<qtxsim::Qtx80Model&>(*model).Counters();
    ASSERT_EQ(kHwOk, Driver().ConfigCounter(kCounter, TQtxCounter::kCount, 0, true));
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "reply lost" : "reply kept (control)");
        counters.Set(kCounter, kPulsesBefore);
        counters.GivePulsesAfterReset(kCounter, kPulsesAfterReset);
        const int before = counters.Resets();
        if (lost) counters.LoseReplies(1);
        EXPECT_EQ(lost ? kHwNoReply : kHwOk, Driver().ResetCounter(kCounter, true));
        EXPECT_EQ(1, counters.Resets() - before);
        EXPECT_EQ(TReading::Of(kPulsesAfterReset), Driver().TestCounter(kCounter, TSample::Fresh));
    }
}

INSTANTIATE_TEST_SUITE_P(CounterModels, CounterReset, ::testing::ValuesIn(kCounterRows),
                         [](const ::testing::TestParamInfo<CounterRow>& info) { return info.param.board.name; });

}  // namespace
}  // namespace calvex::test
