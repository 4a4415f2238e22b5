// Every statement that puts a script's number into a sized field of a board
// packet, on every model that takes it, through the exports and the real
// interpreter against the model's simulated board: a number reaches the
// board as the script wrote it, or the statement is refused ("Success = 0",
// the run fails) and nothing of it reaches the board. The few numbers a
// board's own protocol or limits change on the way are named in the table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CardModel.h"
#include "Qtx50Model.h"
#include "Qtx60Model.h"
#include "Qtx80Model.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "RunFence.h"
#include "ScriptFixture.h"
#include "SimBoard.h"
#include "SimBoardEntry.h"
#include "UsbOverPty.h"
#include "link/TransportFactory.h"

namespace calvex::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Match = std::function<bool(const Bytes&)>;

constexpr int64_t kInt32Max = 2147483647;
constexpr char kRefusal[] = "Invalid value";

Match Letter(uint8_t letter, int sub = -1) {
    return [=](const Bytes& p) { return !p.empty() && p[0] == letter && (sub < 0 || (p.size() > 1 && p[1] == sub)); };
}

// Where a statement's number travels: the packets that carry it and its
// bytes there, least significant first.
struct Field {
    Match packet;
    size_t at;
    size_t size;
};

// A number that a board's own protocol or limits change on its way, and
// the rule that does it.
struct Changed {
    int64_t written;
    uint32_t received;
    const char* rule;
};

// One statement on one model: `text` holds #v where the number goes; the
// numbers from `lowest` to `highest` reach the board as written.
struct Statement {
    std::string keyword;  // as the statement line names it
    std::string text;
    Field field;
    int64_t lowest;
    int64_t highest;
    std::vector<Changed> changed = {};
    // What the statement needs before the run's fence.
    std::string setup = {};
    // The statement's line ends in its verdict ("Success = 1"); a refused
    // statement writes it too.
    bool verdictLine = true;
    // An analog output sends nothing for the value it already has: another
    // value goes first.
    std::string lead = {};
    std::optional<uint32_t> leadValue = std::nullopt;
    // The packet goes out every cycle with the field at `idle` until the
    // number is stored, and the run may end before a cycle takes it.
    bool cyclic = false;
};

// The run's end as the board sees it; the run's packets lie before it:
// the board reset packet, or the supply switches and then the first status
// request.
const testsupport::RunEnd kResetEnds = testsupport::BoardResetEnds(0x60);
const testsupport::RunEnd kSwitchesThenStatus = testsupport::SwitchesThenStatusEnd('U', 'V');

// A group voltage no row writes, sent first where the board reset of the
// run before also sends group voltages and supply settings: the run's own
// packets follow it.
constexpr uint32_t kFenceMv = 1111;
// The guard on each wait for a packet of a run that has returned.
constexpr int kRunEndMs = 5000;
struct Fence {
    std::string text;
    Field field;
};

struct Model {
    const char* name;
    int32_t code;
    int32_t connection;
    bool checksum;
    bool tcp;
    std::function<std::unique_ptr<qtxsim::SimModel>()> make;
    testsupport::RunEnd end;
    std::optional<Fence> fence;
    std::vector<Statement> statements;
};

std::string Name(const ::testing::TestParamInfo<Model>& info) { return info.param.name; }
void PrintTo(const Model& model, std::ostream* os) { *os << model.name; }

// ---- Packet layouts ----

struct Layout {
    Field supplyVoltage, supplyCurrent, groupVoltage, analog, baud, threshold;
};

// The QTX80's, QTX80U's and QTX60's: 16-bit fields behind the channel, the
// baud rate's low 16 bits.
const Layout kLettered{{Letter('a'), 3, 2}, {Letter('a'), 5, 2}, {Letter('b'), 3, 2},
                       {Letter('d'), 3, 2}, {Letter('c'), 3, 2}, {Letter('c'), 6, 1}};
// The QTX80E's and the Jigbox cards': a 0 byte behind the channel, a 32-bit
// baud rate behind the flags.
const Layout kWide{{Letter('a'), 4, 2}, {Letter('a'), 6, 2}, {Letter('b'), 4, 2},
                   {Letter('d'), 4, 2}, {Letter('c'), 4, 4}, {Letter('c'), 8, 1}};
// The QTX50's: letter, then the fields of supply 1, group 1, output 1.
const Layout kQtx50{{Letter('Q'), 1, 2}, {}, {Letter('R'), 1, 2}, {Letter('T'), 1, 2}, {Letter('S'), 1, 2},
                    {Letter('S'), 4, 1}};

// 'm' packets: sub-command, sequence, channel, then the fields.
const Field kPwmFrequency{Letter('m', 1), 4, 4};
const Field kPwmDuty{Letter('m', 1), 8, 1};
const Field kI2cByte{Letter('m', 5), 6, 1};
const Field kRs485Baud{Letter('m', 11), 8, 4};
const Field kCanBaud{Letter('m', 13), 4, 4};
const Field kSpiBaud{Letter('m', 15), 4, 4};
// The UART data of the lettered boards and the cards: letter, sequence,
// channel, then the serial-field packet.
const Field kSerialField{Letter('g'), 3, 2};

// The serial-field packet the SET_SERIALFIELD rows fill: one 2-byte field.
constexpr char kSerialPacket[] =
    "[PACKETDEFINITIONS]\nENDIANESS = LSBYTE_FIRST;\n[TX]\n$F: SIZE = 2, DEFAULT = 0;\n"
    "[RX]\n$R: SIZE = 1;\n";

// ---- The statements ----

// A supply's current limit above the board's own goes out as that limit.
std::vector<Changed> HeldTo(uint32_t limit) {
    return {{limit + 1, limit, "current limit held to the board's"},
            {65536, limit, "current limit held to the board's"}};
}

// The lettered layout's 16-bit baud field carries the rate's low 16 bits,
// which the board reads as the rate.
const std::vector<Changed> kLowBaudBits = {{65536, 0, "baud field: the rate's low 16 bits"},
                                           {115200, 49664, "baud field: the rate's low 16 bits"}};

std::string Serial(const std::string& channel, const std::string& baud, const std::string& threshold) {
    return "CONFIG_SERIAL [" + channel + "] BAUDRATE = " + baud +
           ", PARITY = NONE, TXMODE = MANUAL, RXMODE = MANUAL, RXTHRESHOLD = " + threshold +
           ", RXTIMEOUT = 10, STXMODE = OFF;";
}

// What a supply, a group voltage, an analog output and a UART take, on
// channel `c`.
struct Board {
    std::string c;
    Layout layout;
    int64_t lowestSupplyMv, highestSupplyMv, highestMv;
    uint32_t highestMa;
    std::vector<Changed> supplyChanges = {};
    std::vector<Changed> baudChanges = {};
    int64_t highestBaud = kInt32Max;
};

Statement SupplyVoltage(const Board& b) {
    return {"CONFIG_SUPPLY[",       "CONFIG_SUPPLY [" + b.c + "] VOLTAGE = #v, CURRENTLIMIT = 100;",
            b.layout.supplyVoltage, b.lowestSupplyMv,
            b.highestSupplyMv,      b.supplyChanges};
}
// At 5 V every current limit below the board's stays inside its power.
Statement SupplyCurrent(const Board& b) {
    return {"CONFIG_SUPPLY[",
            "CONFIG_SUPPLY [" + b.c + "] VOLTAGE = 5000, CURRENTLIMIT = #v;",
            b.layout.supplyCurrent,
            0,
            b.highestMa,
            HeldTo(b.highestMa)};
}
Statement GroupVoltage(const Board& b) {
    return {"CONFIG_DIGITAL_GROUP[", "CONFIG_DIGITAL_GROUP [" + b.c + "] = #v;", b.layout.groupVoltage, 0, b.highestMv};
}
Statement Analog(const Board& b) {
    Statement s{"SET_ANALOG[", "SET_ANALOG [" + b.c + "] = #v;", b.layout.analog, 0, b.highestMv};
    s.lead = "SET_ANALOG [" + b.c + "] = 7;\n";
    s.leadValue = 7;
    return s;
}
Statement Baud(const Board& b) {
    return {"CONFIG_SERIAL[", Serial(b.c, "#v", "10"), b.layout.baud, 0, b.highestBaud, b.baudChanges};
}
Statement Threshold(const Board& b) {
    return {"CONFIG_SERIAL[", Serial(b.c, "9600", "#v"), b.layout.threshold, 0, 255};
}
Statement I2cByte(const std::string& channel) {
    return {"I2C_WRITE[", "I2C_WRITE [" + channel + "] = #v;", kI2cByte, 0, 255};
}
// A serial field takes what its bytes hold as a count or in two's
// complement, which the unit's protocol reads either way, and a text no
// longer than the field ("abc" is one byte too long).
Statement SerialField(const std::string& channel) {
    Statement s{"TRANSMIT_SERIAL[",
                "SET_SERIALFIELD [" + channel + "] $F = #v;\nTRANSMIT_SERIAL [" + channel + "];",
                kSerialField,
                -32768,
                65535,
                {{-1, 0xFFFF, "a negative number in two's complement"},
                 {-32768, 0x8000, "a negative number in two's complement"}}};
    // Transmitted by the statement only: not by the poll.
    s.setup = Serial(channel, "9600", "10") + "\n";
    s.verdictLine = false;
    return s;
}

// A CAN identifier goes out whole in its frame: 11 bits, or 29 with
// extended identifiers.
const Field kCanId{Letter('m', 14), 4, 4};
constexpr int64_t kHighestStandardId = 0x7FF;
constexpr int64_t kHighestExtendedId = 0x1FFFFFFF;

Statement CanId(const std::string& channel, bool extended) {
    Statement s{"TRANSMIT_CAN[", "TRANSMIT_CAN [" + channel + "] \"A\", ID = #v;", kCanId, 0,
                extended ? kHighestExtendedId : kHighestStandardId};
    s.setup = "CONFIG_CAN [" + channel + "] BAUDRATE = 250000, EXTID = " + (extended ? "ON" : "OFF") + ";\n";
    return s;
}

Statement CanBaud(const std::string& channel) {
    return {"CONFIG_CAN[", "CONFIG_CAN [" + channel + "] BAUDRATE = #v, EXTID = OFF;", kCanBaud, 0, kInt32Max};
}

std::vector<Statement> Qtx80Family(const Layout& layout, const std::vector<Changed>& baud, int64_t highestBaud,
                                   const std::string& i2c) {
    const Board b{"1", layout, 1240, 24000, 24000, 3000, {}, baud, highestBaud};
    return {SupplyVoltage(b),
            SupplyCurrent(b),
            GroupVoltage(b),
            Analog(b),
            {"CONFIG_PWM[", "CONFIG_PWM [1] FREQUENCY = #v, DUTY = 50;", kPwmFrequency, 0, kInt32Max},
            {"CONFIG_PWM[", "CONFIG_PWM [1] FREQUENCY = 1000, DUTY = #v;", kPwmDuty, 0, 100},
            Baud(b),
            Threshold(b),
            SerialField(b.c),
            I2cByte(i2c)};
}

std::vector<Statement> Qtx80e() {
    std::vector<Statement> s = Qtx80Family(kWide, {}, kInt32Max, "0");
    s.push_back(CanBaud("1"));
    s.push_back(CanId("1", false));
    s.push_back(CanId("1", true));
    s.push_back({"CONFIG_SPI[", "CONFIG_SPI [1] BAUDRATE = #v, CLK_IDLE = LOW, TX_EDGE = ACT_TO_IDLE;", kSpiBaud, 0,
                 kInt32Max});
    return s;
}

std::vector<Statement> Qtx60() {
    const Board b{"1", kLettered, 1240, 15000, 15000, 3000, {}, kLowBaudBits, 65535};
    return {SupplyVoltage(b), SupplyCurrent(b), GroupVoltage(b), Analog(b), Baud(b), Threshold(b), SerialField(b.c)};
}

// The QTX50 sends the stored numbers with its poll; its outputs every cycle.
std::vector<Statement> Qtx50() {
    const Board b{"1", kQtx50, 0, 65535, 65535, 0, {}, {}, 65535};
    Statement analog = Analog(b);
    analog.lead.clear();
    analog.leadValue.reset();
    analog.cyclic = true;
    return {SupplyVoltage(b), GroupVoltage(b), analog, Baud(b), Threshold(b)};
}

// A card raises a supply voltage below its least to that least.
const std::vector<Changed> kRaised = {{0, 1240, "supply voltage raised to the card's least"}};

std::vector<Statement> Qtx21() {
    const Board b{"101", kWide, 0, 24000, 24000, 1000, kRaised};
    return {SupplyVoltage(b), SupplyCurrent(b), GroupVoltage(b), Analog(b), Baud(b), Threshold(b)};
}

std::vector<Statement> Qtx22() {
    const Board b{"201", kWide, 0, 24000, 24000, 1000, kRaised};
    return {SupplyVoltage(b),
            SupplyCurrent(b),
            GroupVoltage(b),
            Baud(b),
            Threshold(b),
            {"CONFIG_RS485[", "CONFIG_RS485 [201] BAUDRATE = #v, PARITY = NONE, RXTHRESHOLD = 10, RXTIMEOUT = 10;",
             kRs485Baud, 0, kInt32Max},
            CanBaud("201"),
            CanId("201", false),
            CanId("201", true),
            I2cByte("201")};
}

// ---- The columns ----

// What the script writes in #v.
struct Written {
    std::string text;
    std::optional<int64_t> number;  // none: a text
};

// -1, 0, the field's least and one below it, its largest and one above
// it, 65536, 2^31 (which the language's 32 bits turn negative), the
// numbers the board changes, a text.
std::vector<Written> Columns(const Statement& s) {
    std::vector<Written> columns;
    std::set<int64_t> seen;
    for (const int64_t n :
         {int64_t{-1}, int64_t{0}, s.lowest, s.lowest - 1, s.highest, s.highest + 1, int64_t{65536}, int64_t{1} << 31})
        if (seen.insert(n).second) columns.push_back({std::to_string(n), n});
    for (const Changed& c : s.changed)
        if (seen.insert(c.written).second) columns.push_back({std::to_string(c.written), c.written});
    columns.push_back({"\"abc\"", std::nullopt});
    return columns;
}

// What the board receives for `written`; none when it is refused.
std::optional<uint32_t> Expected(const Statement& s, const Written& written) {
    if (!written.number) return std::nullopt;
    for (const Changed& c : s.changed)
        if (c.written == *written.number) return c.received;
    if (*written.number < s.lowest || *written.number > s.highest) return std::nullopt;
    return static_cast<uint32_t>(*written.number);
}

// The board's rule that changes `written` on its way, for the trace.
std::string RuleFor(const Statement& s, const Written& written) {
    for (const Changed& c : s.changed)
        if (written.number == c.written) return std::string(" (") + c.rule + ")";
    return {};
}

uint32_t FieldOf(const Field& field, const Bytes& packet) {
    uint32_t value = 0;
    for (size_t i = field.size; i-- > 0;) value = value << 8 | packet.at(field.at + i);
    return value;
}

Fence GroupFence(const std::string& group, const Layout& layout) {
    return {"CONFIG_DIGITAL_GROUP [" + group + "] = " + std::to_string(kFenceMv) + ";\n", layout.groupVoltage};
}

// The fence's own packet.
testsupport::PacketMatch FencePacket(const Fence& fence) {
    return [fence](const Bytes& p) { return fence.field.packet(p) && FieldOf(fence.field, p) == kFenceMv; };
}

const Model kModels[] = {
    {"QTX80", 1, ConnectionComPort, true, false, [] { return std::make_unique<qtxsim::Qtx80Model>(); }, kResetEnds,
     GroupFence("1", kLettered), Qtx80Family(kLettered, kLowBaudBits, 65535, "1")},
    {"QTX80U", 7, ConnectionComPort, true, false, [] { return std::make_unique<qtxsim::Qtx80uModel>(); }, kResetEnds,
     GroupFence("1", kLettered), Qtx80Family(kLettered, kLowBaudBits, 65535, "1")},
    {"QTX80E", 5, ConnectionNetwork, true, true, [] { return std::make_unique<qtxsim::Qtx80eModel>(); }, kResetEnds,
     GroupFence("1", kWide), Qtx80e()},
    {"QTX60", 4, ConnectionComPort, true, false, [] { return std::make_unique<qtxsim::Qtx60Model>(); }, kResetEnds,
     GroupFence("1", kLettered), Qtx60()},
    {"QTX50", 80, ConnectionFtdiUsb, false, false, [] { return std::make_unique<qtxsim::Qtx50Model>(); },
     kSwitchesThenStatus, std::nullopt, Qtx50()},
    {"QTX21", 8, ConnectionFtdiUsb, true, false, [] { return std::make_unique<qtxsim::CardModel>(1); }, kResetEnds,
     GroupFence("101", kWide), Qtx21()},
    {"QTX22", 9, ConnectionFtdiUsb, true, false, [] { return std::make_unique<qtxsim::CardModel>(2); }, kResetEnds,
     GroupFence("201", kWide), Qtx22()},
};

// The engine opened on the model's simulated board.
class NumberFields : public ScriptFixture, public ::testing::WithParamInterface<Model> {
protected:
    NumberFields() : board(GetParam().make(), GetParam().checksum), runs(board, GetParam().end, kRunEndMs) {}
    void ConfigureBoard(TesterConfigEntry& entry) override {
        AttachSimBoard(entry, board, GetParam().code, GetParam().connection, GetParam().tcp);
    }
    void SetUp() override {
        ScriptFixture::SetUp();
        ASSERT_TRUE(recorder.WaitForConnected(true));
    }
    void TearDown() override {
        ScriptFixture::TearDown();
        Transports() = TransportFactory::Default();
    }

    // The packets the board received from the run's fence (from `cursor`
    // without one) up to the run's end, which `cursor` then passes. A board
    // reset the driver sent on its own before the run lies before them.
    // The run has ended when this is called and its packets are on their
    // way, the fence long since received: each wait ends with the board's
    // own record of that packet, while the board goes on being polled; the
    // wait for the end, once the board has also handled it, so that the
    // next row starts after it.
    std::vector<Bytes> RunPackets() {
        const std::optional<Fence>& fence = GetParam().fence;
        size_t first = cursor;
        if (fence) {
            const std::optional<size_t> fenceAt = board.WaitForPacket(cursor, FencePacket(*fence), kRunEndMs);
            if (!fenceAt) return NoRunEnd("before", 0);
            first = *fenceAt + 1;
        }
        const std::optional<size_t> end = runs.AwaitEnd(first);
        if (!end) return NoRunEnd("after", board.ReceivedCount() - first);
        std::vector<Bytes> packets;
        for (qtxsim::ReceivedPacket& packet : board.Received(first, *end)) packets.push_back(std::move(packet.bytes));
        cursor = *end + 1;
        return packets;
    }

    std::vector<Bytes> NoRunEnd(const char* where, size_t packets) {
        ADD_FAILURE() << "the run's end never reached the board (" << where << " its fence, " << packets << " packets)";
        cursor = board.ReceivedCount();
        return {};
    }

    // The values of the statement's field in the run's packets (cyclic
    // ones without repeats in a row).
    std::vector<uint32_t> Received(const Statement& s) {
        std::vector<uint32_t> values;
        for (const Bytes& packet : RunPackets()) {
            if (!s.field.packet(packet)) continue;
            const uint32_t value = FieldOf(s.field, packet);
            if (values.empty() || values.back() != value || !s.cyclic) values.push_back(value);
        }
        return values;
    }

    // The line of the statement under test: the last of the run's lines,
    // those from `before` on.
    std::string StatementLine(const Statement& s, size_t before) {
        const std::vector<std::string> lines = StatementLines();
        if (lines.size() <= before || lines.back().find(s.keyword) == std::string::npos) return {};
        return lines.back();
    }

    void Check(const Statement& s, const Written& written) {
        const std::optional<uint32_t> expected = Expected(s, written);
        const size_t linesBefore = StatementLines().size();
        const size_t refusalsBefore = LinesWith(kRefusal).size();
        const int result = Run("VAR #v = " + written.text + ";\n" + s.setup + Fenced() + s.lead + s.text);
        const std::string line = StatementLine(s, linesBefore);
        const std::vector<uint32_t> received = Received(s);
        std::vector<uint32_t> lead;
        if (s.leadValue) lead.push_back(*s.leadValue);
        if (s.cyclic) {
            // Only the idle value or the number as written may go out.
            for (const uint32_t value : received) EXPECT_TRUE(value == 0 || value == expected) << value;
        } else {
            std::vector<uint32_t> sent = lead;
            if (expected) sent.push_back(*expected);
            EXPECT_EQ(sent, received);
        }
        if (expected) {
            EXPECT_EQ(0, result);
            EXPECT_THAT(line, ::testing::EndsWith(s.verdictLine ? "Success = 1" : ""));
            EXPECT_FALSE(line.empty());
            return;
        }
        EXPECT_NE(0, result);
        if (s.verdictLine) {
            EXPECT_THAT(line, ::testing::EndsWith("Success = 0"));
        }
        if (written.number) {
            EXPECT_GT(LinesWith(kRefusal).size(), refusalsBefore);
        }
    }

    std::string Fenced() const { return GetParam().fence ? GetParam().fence->text : ""; }

    // The end of the next run, after its fence where the board has one: a
    // board may take a reset the driver sends on its own as a run starts.
    testsupport::PacketMatch NextRunEnd() const {
        if (!GetParam().fence) return GetParam().end();
        return testsupport::AfterMarker(FencePacket(*GetParam().fence), GetParam().end)();
    }

    UsbOverPty usb;
    qtxsim::SimBoard board;
    // The next row starts only once the board has handled this row's end.
    testsupport::RunFence runs;
    size_t cursor = 0;
};

TEST_P(NumberFields, ReachTheBoardAsWrittenOrAreRefused) {
    // The serial-field packet; then the control: a run of nothing but its
    // fence and its end. A board without a fence shows each run's end.
    ASSERT_EQ(0, Run(kSerialPacket));
    if (!GetParam().fence) RunPackets();
    ASSERT_EQ(0, Run("VAR #v = 0;\n" + Fenced()));
    RunPackets();
    for (const Statement& s : GetParam().statements) {
        for (const Written& written : Columns(s)) {
            SCOPED_TRACE(s.text + "  with #v = " + written.text + RuleFor(s, written));
            Check(s, written);
        }
    }
}

// How long the link holds a row's end back: far longer than the test takes
// from one row's return to the next row's run.
constexpr int kHeldEndMs = 500;

// The link holds a row's end back until after its run has returned: that
// row and the next still see only their own packets.
TEST_P(NumberFields, ARowWhoseEndComesLateKeepsItsOwnPackets) {
    ASSERT_EQ(0, Run(kSerialPacket));
    const std::optional<size_t> serialEnd = runs.AwaitEnd(cursor);
    ASSERT_TRUE(serialEnd);
    cursor = *serialEnd + 1;
    const Statement& s = GetParam().statements.front();
    board.DelayReception(NextRunEnd(), kHeldEndMs);
    const size_t heldRowStart = cursor;
    for (const int64_t number : {s.highest, s.highest + 1}) {
        const Written written{std::to_string(number), number};
        SCOPED_TRACE(s.text + "  with #v = " + written.text + RuleFor(s, written));
        Check(s, written);
    }
    // The hold did happen: the board took nothing for that long before the
    // held row's end.
    std::optional<size_t> heldEnd;
    const testsupport::PacketMatch end = NextRunEnd();
    const std::vector<qtxsim::ReceivedPacket> record = board.Received();
    for (size_t i = heldRowStart; i < record.size() && !heldEnd; ++i)
        if (end(record[i].bytes)) heldEnd = i;
    ASSERT_TRUE(heldEnd && *heldEnd > heldRowStart);
    const std::vector<qtxsim::ReceivedPacket> around = board.Received(*heldEnd - 1, *heldEnd + 1);
    ASSERT_EQ(2U, around.size());
    EXPECT_GE(around[1].time - around[0].time, std::chrono::milliseconds(kHeldEndMs));
}

INSTANTIATE_TEST_SUITE_P(EveryModel, NumberFields, ::testing::ValuesIn(kModels), Name);

}  // namespace
}  // namespace calvex::test
