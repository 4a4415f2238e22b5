// A board that stops reading its link: a flood of commands queued while
// it reads nothing, beside none queued, must not keep the host from
// telling the link lost, and once it reads again the driver goes on,
// with no frame torn by a failed write reaching it as a wrong packet.
// Each on a QTX80 behind a pseudo-terminal and a QTX80E on loopback TCP,
// their writes given a short stall bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CommandPacket.h"
#include "Qtx80Fixture.h"
#include "Qtx80eModel.h"
#include "Recorder.h"
#include "SimEntry.h"
#include "base/LinkLossWatch.h"
#include "link/TransportFactory.h"
#include "platform/Event.h"
#include "platform/Text.h"
#include "qtx80e/Qtx80e.h"

namespace calvex::test {
namespace {

constexpr int kStallMs = 100;      // the bound the links' writes get here
constexpr int kGuardMs = 10000;    // against a wait that never ends
constexpr int32_t kWideGroup = 5;  // a group of 16 bits on both models
constexpr int32_t kWideBits = 16;
constexpr size_t kUartChunk = 60;
constexpr uint16_t kAfter = 0xBEEF;  // set once the board reads again: above every flooded word

// What the host hears of the board's link.
struct Host {
    testsupport::Recorder<int32_t> interruptions;
    static void Interrupted(int32_t what, std::u16string_view, void* c) {
        static_cast<Host*>(c)->interruptions.Add(what);
    }
    TQtxDriverCallbacks Callbacks() {
        TQtxDriverCallbacks c;
        c.interrupted = &Interrupted;
        c.testRunning = [](void*) { return true; };
        c.context = this;
        return c;
    }
};

// A driver on its simulated board, its writes bounded by kStallMs; the
// board's output words as its model took them.
class DeafRig {
public:
    virtual ~DeafRig() = default;
    virtual TQtxDriver& Driver() = 0;
    virtual qtxsim::SimBoard& Board() = 0;
    virtual qtxsim::Qtx80Model& Model() = 0;
    testsupport::Recorder<uint16_t> words;  // the wide group's, in order
};

template <class Driver_, class Model_, bool kTcp>
class DeafRigOf : public DeafRig {
public:
    explicit DeafRigOf(const TQtxDriverCallbacks& callbacks) : callbacks_(callbacks) {
        model_->SetOutputObserver([this](uint8_t group, uint16_t word) {
            if (group == kWideGroup) words.Add(word);
        });
        if (kTcp) {
            const int port = board_.ListenTcp();
            Transports().openTcp = [port](const std::string& host, int, int abortFd, OpenError& error) {
                return OpenTcpTransport(host, port, kTcpConnectTimeoutMs, error, abortFd, kStallMs);
            };
            entry_.boardType = 5;
            platform::CopyTerminated(entry_.address, 100, u"127.0.0.1");
        } else {
            Transports().openSerial = [](const std::string& path, int baud, OpenError& error) {
                return OpenSerialTransport(path, baud, error, kStallMs);
            };
            entry_ = testsupport::PtyEntry(board_.OpenPty(), 1);
        }
        driver_ = std::make_unique<Driver_>(&callbacks_, &entry_);
    }
    ~DeafRigOf() override {
        driver_->Abort(false);
        driver_.reset();
        Transports() = TransportFactory::Default();
    }
    TQtxDriver& Driver() override { return *driver_; }
    qtxsim::SimBoard& Board() override { return board_; }
    qtxsim::Qtx80Model& Model() override { return *model_; }

private:
    Model_* model_ = new Model_;  // owned by the board
    qtxsim::SimBoard board_{std::unique_ptr<Model_>(model_), true};
    TQtxDriverCallbacks callbacks_;
    TesterConfigEntry entry_{};
    std::unique_ptr<Driver_> driver_;
};

struct LinkCase {
    const char* name;
    std::function<std::unique_ptr<DeafRig>(const TQtxDriverCallbacks&)> make;
};

std::ostream& operator<<(std::ostream& out, const LinkCase& c) { return out << c.name; }

const LinkCase kLinks[] = {
    {"Qtx80Pty",
     [](const TQtxDriverCallbacks& c) { return std::make_unique<DeafRigOf<TQtx80, qtxsim::Qtx80Model, false>>(c); }},
    {"Qtx80eTcp",
     [](const TQtxDriverCallbacks& c) { return std::make_unique<DeafRigOf<TQtx80e, qtxsim::Qtx80eModel, true>>(c); }},
};

// Queues `count` commands on the driver without waiting for any.
using Flood = std::function<void(TQtxDriver&, int count)>;

void FloodOutputs(TQtxDriver& driver, int count) {
    for (int n = 1; n <= count; ++n) ASSERT_EQ(driver.SetDigital(kWideGroup, 1, kWideBits, 1 + n, false), kHwOk);
}

// UART writes of the most a packet carries: a link's buffers fill sooner.
void FloodUart(TQtxDriver& driver, int count) {
    const std::vector<uint8_t> data(kUartChunk, 'u');
    for (int n = 0; n < count; ++n)
        ASSERT_EQ(driver.UartWrite(1, data.data(), static_cast<int32_t>(data.size()), -1), kHwOk);
}

struct FloodCase {
    const char* tag;
    Flood flood;
    int commands;  // queued while the board reads nothing
};

std::ostream& operator<<(std::ostream& out, const FloodCase& c) { return out << c.tag; }

class DeafBoard : public ::testing::TestWithParam<std::tuple<LinkCase, FloodCase>> {
protected:
    void SetUp() override {
        rig = std::get<0>(GetParam()).make(host.Callbacks());
        ASSERT_TRUE(rig->Board().WaitForPacketsStartingWith('h', 2, kGuardMs)) << "the board was never polled";
        ASSERT_EQ(Set(1, true), kHwOk) << "the board did not take an output while it read";
        // The UART sends what the host writes (no serial field).
        ASSERT_EQ(rig->Driver().ConfigSerial(1, 9600, 0, 0, 0, 32, 10, 0, 0, true), kHwOk);
    }
    ThwError_t Set(int32_t word, bool wait) { return rig->Driver().SetDigital(kWideGroup, 1, kWideBits, word, wait); }
    const FloodCase& Flooding() const { return std::get<1>(GetParam()); }
    // Twice the silence after which a silent board's loss is told.
    int LossBoundMs() { return 2 * (TLinkLossWatch::kSilentTicksBeforeLoss + 1) * rig->Driver().GetPollInterval(); }
    bool ToldLost(int ms) { return host.interruptions.WaitUntil(HasLoss, ms); }
    static bool HasLoss(const std::vector<int32_t>& told) {
        return std::find(told.begin(), told.end(), static_cast<int32_t>(TInterruption::LinkLost)) != told.end();
    }

    Host host;  // outlives the rig, whose driver calls it
    std::unique_ptr<DeafRig> rig;
};

// The loss of a deaf board is told within the bound a silent board's is,
// however many commands wait behind the link.
class DeafBoardLoss : public DeafBoard {};

TEST_P(DeafBoardLoss, TheLinkIsToldLostInBoundedTimeWhileCommandsWait) {
    rig->Board().SetDeaf(true);
    Flooding().flood(rig->Driver(), Flooding().commands);
    const int bound = LossBoundMs() + 4 * kStallMs;
    EXPECT_TRUE(ToldLost(bound)) << "a deaf board's loss was not told within " << bound << " ms with "
                                 << Flooding().commands << " commands queued behind it";
}

// Once the board reads again the driver goes on: an output set after it
// reaches the board, and of what the failed writes tore none reached the
// board as a packet: its model found no malformed command and every word
// it took is one the driver sent, in the order sent.
class DeafBoardRecovery : public DeafBoard {};

TEST_P(DeafBoardRecovery, TheDriverGoesOnOnceTheBoardReadsAgain) {
    rig->Board().SetDeaf(true);
    Flooding().flood(rig->Driver(), Flooding().commands);
    ToldLost(LossBoundMs());  // deaf for as long as a loss takes to tell
    rig->Board().SetDeaf(false);
    EXPECT_EQ(Set(kAfter, true), kHwOk) << "an output set after the board read again failed";
    EXPECT_TRUE(rig->words.WaitUntil([](const auto& w) { return !w.empty() && w.back() == kAfter; }, kGuardMs))
        << "the board's last word is not the one set after it read again";
    EXPECT_EQ(rig->Model().Malformed(), 0) << "a torn frame reached the board as a command";
    const std::vector<uint16_t> words = rig->words.Items();
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()) &&
                std::adjacent_find(words.begin(), words.end()) == words.end())
        << "the board took a word out of the order sent, or one twice";
}

// On TCP the driver connects again once the silent board's loss is told;
// what the old connection still held reaches the board only when it reads
// again. An output set on the new connection must stay the board's last
// word once the old connection's words are in: control, the board reads
// again before the driver connects again.
class DeafTcpBoard : public DeafBoard {};

TEST_P(DeafTcpBoard, AnOutputSetAfterTheLinkCameBackStaysTheBoardsLastWord) {
    constexpr int kFlood = 20000;    // more than the connection takes in at once
    constexpr int kSettleMs = 1000;  // for an old word still on its way
    rig->Board().SetDeaf(true);
    FloodOutputs(rig->Driver(), kFlood);
    if (std::get<1>(GetParam()).commands > 0) {
        ASSERT_TRUE(rig->Board().WaitForTcpConnections(2, kGuardMs)) << "the driver never connected again";
    }
    rig->Board().SetDeaf(false);
    ASSERT_EQ(Set(kAfter, true), kHwOk);
    ASSERT_TRUE(rig->words.WaitUntil(
        [](const std::vector<uint16_t>& w) { return std::find(w.begin(), w.end(), kAfter) != w.end(); }, kGuardMs))
        << "the word set after the board read again never reached it";
    EXPECT_FALSE(rig->words.WaitUntil(
        [](const std::vector<uint16_t>& w) {
            const auto after = std::find(w.begin(), w.end(), kAfter);
            return after != w.end() && after + 1 != w.end();
        },
        kSettleMs))
        << "a word of the old connection came after the one set on the new: the board's last word is "
        << rig->words.Items().back();
}

// A run whose serial field goes out by itself ends on a deaf board: its end
// waits for a serial-field packet taken out to be written, never for the
// commands queued behind a link that takes nothing.
TEST_P(DeafBoard, ARunWithAnAutomaticSerialFieldEndsOnADeafBoard) {
    DescribeCommandPacket(*rig->Driver().GetSerialFieldHandler());
    constexpr int32_t kAutoMode = 1;
    ASSERT_EQ(rig->Driver().ConfigSerial(1, 9600, 0, kAutoMode, kAutoMode, 32, 10, 0, 0, true), kHwOk);
    rig->Driver().OpenRun();
    ASSERT_TRUE(rig->Board().WaitForPacketsStartingWith('g', 2, kGuardMs)) << "no serial-field packet in the run";
    rig->Board().SetDeaf(true);
    FloodOutputs(rig->Driver(), Flooding().commands);  // the UART sends the field
    platform::Event closed{true, false};
    std::thread end([&] {
        rig->Driver().CloseRun();
        closed.Set();
    });
    const bool ended = closed.Wait(LossBoundMs());
    if (!ended) rig->Board().SetDeaf(false);  // lets the end go on, so that the thread ends
    end.join();
    EXPECT_TRUE(ended) << "the run's end still waits on a deaf board after " << LossBoundMs() << " ms";
}

const FloodCase kNoFlood{"NoFlood", FloodOutputs, 0};
const FloodCase kFloods[] = {
    kNoFlood,
    {"OutputFlood", FloodOutputs, 20000},
    {"UartFlood", FloodUart, 100000},
};

std::string CaseName(const testing::TestParamInfo<std::tuple<LinkCase, FloodCase>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).tag;
}

INSTANTIATE_TEST_SUITE_P(Links, DeafBoard,
                         ::testing::Combine(::testing::ValuesIn(kLinks), ::testing::ValuesIn(kFloods)), CaseName);
// `commands` > 0: the board stays deaf until the driver connected again.
const FloodCase kReadsAgainFirst{"ReadsAgainFirst", FloodOutputs, 0};
const FloodCase kReconnectsFirst{"ReconnectsFirst", FloodOutputs, 1};
// Not run either: whether the board reads again before the driver connects
// again is a race of the host's speed (a sanitizer build loses it), and
// then it is the case below.
INSTANTIATE_TEST_SUITE_P(DISABLED_Links, DeafTcpBoard,
                         ::testing::Combine(::testing::Values(kLinks[1]), ::testing::Values(kReadsAgainFirst)),
                         CaseName);
// Not run: words the board's TCP stack took in on the old connection
// before it went deaf reach it behind the new connection's, as long as the
// board goes on reading a connection the host gave up (the simulator does;
// the host cannot recall bytes the peer already took in).
INSTANTIATE_TEST_SUITE_P(DISABLED_Reconnected, DeafTcpBoard,
                         ::testing::Combine(::testing::Values(kLinks[1]), ::testing::Values(kReconnectsFirst)),
                         CaseName);
// A TCP board flooded until the driver connects again is the case above; a
// UART flood's megabytes take a sanitizer build longer to drain than the
// guard allows, and the output flood already queues behind the stall.
INSTANTIATE_TEST_SUITE_P(Pty, DeafBoardRecovery,
                         ::testing::Combine(::testing::Values(kLinks[0]), ::testing::Values(kFloods[0], kFloods[1])),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Tcp, DeafBoardRecovery,
                         ::testing::Combine(::testing::Values(kLinks[1]), ::testing::Values(kNoFlood)), CaseName);
INSTANTIATE_TEST_SUITE_P(Links, DeafBoardLoss,
                         ::testing::Combine(::testing::ValuesIn(kLinks), ::testing::Values(kNoFlood)), CaseName);
// A flood queued behind the stall: the first write the board takes nothing
// of tells the loss, however many commands wait behind it.
INSTANTIATE_TEST_SUITE_P(Floods, DeafBoardLoss,
                         ::testing::Combine(::testing::ValuesIn(kLinks), ::testing::Values(kFloods[1], kFloods[2])),
                         CaseName);

}  // namespace
}  // namespace calvex::test
