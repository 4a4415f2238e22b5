// The QTX80E against the simulated QTX80E over TCP: the bytes each
// operation puts on the wire, the idle poll round, CAN, SPI, USB, the
// board's status through both of its replies, and the reconnect.
#include <thread>
#include <utility>

#include "Qtx80eFixture.h"
#include "SimFrame.h"
#include "TestProcess.h"
#include "base/ReconnectWatch.h"
#include "platform/Clock.h"
#include "platform/Event.h"

namespace calvex::test {
namespace {

using EOp = std::function<int32_t(TQtx80e&)>;

// One operation and the payload it must put on the wire. Packets are compared with their sequence
// byte zeroed, because the sequence depends on how many packets went out before.
struct WireCase {
    const char* what;
    EOp op;
    Bytes expected;  // payload; the sequence byte is checked apart
};

// 'm' packets carry their subtype at index 1, which moves the sequence to index 2; every other
// letter keeps it at index 1.
size_t SequenceAt(const Bytes& p) { return p[0] == 'm' ? 2 : 1; }

// The 'm' 15 SPI configuration for channel 1 at 1000000 baud (0x0F4240, low byte first in bytes 4
// to 6). The cases below give flags 1, 3, 5 and 7: bit 0 is always set, the transmit edge sets bit
// 1, and idle level 1 sets bit 2.
Bytes Spi(uint8_t flags) { return {'m', 15, 0, 1, 0x40, 0x42, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, flags}; }

using Qtx80eWire = Qtx80eBoard;

// Each case runs once. The wire is then searched, from the count taken just before the case, for
// the first packet with the expected letter (and subtype, for 'm'). Worked encodings, all low byte
// first: 12000 mV is E0 2E, 1000 mA is E8 03, 3300 is E4 0C, 115200 is 00 C2 01 00, 1500 is DC 05,
// 100000 is A0 86 01 00, and 500000 is 20 A1 07 00.
TEST_F(Qtx80eWire, EachOperationPutsItsPacketOnTheWire) {
    Start();
    EXPECT_EQ(requestedPort.load(), 64000);
    // An empty SPI reply, so the SPI transmit case gets its answer without carrying data.
    model->SetSpiReply({});
    const uint8_t spiData[] = {1, 2, 3};
    const WireCase cases[] = {
        {"supply 12 V 1 A",
         [](TQtx80e& d) { return d.ConfigSupply(1, 12000, 1000, true); },
         {'a', 0, 1, 0, 0xE0, 0x2E, 0xE8, 0x03}},
        {"group voltage", [](TQtx80e& d) { return d.ConfigDigitalGroup(5, 3300, true); }, {'b', 0, 5, 0, 0xE4, 0x0C}},
        {"serial 115200",
         [](TQtx80e& d) { return d.ConfigSerial(1, 115200, 2, 0, 1, 16, 20, 1, 0x11, true); },
         {'c', 0, 1, 0x0F, 0x00, 0xC2, 0x01, 0x00, 16, 20}},
        {"analog output", [](TQtx80e& d) { return d.SetAnalog(4, 1500, true); }, {'d', 0, 4, 0, 0xDC, 0x05}},
        {"pwm configuration",
         [](TQtx80e& d) { return d.ConfigPwm(2, 100000, 25, true); },
         {'m', 1, 0, 2, 0xA0, 0x86, 0x01, 0x00, 25}},
        {"can 500000 extended",
         [](TQtx80e& d) { return d.ConfigCan(1, 500000, true, true); },
         {'m', 13, 0, 1, 0x20, 0xA1, 0x07, 0x00, 1}},
        {"spi idle 0 edge 0", [](TQtx80e& d) { return d.ConfigSpi(1, 1000000, 0, 0, true); }, Spi(1)},
        {"spi idle 0 edge 1", [](TQtx80e& d) { return d.ConfigSpi(1, 1000000, 0, 1, true); }, Spi(3)},
        {"spi idle 1 edge 0", [](TQtx80e& d) { return d.ConfigSpi(1, 1000000, 1, 0, true); }, Spi(5)},
        {"spi idle 1 edge 1", [](TQtx80e& d) { return d.ConfigSpi(1, 1000000, 1, 1, true); }, Spi(7)},
        {"usb 2 off", [](TQtx80e& d) { return d.SetUsb(2, false, true); }, {'m', 8, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"spi transmit",
         [&](TQtx80e& d) { return d.SpiTransmit(1, spiData, 3, 1000); },
         {'m', 16, 0, 1, 3, 1, 2, 3, 0}},
        {"can transmit",
         [](TQtx80e& d) {
             TCanMessage m{0x123, 2, {0xAA, 0xBB}};
             return d.CanSend(1, m, 1000);
         },
         {'m', 14, 0, 1, 0x23, 0x01, 0, 0, 2, 0xAA, 0xBB, 0, 0, 0, 0, 0, 0}},
        {"i2c start on channel 0", [](TQtx80e& d) { return d.I2cStart(0, true); }, {'m', 5, 0, 0, 0, 0}},
    };
    for (const WireCase& c : cases) {
        const size_t from = wire.Count();
        EXPECT_EQ(c.op(*driver), kHwOk) << c.what;
        const Bytes& e = c.expected;
        const auto sent =
            wire.WaitFor(from, [&](const Bytes& p) { return p[0] == e[0] && (p[0] != 'm' || p[1] == e[1]); });
        ASSERT_TRUE(sent.has_value()) << c.what;
        Bytes got = *sent;
        got[SequenceAt(got)] = 0;
        EXPECT_EQ(got, e) << c.what;
    }
    // Malformed counts packets the simulated board could not parse; zero means every packet above
    // was well formed.
    EXPECT_EQ(model->Malformed(), 0);
}

TEST_F(Qtx80eWire, IdleRoundHasOneCanStatusPollRightAfterTheStatusPoll) {
    Start();
    ASSERT_TRUE(wire.WaitFor(
        0, [&](const Bytes&) { return model->Polls() >= 21; }, 3000));
    // Keeps the polls only: every packet that is not 'm', plus 'm' 7. Other 'm' packets are
    // commands, not polls.
    const auto polls = wire.Since(0, [](const Bytes& p) { return p[0] != 'm' || p[1] == 7; });
    const std::string letters = [&] {
        std::string s;
        for (const Bytes& p : polls) s += p[0] == 'm' ? '7' : static_cast<char>(p[0]);
        return s;
    }();
    // Two idle rounds of seven packets each: three 'j', 'h', the 'm' 7 CAN status poll, 'i' and
    // 'l'.
    EXPECT_EQ(letters.substr(0, 14), "jjjh7iljjjh7il");
    EXPECT_EQ(model->PollOrderErrors(), 0);
    EXPECT_EQ(model->Malformed(), 0);
    EXPECT_EQ(driver->SequenceGapCount(), 1) << "only the first reply, against the count's start at 0";
}

TEST_F(Qtx80eWire, InputsAndSupplyComeFromTheBoard) {
    Start();
    model->SetDigitalInputs(0x80001);  // inputs 1 and 20
    model->SetSupply(2, 850, true, false);
    // A Fresh sample is read from the board's report. Input 19, between the two set bits, must
    // read 0.
    EXPECT_EQ(driver->TestDigital(1, TSample::Fresh), TReading::Of(1));
    EXPECT_EQ(driver->TestDigital(20, TSample::Fresh), TReading::Of(1));
    EXPECT_EQ(driver->TestDigital(19, TSample::Fresh), TReading::Of(0));
    EXPECT_EQ(driver->TestSupplyCurrent(2, TSample::Fresh), TReading::Of(850));
    EXPECT_EQ(driver->GetSupplyState(2, TSample::Fresh), TReading::Of(1));
}

TEST_F(Qtx80eWire, CanFramesReachCanReceive) {
    Start();
    model->QueueCanFrame(0x18FF00AA, {1, 2, 3});
    TCanMessage m;
    // CanReceive waits up to 2000 ms for the simulated board's unsolicited frame to arrive through
    // a poll reply.
    ASSERT_EQ(driver->CanReceive(1, 2000, &m), kHwOk);
    EXPECT_EQ(m.identifier, 0x18FF00AAu);
    ASSERT_EQ(m.length, 3u);
    EXPECT_EQ(m.data[2], 3);
    // The frame took an idle poll's place and sequence: only the first
    // reply counts, against the count's start at 0.
    ASSERT_TRUE(wire.WaitFor(
        wire.Count(), [&](const Bytes&) { return model->Polls() >= 10; }, 3000));
    EXPECT_EQ(driver->SequenceGapCount(), 1);
}

// A send first empties the receive queue, so the earlier frame is gone. With commands ignored, a
// 300 ms send makes one attempt and returns kHwNoReply well before any retry could finish. A send
// with timeout -1 returns at once without waiting. The model counts all three sends, including the
// unanswered one.
TEST_F(Qtx80eWire, CanSendWaitsOnceAndFlushesWhatCameBefore) {
    Start();
    model->QueueCanFrame(0x1, {9});
    // Waits until the driver has queued the board's frame, so the send below has something to
    // flush.
    ASSERT_TRUE(testprocess::Eventually([&] { return driver->Can().RxCount() == 1; }, 2000));
    // The frame is in the queue now; the send empties it first.
    TCanMessage m{0x7, 0, {}};
    EXPECT_EQ(driver->CanSend(1, m, 1000), kHwOk);
    EXPECT_EQ(driver->CanReceive(1, 0, &m), kHwRxTimeout);

    model->SetIgnoreCommands(true);
    const size_t from = wire.Count();
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(driver->CanSend(1, m, 300), kHwNoReply);
    EXPECT_LT(platform::TickCount() - start, 900u) << "one wait, no tries";
    // Exactly one 'm' 14 packet went out during the unanswered send.
    EXPECT_EQ(wire.Since(from, Letter('m', 14)).size(), 1u);

    const uint32_t quick = platform::TickCount();
    EXPECT_EQ(driver->CanSend(1, m, -1), kHwOk);
    EXPECT_LT(platform::TickCount() - quick, 100u);
    ASSERT_TRUE(wire.WaitFor(from, [&](const Bytes&) { return model->CanTransmits() >= 3; }));
}

// The wire always carries eight data bytes. After an 8-byte message, a 3-byte message sends 0xA,
// 0xB, 0xC in the first three slots, and slots 4 to 8 still hold 4 to 8 from the earlier message;
// only the length field says 3.
TEST_F(Qtx80eWire, ShortCanMessageLeavesTheEarlierBytesOnTheWire) {
    Start();
    TCanMessage eight{0x10, 8, {1, 2, 3, 4, 5, 6, 7, 8}};
    TCanMessage three{0x11, 3, {0xA, 0xB, 0xC}};
    ASSERT_EQ(driver->CanSend(1, eight, 1000), kHwOk);
    ASSERT_EQ(driver->CanSend(1, three, 1000), kHwOk);
    const auto sent = model->LastCanTransmit();
    EXPECT_EQ(sent.length, 3);
    EXPECT_EQ(sent.bytes, (std::array<uint8_t, 8>{0xA, 0xB, 0xC, 4, 5, 6, 7, 8}));
}

TEST_F(Qtx80eWire, SpiTransmitGetsTheBoardsBytesBack) {
    Start();
    model->SetSpiReply({0xDE, 0xAD, 0xBE});
    const uint8_t out[] = {0x9F};
    // The transfer waits up to 1000 ms for the board's reply, which carries the three bytes set
    // above.
    ASSERT_EQ(driver->SpiTransmit(1, out, 1, 1000), kHwOk);
    EXPECT_EQ(model->LastSpiData(), Bytes{0x9F});
    const uint8_t* bytes = nullptr;
    int32_t count = -1;
    ASSERT_EQ(driver->SpiReceive(1, &bytes, &count), kHwOk);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(Bytes(bytes, bytes + count), (Bytes{0xDE, 0xAD, 0xBE}));
}

// The model has SPI data ready. The switch succeeding while SpiReceive reports no bytes shows that
// the USB command's answer is a plain acknowledgement, not an SPI reply.
TEST_F(Qtx80eWire, UsbSwitchIsAnsweredByAnAcknowledgementOnly) {
    Start();
    model->SetSpiReply({1, 2});
    ASSERT_EQ(driver->SetUsb(1, true, true), kHwOk);
    EXPECT_EQ(model->UsbState(1), 1);
    const uint8_t* bytes = nullptr;
    int32_t count = -1;
    driver->SpiReceive(1, &bytes, &count);
    EXPECT_EQ(count, 0) << "a switch brings no SPI data";
}

TEST_F(Qtx80eWire, StatusFromBothRepliesResetsTheBoardOnce) {
    std::atomic<int> changes{0};
    callbacks.context = &changes;
    // Counts statusChanged calls through the context, which is set before Start so the driver sees
    // it from its first reply.
    callbacks.statusChanged = [](int32_t, void* c) { static_cast<std::atomic<int>*>(c)->fetch_add(1); };
    Start();
    qtxsim::Qtx80Model::BoardInfo info;
    info.status = 5;
    info.firmware = 0x0203;
    info.serial = 777;
    info.hardware = 4;
    model->SetBoardState(info);
    // The board info reaches the driver unsolicited. Status 5 then arrives again through the 'h'
    // polls of later rounds, and must not raise a second change.
    model->ReportBoardInfo();
    ASSERT_TRUE(wire.WaitFor(0, [&](const Bytes&) { return model->UnsolicitedSent() == 1; }));
    const size_t now = wire.Count();
    // Two more rounds: 'h' reports the same status.
    ASSERT_TRUE(wire.WaitFor(
        now, [&](const Bytes&) { return model->Polls() >= 30; }, 3000));
    EXPECT_EQ(changes.load(), 1);
    EXPECT_EQ(driver->StatusValue(), 5);
    EXPECT_EQ(driver->GetSerialNumber(0), 777);
    EXPECT_EQ(driver->GetHardwareVersion(0), 4);
    EXPECT_EQ(driver->GetFirmwareVersion(0), 0x0203);
}

TEST_F(Qtx80eWire, UnsolicitedBoardInfoTakesAnIdlePollsPlaceWithoutALostReply) {
    qtxsim::Qtx80Model::BoardInfo info;
    info.serial = 4242;
    model->SetBoardState(info);
    Start();
    ASSERT_TRUE(wire.WaitFor(
        0, [&](const Bytes&) { return model->Polls() >= 10; }, 3000));
    const int32_t gaps = driver->SequenceGapCount();
    // The unsolicited report takes an idle poll's place in the round and its sequence.
    model->ReportBoardInfo();
    ASSERT_TRUE(wire.WaitFor(0, [&](const Bytes&) { return model->UnsolicitedSent() == 1; }));
    const int polls = model->Polls();
    ASSERT_TRUE(wire.WaitFor(
        0, [&](const Bytes&) { return model->Polls() >= polls + 14; }, 3000));
    EXPECT_EQ(driver->GetSerialNumber(0), 4242);
    EXPECT_EQ(driver->SequenceGapCount(), gaps) << "no reply counts as lost";
}

TEST_F(Qtx80eWire, ExpansionBoardIdArrivesUnsolicited) {
    Start();
    model->QueueExpansionId(42);
    // The predicate ignores the packet and just polls the driver's value until the expansion id
    // has been decoded.
    ASSERT_TRUE(wire.WaitFor(0, [&](const Bytes&) { return driver->GetExpansionBoardId(0) == 42; }));
}

TEST_F(Qtx80eWire, BoardAbsentAtConstructionLeavesNoSchedulerAndCommandsFail) {
    // Caps the board waits, so the failing ConfigCan below returns quickly.
    testsupport::ScopedSeam<uint32_t> quickWaits(BoardWaitCapMs(), kQuickWaitMs);
    model->SetRefuseConnections(true);
    board.StopListening();
    // Constructed with the board refusing connections and no longer listening, so the link cannot
    // open and no scheduler is started.
    driver = std::make_unique<TQtx80e>(&callbacks, &entry);
    EXPECT_FALSE(driver->LinkOpen());
    EXPECT_FALSE(driver->SchedulerRunning());
    EXPECT_EQ(driver->ConfigCan(1, 125000, false, true), kHwNoReply);
}

// Answers nothing on its first connection except the poll that opens tick
// `answeredTick` (0: none); a tick's first packet is 'j' 1 or 'i'. Later
// connections are served.
bool OpensTick(const Bytes& packet) {
    // A tick opens with 'i' or with a 'j' whose byte 2 is 1. The size check keeps a 'j' shorter
    // than three bytes from being indexed.
    return packet[0] == 'i' || (packet[0] == 'j' && packet.size() > 2 && packet[2] == 1);
}

class SilentFirstConnection : public qtxsim::Qtx80eModel {
public:
    explicit SilentFirstConnection(int answeredTick) : answeredTick_(answeredTick) {}
    bool AcceptsConnection() override {
        connections_.fetch_add(1);
        return true;
    }
    std::vector<Bytes> OnPacket(const Bytes& packet) override {
        // The base model handles every packet, so the board's state advances even when the reply
        // is dropped below.
        std::vector<Bytes> replies = Qtx80eModel::OnPacket(packet);
        if (connections_.load() > 1) return replies;
        if (!OpensTick(packet)) return {};
        // On the first connection, tick-opening packets are counted. With answeredTick 5, only the
        // fifth gets its reply; with 0, none does, since the count is at least 1 after the
        // increment.
        return ++firstTicks_ == answeredTick_ ? replies : std::vector<Bytes>{};
    }

private:
    const int answeredTick_;
    std::atomic<int> connections_{0};
    int firstTicks_ = 0;  // the simulator's thread only
};

// The driver's side of the first connection. The ticks are counted where
// the scheduler writes them, on its own thread, as are its reports of the
// link's state and its reconnect, so no count depends on how soon another
// thread looks. The reply is taken between the answered packet's send and
// the next one, so its credit always starts at the same packet.
class CountedConnection {
public:
    explicit CountedConnection(int answeredTick) : answeredTick_(answeredTick) {}

    std::unique_ptr<TLinkTransport> Wrap(std::unique_ptr<TLinkTransport> transport) {
        return std::make_unique<Transport>(*this, std::move(transport));
    }
    // On the scheduler's thread, at the start of a tick.
    void OnAlive(bool alive) { aliveChanges_.Add({alive, ticks_.load()}); }
    void OnReconnect() { reconnectedAt_.Add(ticks_.load()); }

    // The ticks the first connection saw before the reconnect; -1 without one.
    int TicksBeforeReconnect() {
        // Waits up to 10 s for the first reconnect and returns the tick count recorded when it
        // happened.
        return reconnectedAt_.WaitFor(1, kReconnectWithinMs) ? reconnectedAt_.Items().front() : -1;
    }
    // The ticks at whose start the link was alive.
    int AliveTicks() const {
        // Sums each span from an alive record to the next not-alive record. Alive at tick 5 and
        // not alive at 7 gives 2 ticks. A span still open at the end is not counted.
        int aliveFrom = -1, alive = 0;
        for (const auto& [state, tick] : aliveChanges_.Items()) {
            if (state && aliveFrom < 0) aliveFrom = tick;
            if (!state && aliveFrom >= 0) alive += tick - std::exchange(aliveFrom, -1);
        }
        return alive;
    }

private:
    static constexpr int kReconnectWithinMs = 10000;
    static constexpr uint32_t kReplyWithinMs = 5000;

    class Transport : public TLinkTransport {
    public:
        Transport(CountedConnection& owner, std::unique_ptr<TLinkTransport> inner)
            : owner_(owner), inner_(std::move(inner)) {}
        // Splits written bytes into packets and counts each tick-opening packet. When the answered
        // tick's packet goes out, the packet after it is held. The writer then signals that the
        // answered send is done and waits up to 5 s for the reader to hand the reply over, before
        // passing anything on.
        bool Write(const uint8_t* data, size_t size, const WakeSignal& wake, const WakeSignal* cancel) override {
            std::vector<Bytes> packets;
            written_.Feed(data, size, packets);
            for (const Bytes& packet : packets) {
                if (std::exchange(holdNext_, false)) {
                    owner_.answerSent_.Set();
                    owner_.replyTaken_.Wait(kReplyWithinMs);
                }
                // ticks_ is atomic because OnAlive and OnReconnect read it when they record; only
                // this writer changes it.
                if (OpensTick(packet) && ++owner_.ticks_ == owner_.answeredTick_) holdNext_ = true;
            }
            return inner_->Write(data, size, wake, cancel);
        }
        // The reply goes to the driver once the answered packet's send is
        // complete; the reader hands over what it read before it reads again.
        ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, const WakeSignal& wake) override {
            // The next Read after the reply was read means the driver has taken that reply, which
            // releases the held write.
            if (replyRead_) owner_.replyTaken_.Set();
            const ReadResult result = inner_->Read(buffer, capacity, count, wake);
            std::vector<Bytes> packets;
            if (result == ReadResult::Data) read_.Feed(buffer, count, packets);
            // The first read that yields a whole packet waits for the answered packet's send to
            // finish. This places the reply's credit between that packet and the next one on every
            // run.
            if (!packets.empty() && !std::exchange(replyRead_, true)) owner_.answerSent_.Wait(kReplyWithinMs);
            return result;
        }

    private:
        CountedConnection& owner_;
        std::unique_ptr<TLinkTransport> inner_;
        qtxsim::Deframer written_{true};  // the scheduler's thread
        bool holdNext_ = false;
        qtxsim::Deframer read_{true};  // the reader's thread
        bool replyRead_ = false;
    };

    const int answeredTick_;
    std::atomic<int> ticks_{0};
    platform::Event answerSent_{true};
    platform::Event replyTaken_{true};
    testsupport::Recorder<std::pair<bool, int>> aliveChanges_;
    testsupport::Recorder<int> reconnectedAt_;
};

class Qtx80eSilentBoard : public ::testing::TestWithParam<int> {};

// The eleventh tick without a live link reconnects; a reply between
// silent ticks keeps the link alive for its credit but does not clear the
// count of silent ticks.
TEST_P(Qtx80eSilentBoard, ReconnectsAtTheEleventhTickWithoutALiveLink) {
    const int answeredTick = GetParam();
    qtxsim::SimBoard board(std::make_unique<SilentFirstConnection>(answeredTick), true);
    const int port = board.ListenTcp();
    ASSERT_GT(port, 0);
    CountedConnection first(answeredTick);
    // Restores the default transport factory when the test ends, undoing the openTcp override
    // below.
    testsupport::ScopedSeam<TransportFactory> transports(Transports(), TransportFactory::Default());
    // Uses the simulator's port in place of the requested one. The first open is wrapped for
    // counting; each later open records the reconnect and returns an unwrapped transport.
    Transports().openTcp = [port, &first, opened = 0](const std::string& host, int, int abortFd,
                                                      OpenError& error) mutable {
        std::unique_ptr<TLinkTransport> transport = OpenTcpTransport(host, port, 2000, error, abortFd);
        if (opened++ == 0) return first.Wrap(std::move(transport));
        first.OnReconnect();
        return transport;
    };
    TesterConfigEntry entry{};
    entry.boardType = 5;
    platform::CopyTerminated(entry.address, 100, u"127.0.0.1");
    TQtxDriverCallbacks callbacks;
    // Only the alive flag is used; it is passed to the counter through the context.
    callbacks.statusRecord = [](bool alive, int32_t, bool, int32_t, std::u16string_view, int32_t, int32_t,
                                void* context) { static_cast<CountedConnection*>(context)->OnAlive(alive); };
    callbacks.context = &first;
    TQtx80e driver(&callbacks, &entry);
    ASSERT_TRUE(driver.LinkOpen());
    const int ticks = first.TicksBeforeReconnect();
    ASSERT_GE(ticks, 0) << "no reconnect";
    const int alive = first.AliveTicks();
    if (answeredTick > 0) {
        EXPECT_GT(alive, 0) << "the reply keeps the link alive for its credit";
    }
    // The reconnect tick is the fixed silent count plus the live ticks. For example, with 2 live
    // ticks after the fifth tick's reply, the reconnect comes at kSilentTicksBeforeReconnect + 2.
    EXPECT_EQ(ticks, TReconnectWatch::kSilentTicksBeforeReconnect + alive)
        << "the eleventh silent tick reconnects before it polls; live ticks are not counted, nor is the count cleared";
    EXPECT_EQ(driver.ConfigCan(1, 125000, false, true), kHwOk) << "the new connection is served";
    driver.Abort(false);
}

// 0 answers nothing on the first connection; 5 answers only the fifth tick's opening poll.
INSTANTIATE_TEST_SUITE_P(Ticks, Qtx80eSilentBoard, ::testing::Values(0, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("ElevenSilent")
                                                    : std::string("FiveSilentAReplyAndMore");
                         });

TEST_F(Qtx80eWire, SilentBoardIsReconnectedAndAnswersAgain) {
    Start();
    ASSERT_TRUE(board.WaitForTcpConnections(1, 2000));
    ASSERT_EQ(driver->ConfigCan(1, 125000, false, true), kHwOk);
    // The model drops the connection after this point, so the driver's link falls silent and must
    // reconnect.
    model->DropConnectionAfter(1);
    // The connection is gone; the driver's link falls silent and comes back.
    ASSERT_TRUE(testprocess::Eventually([&] { return board.TcpConnections() == 0; }, 3000));
    ASSERT_TRUE(board.WaitForTcpConnections(1, 10000)) << "no reconnect";
    // A different baud rate makes this a new command, answered over the new connection.
    EXPECT_EQ(driver->ConfigCan(1, 250000, false, true), kHwOk);
}

}  // namespace
}  // namespace calvex::test
