// A host stall during a RECEIVE on the board's UART or CAN bus: the board
// sent the line (or frame) while the host was stopped, and it waits on the
// link when the receive's deadline passes. A wait that runs out first takes what arrived
// on the link, so the receive reads the line. Beside it: the same line
// handed over before the receive (control) and a board that sent nothing
// during the stall (times out, its head named). The stall is the drivers'
// clock moved on while no reply is handled, as in HostStallTest.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PlayedBoardRig.h"
#include "Qtx80Model.h"
#include "Qtx80eModel.h"
#include "qtx80/Qtx80.h"
#include "qtx80e/Qtx80e.h"

namespace calvex::test {
namespace {

constexpr char kStallFailed[] = "a host stall failed a receive whose line had reached the host";
constexpr uint32_t kReceiveWaitMs = 20;  // the receive's own deadline, which the stall passed
constexpr uint32_t kCanIdentifier = 0x123;

// A board that sends its line (or frame) with its reply to the next packet.
class SendsLine final : public qtxsim::SimModel {
public:
    explicit SendsLine(std::unique_ptr<qtxsim::SimModel> board) : board_(std::move(board)) {}
    std::vector<Bytes> OnPacket(const Bytes& packet) override {
        std::vector<Bytes> replies = board_->OnPacket(packet);
        if (!line_.empty()) replies.push_back(std::exchange(line_, {}));
        return replies;
    }
    void Send(Bytes uartPacket) { line_ = std::move(uartPacket); }

private:
    std::unique_ptr<qtxsim::SimModel> board_;
    Bytes line_;
};

enum class Bus { Uart, Can };

struct Model {
    const char* name;
    Bus bus;
    int32_t channel;  // the UART's or the CAN bus's channel number
    PlayedModel played;
    std::function<Bytes(const Bytes&)> packet;  // the board's packet that carries these bytes on the bus
};

void PrintTo(const Model& model, std::ostream* os) { *os << model.name; }

const Model kModels[] = {
    {"QTX80", Bus::Uart, 1, LetteredPlayed<TQtx80, qtxsim::Qtx80Model>(), &qtxsim::Qtx80Model::UartPacket},
    {"QTX21", Bus::Uart, 101, Qtx21Played(), &qtxsim::CardModel::UartPacket},
    {"QTX80E_CAN", Bus::Can, 1, LetteredPlayed<TQtx80e, qtxsim::Qtx80eModel>(),
     [](const Bytes& data) { return qtxsim::Qtx80eModel::CanFramePacket(kCanIdentifier, data); }},
};

enum class When { HandedOverBefore, WaitingOnTheStalledLink, BoardSilentDuringTheStall };

struct Case {
    const char* what;
    When when;
    ThwError_t result;
    const char* line;
    size_t headsTold;
};

const Case kCases[] = {
    {"control: the line handed over before the receive", When::HandedOverBefore, kHwOk, "hello", 0},
    {"the line waits on the link of a host that stalled 1 s", When::WaitingOnTheStalledLink, kHwOk, "hello", 0},
    {"control: the board sent nothing during the stall", When::BoardSilentDuringTheStall, kHwRxTimeout, "", 1},
};

class StalledReceive : public PlayedBoardRig, public ::testing::WithParamInterface<Model> {
protected:
    StalledReceive() : PlayedBoardRig(kReceiveWaitMs) {}

    void Start() {
        auto sends = std::make_unique<SendsLine>(GetParam().played.board());
        line = sends.get();
        PlayedBoardRig::Start(GetParam().played, std::move(sends));
        link->SetStalled(true);  // the configuration's wait takes its acknowledgement from the link
        ASSERT_EQ(kHwOk, GetParam().bus == Bus::Uart
                             ? driver->ConfigSerial(GetParam().channel, 9600, 0, 0, 0, 32, 10, 0, 0x33, true)
                             : driver->ConfigCan(GetParam().channel, 500000, false, true));
        link->SetStalled(false);
        link->Poll();
    }

    // What the receive gives after `when`.
    std::pair<ThwError_t, std::string> Receive(When when) {
        const Bytes text{'h', 'e', 'l', 'l', 'o'};
        Bytes sent = text;
        if (GetParam().bus == Bus::Uart) sent.insert(sent.end(), {'\r', '\n'});
        line->Send(GetParam().packet(sent));
        link->Advance(1000);
        switch (when) {
        case When::HandedOverBefore: link->Poll(); break;
        case When::WaitingOnTheStalledLink: link->SetStalled(true); break;
        case When::BoardSilentDuringTheStall:
            line->Send({});
            link->SetSilent(true);
            link->SetStalled(true);
            break;
        }
        return GetParam().bus == Bus::Uart ? ReadLine() : ReadFrame();
    }

    std::pair<ThwError_t, std::string> ReadLine() {
        uint8_t buffer[64] = {};
        int32_t count = sizeof buffer;
        const ThwError_t result = driver->UartRead(GetParam().channel, kReceiveWaitMs, buffer, &count, 0);
        return {result, std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count))};
    }

    // The frame's data, when it came with its identifier.
    std::pair<ThwError_t, std::string> ReadFrame() {
        TCanMessage message;
        const ThwError_t result = driver->CanReceive(GetParam().channel, kReceiveWaitMs, &message);
        if (result != kHwOk || message.identifier != kCanIdentifier) return {result, ""};
        return {result, std::string(reinterpret_cast<const char*>(message.data), message.length)};
    }

    void Expect(const Case& c);

    SendsLine* line = nullptr;
};

void StalledReceive::Expect(const Case& c) {
    SCOPED_TRACE(c.what);
    Start();
    const auto [result, text] = Receive(c.when);
    EXPECT_EQ(c.result, result) << kStallFailed;
    EXPECT_EQ(c.line, text) << kStallFailed;
    EXPECT_EQ(c.headsTold, told.heads.size()) << "only a board that sent nothing is told lost";
    driver.reset();
}

TEST_P(StalledReceive, ControlsBesideTheStall) {
    Expect(kCases[0]);
    Expect(kCases[2]);
}

TEST_P(StalledReceive, AReceiveTakesTheLineThatReachedTheHost) { Expect(kCases[1]); }

INSTANTIATE_TEST_SUITE_P(BoardReceives, StalledReceive, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex::test
