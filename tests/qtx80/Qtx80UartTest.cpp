// The UART of the QTX80 end to end: data by line and by count, and the
// automatic serial-field packets in both directions.
#include "Qtx80Fixture.h"

namespace calvex::test {
namespace {

class QtxUart : public Qtx80Board {
protected:
    // tx and rx mode: 0 manual, 1 automatic.
    void Configure(int32_t txMode, int32_t rxMode, int32_t eolMode = 0x33) {
        ASSERT_EQ(driver->ConfigSerial(1, 9600, 0, txMode, rxMode, 32, 10, 0, eolMode, true), kHwOk);
    }
    // A test run starts as the engine starts one: the run opens and the
    // host reads as running.
    void StartRun() {
        driver->OpenRun();
        events.running.store(true);
    }
    // TX: Cmd (1 byte), Val (2), Sum (1) = ADD of bytes 1..3; RX likewise.
    void DefineSerialFields() {
        TPacketHandler& h = *driver->GetSerialFieldHandler();
        h.Reset(TPacketHandler::MostSignificantFirst);
        h.SetTxSize(0);
        h.AddTxField(u"Cmd", 1, 0x52);
        h.AddTxField(u"Val", 2, 0);
        h.AddTxField(u"Sum", 1, 0);
        ASSERT_TRUE(h.SetTxChecksum(u"Sum", 1, TPacketHandler::ChecksumAdd, 1, 3, 0));
        h.SetRxSize(0);
        h.AddRxField(u"Status", 1, 0);
        h.AddRxField(u"Sum", 1, 0);
        ASSERT_TRUE(h.SetRxChecksum(u"Sum", 1, TPacketHandler::ChecksumXor, 1, 1, 0));
        h.Finalize();
    }
};

TEST_F(QtxUart, ReceivedDataByLineAndByCount) {
    Configure(0, 0);
    board.SendPacket(qtxsim::Qtx80Model::UartPacket({'h', 'e', 'l', 'l', 'o', '\r', '\n'}));
    ASSERT_TRUE(events.received.WaitFor(1, 2000));
    uint8_t buffer[64] = {};
    int32_t count = sizeof buffer;
    ASSERT_EQ(driver->UartRead(1, 1000, buffer, &count, 0), kHwOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(count)), "hello");
    // By count the channel has no end-of-line mode.
    Configure(0, 0, 0);
    board.SendPacket(qtxsim::Qtx80Model::UartPacket({'w', 'o', 'r', 'l', 'd', '!'}));
    count = sizeof buffer;
    ASSERT_EQ(driver->UartRead(1, 1000, buffer, &count, 5), kHwOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(count)), "world");
    count = sizeof buffer;
    EXPECT_EQ(driver->UartRead(1, 1000, buffer, &count, 0), kHwNoEolMode);
    // The data is readable before the receive thread has counted its packet.
    ASSERT_TRUE(events.received.WaitFor(2, 2000));
    EXPECT_EQ(driver->Uart().Packets(), 2);
}

TEST_F(QtxUart, SixtyFourBytesWithCrLfGoOutAsSixtySix) {
    Configure(0, 0);
    uint8_t data[64];
    for (int i = 0; i < 64; ++i) data[i] = static_cast<uint8_t>('0' + i % 10);
    const size_t from = wire.Count();
    ASSERT_EQ(driver->UartWrite(1, data, 64, 1000), kHwOk);
    const auto sent = wire.WaitFor(from, Letter('g'));
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->size() + 1, 70u) << "letter, sequence, channel, 66 data bytes, checksum";
    EXPECT_EQ((*sent)[sent->size() - 2], 13);
    EXPECT_EQ(sent->back(), 10);
}

TEST_F(QtxUart, ManualTransmitOfTheSerialFieldPacket) {
    Configure(0, 0, 0);
    const size_t from = wire.Count();
    EXPECT_EQ(driver->UartWrite(1, nullptr, 0, 1000), kHwNoPacketDefinition);
    DefineSerialFields();
    driver->GetSerialFieldHandler()->SetFieldInt(1, u"Val", 0x0102);
    ASSERT_EQ(driver->UartWrite(1, nullptr, 0, 1000), kHwOk);
    const auto sent = wire.WaitFor(from, Letter('g'));
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(Bytes(sent->begin() + 2, sent->end()), (Bytes{1, 0x52, 0x01, 0x02, 0x55}));
}

TEST_F(QtxUart, AutomaticTransmitByThePoll) {
    events.running.store(false);   // no test runs: the poll sends nothing yet
    DefineSerialFields();
    Configure(1, 1);
    driver->GetSerialFieldHandler()->SetFieldInt(1, u"Val", 0x0304);
    const size_t from = wire.Count();
    StartRun();
    const auto sent = wire.WaitFor(from, Letter('g'), 3000);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(Bytes(sent->begin() + 2, sent->end()), (Bytes{1, 0x52, 0x03, 0x04, 0x59}));
    EXPECT_TRUE(events.sent.WaitFor(1, 1000));
    EXPECT_EQ(model->PollOrderErrors(), 0) << "the serial-field packet does not disturb the poll order";
    const uint8_t one[] = {1};
    EXPECT_EQ(driver->UartWrite(1, one, 1, 100), kHwAutoTxMode);
}

// The host is told that the automatic serial-field packet went out and
// acts on it at once, as a run does when WAITTX ends it: what it sends then
// reaches the board after the packet, not before it (a packet that went
// out after the run's end would be answered in the next run). What the
// host sent before the packet went out comes ahead of it.
struct SentReportCase {
    const char* tag;
    const char* name;
    bool queuedOnReport;  // else queued before the packet could go out
};

const SentReportCase kSentReportCases[] = {
    {"Control", "group voltage sent before the packet (control)", false},
    {"OnTheReport", "group voltage sent on the report that the packet went out", true},
};

class SentReportOrder : public QtxUart, public ::testing::WithParamInterface<SentReportCase> {
protected:
    // The hook is in place before the driver's thread starts; it acts on
    // the first report once the test is ready.
    SentReportOrder() {
        if (GetParam().queuedOnReport)
            events.onSent = [this] {
                if (ready.load() && !told.exchange(true)) SendGroupVoltage();
            };
    }
    static constexpr int32_t kGroupMv = 1234;
    static bool GroupPacket(const Bytes& p) { return p.size() >= 5 && p[0] == 'b' && (p[3] | p[4] << 8) == kGroupMv; }
    void SendGroupVoltage() { EXPECT_EQ(driver->ConfigDigitalGroup(1, kGroupMv, false), kHwOk); }
    // The index on the wire of the first packet from `from` on that `match` takes.
    std::optional<size_t> IndexOf(size_t from, const std::function<bool(const Bytes&)>& match) {
        if (!wire.WaitFor(from, match)) return std::nullopt;
        const std::vector<Bytes> packets = wire.Since(from, [](const Bytes&) { return true; });
        for (size_t i = 0; i < packets.size(); ++i)
            if (match(packets[i])) return from + i;
        return std::nullopt;
    }

    std::atomic<bool> ready{false};
    std::atomic<bool> told{false};
};

TEST_P(SentReportOrder, WhatTheHostSendsOnTheReportFollowsThePacket) {
    const SentReportCase& c = GetParam();
    SCOPED_TRACE(c.name);
    events.running.store(false);
    DefineSerialFields();
    Configure(1, 1);
    const size_t from = wire.Count();
    if (!c.queuedOnReport) SendGroupVoltage();
    ready.store(true);
    StartRun();
    const std::optional<size_t> serial = IndexOf(from, Letter('g'));
    const std::optional<size_t> group = IndexOf(from, GroupPacket);
    events.running.store(false);
    ASSERT_TRUE(serial && group) << "the serial-field packet or the group voltage never reached the board";
    EXPECT_EQ(c.queuedOnReport, *serial < *group)
        << "the host was told the serial-field packet went out before it did: what it sent then overtook it";
}

INSTANTIATE_TEST_SUITE_P(Qtx80, SentReportOrder, ::testing::ValuesIn(kSentReportCases),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST_F(QtxUart, AutomaticReceiveChecksThePacket) {
    DefineSerialFields();
    Configure(0, 1);
    board.SendPacket(qtxsim::Qtx80Model::UartPacket({0x41, 0x41}));
    ASSERT_TRUE(events.received.WaitFor(1, 2000));
    int32_t status = 0;
    EXPECT_EQ(driver->GetSerialFieldHandler()->GetRxFieldInt(1, u"Status", &status), 0);
    EXPECT_EQ(status, 0x41);
    EXPECT_TRUE(driver->Uart().LastPacketGood());
    // A wrong checksum and a wrong length are counted as errors.
    board.SendPacket(qtxsim::Qtx80Model::UartPacket({0x42, 0x00}));
    board.SendPacket(qtxsim::Qtx80Model::UartPacket({0x42}));
    board.SendPacket(qtxsim::Qtx80Model::UartPacket({0x43, 0x43}));
    ASSERT_TRUE(events.received.WaitFor(2, 2000));
    EXPECT_EQ(driver->Uart().Packets(), 4);
    EXPECT_EQ(driver->Uart().PacketErrors(), 2);
    driver->GetSerialFieldHandler()->GetRxFieldInt(1, u"Status", &status);
    EXPECT_EQ(status, 0x43);
}

}  // namespace
}  // namespace calvex::test
