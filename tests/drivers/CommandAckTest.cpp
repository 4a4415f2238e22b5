// A command's wait ends on the acknowledgement of its own packet, never on
// another reply that carries the same 8-bit number. The board lags behind
// the host: the link holds its replies while the host frames outputs and
// polls, over 256 packets, so the packet 256 before the command carries the
// command's number; then the command goes out and the link hands the
// backlog over while the command waits. Each row beside its controls:
//  - NeverAcknowledged: the board takes the command but never answers it.
//    The statement fails as an unanswered command does (no reply), however
//    many replies to older packets carrying its number come.
//  - Acknowledged: the board answers it in order, behind the backlog.
//  - AcknowledgedLate: the board answers it behind the reply to the poll
//    after it (a supply switch that takes its time).
//  - EarlierOneAnsweredLate (a bus transfer, sent once): the same transfer
//    went out before and its wait ran out while the link held its reply;
//    that reply comes while the next transfer waits, whose own never comes.
//    It answers the transfer before, not this one (no backlog here).
// The driver runs without a link on the board's side rig (BoardSide.h), in
// lockstep: the command's wait sees each reply before the next. Its own
// time bounds it; its later tries never reach the board.
// A command that carries data back (an SPI transfer) has a twin: a transfer
// sent 256 packets before it, whose data reply carries its number; the
// command is done only when its own data came.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "BoardSide.h"
#include "CardModel.h"
#include "ModelReadings.h"
#include "Qtx60Model.h"
#include "Qtx80Model.h"
#include "Qtx80eModel.h"
#include "Qtx80uModel.h"
#include "ScopedSeam.h"
#include "base/BoardClock.h"
#include "jigbox/JigboxCards.h"
#include "qtx60/Qtx60.h"
#include "qtx80/Qtx80.h"
#include "qtx80e/Qtx80e.h"
#include "qtx80u/Qtx80u.h"

namespace calvex::test {
namespace {

struct Command {
    const char* name;
    std::function<ThwError_t(TQtxDriver&)> send;
    // What the command needs set first, sent before the backlog.
    std::function<ThwError_t(TQtxDriver&)> prepare = [](TQtxDriver&) { return kHwOk; };
    bool transfer = false;  // sent once: a repeat would be another transfer
    // Sent unawaited 256 packets before the command, so that its reply
    // carries the command's number, with data of its own.
    std::function<ThwError_t(TQtxDriver&)> twin = nullptr;
};

ThwError_t GroupVoltage(TQtxDriver& d) { return d.ConfigDigitalGroup(1, 3300, true); }
ThwError_t FirstSupplyOn(TQtxDriver& d) { return d.SetSupply(1, true, true); }
// The serial port sends what a statement writes, not the serial field by
// itself.
ThwError_t ManualSerialPort(TQtxDriver& d) {
    static constexpr int32_t kManualTx = 0;
    return d.ConfigSerial(1, 9600, 0, kManualTx, 0, 0, 0, 0, 0, false);
}
ThwError_t SerialLine(TQtxDriver& d) {
    static constexpr uint8_t kLine[] = {'O', 'K', '\r'};
    return d.UartWrite(1, kLine, sizeof kLine, static_cast<int32_t>(TQtxDriver::kAckTimeoutMs));
}
template <int32_t kChannel>
ThwError_t I2cByteOut(TQtxDriver& d) {
    bool acknowledged = false;
    return d.I2cWrite(kChannel, 0xA1, &acknowledged, true);
}
template <int kCard>
ThwError_t CardSupplyOn(TQtxDriver& d) {
    return d.SetSupply(kCard * 100 + 1, true, true);
}
// A transfer and the receive of its data: done only when the data that
// answered this very transfer came (any other data, or none, fails it).
constexpr int32_t kSpiChannel = 1;
ThwError_t SpiByteOut(TQtxDriver& d) {
    static constexpr uint8_t kByte = 0x5A;
    return d.SpiTransmit(kSpiChannel, &kByte, 1, static_cast<int32_t>(TQtxDriver::kAckTimeoutMs));
}
ThwError_t SpiTransfer(TQtxDriver& d) {
    const ThwError_t sent = SpiByteOut(d);
    const uint8_t* data = nullptr;
    int32_t count = 0;
    const ThwError_t received = d.SpiReceive(kSpiChannel, &data, &count);
    return sent == kHwOk ? received : (received == kHwOk ? kHwOk : sent);
}
ThwError_t SpiByteOutUnawaited(TQtxDriver& d) {
    static constexpr uint8_t kByte = 0xA5;
    return d.SpiTransmit(kSpiChannel, &kByte, 1, -1);
}
template <int kCard>
std::unique_ptr<qtxsim::SimModel> CardBoard() {
    return std::make_unique<qtxsim::CardModel>(kCard, qtxsim::CardModel::InfoMode::Never);
}
template <class Sim>
std::unique_ptr<qtxsim::SimModel> LetteredBoard() {
    return std::make_unique<Sim>();
}

struct Model {
    const char* name;
    std::function<std::unique_ptr<TQtxDriver>(const TQtxDriverCallbacks*)> driver;
    std::function<std::unique_ptr<qtxsim::SimModel>()> board;
    // An output the board acknowledges (a lettered board's), queued with
    // each tick of the backlog; none on a card, which answers no output.
    std::function<ThwError_t(TQtxDriver&, int value)> output;
    std::vector<Command> commands;
};

ThwError_t FirstGroup(TQtxDriver& d, int value) { return d.SetDigital(1, 1, 4, value, false); }

const Command kGroupVoltage{"GroupVoltage", GroupVoltage};
const Command kSupplySwitch{"SupplySwitch", FirstSupplyOn};
const Command kSerialLine{"SerialLine", SerialLine, ManualSerialPort};
ThwError_t NothingToSet(TQtxDriver&) { return kHwOk; }
template <int32_t kChannel>
Command I2cWriteOn() {
    return {"I2cWrite", I2cByteOut<kChannel>, NothingToSet, true};
}

const std::vector<Model>& Models() {
    static const std::vector<Model> models = {
        {"QTX80",
         Lettered<TQtx80>,
         LetteredBoard<qtxsim::Qtx80Model>,
         FirstGroup,
         {kGroupVoltage, kSupplySwitch, kSerialLine, I2cWriteOn<1>()}},
        {"QTX80U",
         Lettered<TQtx80u>,
         LetteredBoard<qtxsim::Qtx80uModel>,
         FirstGroup,
         {kGroupVoltage, kSupplySwitch, kSerialLine, I2cWriteOn<1>()}},
        {"QTX80E",
         Lettered<TQtx80e>,
         LetteredBoard<qtxsim::Qtx80eModel>,
         FirstGroup,
         {kGroupVoltage,
          kSupplySwitch,
          kSerialLine,
          I2cWriteOn<0>(),
          {"SpiTransfer", SpiTransfer, NothingToSet, true, SpiByteOutUnawaited}}},
        {"QTX60",
         Lettered<TQtx60>,
         LetteredBoard<qtxsim::Qtx60Model>,
         FirstGroup,
         {kGroupVoltage, kSupplySwitch, kSerialLine}},
        {"QTX21", Card<TQtx21>, CardBoard<1>, nullptr, {{"SupplySwitch", CardSupplyOn<1>}}},
        {"QTX22", Card<TQtx22>, CardBoard<2>, nullptr, {{"SupplySwitch", CardSupplyOn<2>}, I2cWriteOn<201>()}},
        {"QTX23", Card<TQtx23>, CardBoard<3>, nullptr, {{"SupplySwitch", CardSupplyOn<3>}}},
    };
    return models;
}

enum class Answer { NeverAcknowledged, Acknowledged, AcknowledgedLate, EarlierOneAnsweredLate };
const char* const kAnswerNames[] = {"NeverAcknowledged", "Acknowledged", "AcknowledgedLate", "EarlierOneAnsweredLate"};

struct Row {
    size_t model;
    size_t command;
    Answer answer;
    const Model& ModelOf() const { return Models()[model]; }
    const Command& CommandOf() const { return ModelOf().commands[command]; }
};

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    const Row& row = info.param;
    return std::string(row.ModelOf().name) + "_" + row.CommandOf().name + "_" +
           kAnswerNames[static_cast<int>(row.answer)];
}

class CommandAck : public ::testing::TestWithParam<Row> {
protected:
    static constexpr int kSettleTicks = 10;
    // Packets framed while the link holds the board's replies: past the
    // 256 numbers, so an older packet carries the command's number.
    static constexpr uint32_t kBacklog = 300;

    CommandAck() {
        boardSideNowMs.store(1000);
        board = GetParam().ModelOf().board();
        driver = GetParam().ModelOf().driver(&callbacks);
        side.reorders = [this](const Bytes&, std::vector<Bytes>& replies) { AnswerTheCommand(replies); };
        side.Attach(*driver, *board, BoardSide::Options{});
    }
    ~CommandAck() override {
        side.Detach();
        driver.reset();
    }

    // The board's replies to the command, and to the packet after it.
    void AnswerTheCommand(std::vector<Bytes>& replies) {
        if (!lateAck.empty() && !replies.empty()) {
            replies.insert(replies.end(), lateAck.begin(), lateAck.end());
            lateAck.clear();
        }
        if (!commandFollows) return;
        commandFollows = false;
        if (GetParam().answer == Answer::NeverAcknowledged || GetParam().answer == Answer::EarlierOneAnsweredLate)
            replies.clear();
        if (GetParam().answer == Answer::AcknowledgedLate) lateAck = std::exchange(replies, {});
    }

    // The link holds the replies while outputs and polls go out, one
    // output a tick where the board acknowledges them.
    void FrameBacklog() {
        const Model& model = GetParam().ModelOf();
        side.Hold();
        const uint32_t first = BoardSide::Framed(*driver);
        for (int value = 0; BoardSide::Framed(*driver) - first < kBacklog; value ^= 1) {
            if (model.output) ASSERT_EQ(kHwOk, model.output(*driver, value));
            side.Tick();
        }
        if (GetParam().CommandOf().twin) FrameTwin();
    }

    // The command's twin, then outputs up to the command's number again.
    void FrameTwin() {
        const uint32_t twin = BoardSide::Framed(*driver);
        ASSERT_EQ(kHwOk, GetParam().CommandOf().twin(*driver));
        for (int value = 0; BoardSide::Framed(*driver) - twin < TReplyMatcher::kNumbers; value ^= 1)
            ASSERT_EQ(kHwOk, GetParam().ModelOf().output(*driver, value));
        ASSERT_EQ(twin + TReplyMatcher::kNumbers, BoardSide::Framed(*driver)) << "one packet an output";
        side.SendQueued();
    }

    // The command on a thread of its own while the board takes what is
    // queued; the link's backlog handed over during its wait.
    ThwError_t SendWhileBacklogComes() {
        const Row& row = GetParam();
        const std::shared_future<ThwError_t> result =
            side.StartWaiter<ThwError_t>([this, &row] { return row.CommandOf().send(*driver); });
        commandFollows = row.answer != Answer::EarlierOneAnsweredLate || sentBefore;
        side.SendQueued();
        if (row.answer == Answer::AcknowledgedLate) side.Tick();
        if (row.answer != Answer::EarlierOneAnsweredLate || sentBefore) side.Release();
        side.EndWaiter();
        sentBefore = true;
        return result.get();
    }

    testsupport::ScopedSeam<TTickSource> clock{BoardClock(), &BoardSideTick};
    TQtxDriverCallbacks callbacks;
    std::unique_ptr<qtxsim::SimModel> board;
    std::unique_ptr<TQtxDriver> driver;
    BoardSide side;
    bool commandFollows = false;  // the next packet the board takes is the command
    std::vector<Bytes> lateAck;
    bool sentBefore = false;
};

TEST_P(CommandAck, EndsOnlyOnItsOwnPacketsAcknowledgement) {
    const Row& row = GetParam();
    ASSERT_EQ(kHwOk, row.CommandOf().prepare(*driver));
    for (int tick = 0; tick < kSettleTicks; ++tick) side.Tick();
    if (row.answer == Answer::EarlierOneAnsweredLate) {
        // Held from the transfer before on, the board answering on time
        // until then: no loss to tell.
        side.Hold();
        ASSERT_EQ(kHwNoReply, SendWhileBacklogComes()) << "the transfer before was answered, not held";
    } else {
        FrameBacklog();
    }
    const ThwError_t outcome = SendWhileBacklogComes();
    if (row.answer == Answer::NeverAcknowledged || row.answer == Answer::EarlierOneAnsweredLate) {
        EXPECT_EQ(kHwNoReply, outcome)
            << "FALSE SUCCESS: a reply to an older packet ended the command's wait or gave its data";
    } else {
        EXPECT_EQ(kHwOk, outcome) << "GOOD BOARD FAILED: the command's own acknowledgement did not end its wait";
    }
}

std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (size_t m = 0; m < Models().size(); ++m)
        for (size_t c = 0; c < Models()[m].commands.size(); ++c)
            for (Answer answer : {Answer::NeverAcknowledged, Answer::Acknowledged, Answer::AcknowledgedLate,
                                  Answer::EarlierOneAnsweredLate})
                if (answer != Answer::EarlierOneAnsweredLate || Models()[m].commands[c].transfer)
                    rows.push_back({m, c, answer});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(PastTheNumber, CommandAck, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
}  // namespace calvex::test
