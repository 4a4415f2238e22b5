// The scheduler tells the host a serial-field packet was sent only once it
// went out whole: a packet the link did not write is not reported sent,
// beside a link that writes it (the control).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "ProbeDriver.h"
#include "SimBoard.h"
#include "base/PacketHandler.h"
#include "base/PacketScheduler.h"
#include "link/PacketCom.h"
#include "platform/Event.h"
#include "platform/Text.h"

namespace calvex::test {
namespace {

constexpr int32_t kMaxData = 16;
constexpr int kHandOuts = 3;  // serial-field packets the scheduler takes before it is judged
constexpr uint32_t kGuardMs = 5000;
constexpr int32_t kPollMs = 10;

struct Host {
    std::atomic<int> sent{0};
    static void Sent(void* c) { ++static_cast<Host*>(c)->sent; }
    static bool Running(void*) { return true; }
};

// A driver whose every other poll is the automatic serial-field packet.
class SerialFieldDriver : public TProbeDriver {
public:
    explicit SerialFieldDriver(const TQtxDriverCallbacks* callbacks) : TProbeDriver(callbacks) {
        TPacketHandler& h = *GetSerialFieldHandler();
        h.Reset(TPacketHandler::MostSignificantFirst);
        h.SetTxSize(0);
        h.AddTxField(u"Cmd", 1, 0x52);
        h.Finalize();
        OpenRun();
    }
    int32_t GetPollInterval() override { return kPollMs; }
    int32_t GetNextPacket(const uint8_t** packet) override {
        toggle_ = !toggle_;
        if (!toggle_) return 0;
        const int32_t length = AutoSerialFieldPoll(
            true, kMaxData, &Uart, [](const uint8_t*, int32_t) {}, packet);
        if (length > 0 && ++handedOut_ == kHandOuts) judged.Set();
        return length;
    }
    platform::Event judged;

private:
    // A UART packet: letter, sequence, channel, the data, the checksum.
    static std::vector<uint8_t> Uart(uint8_t channel, const uint8_t* data, size_t count) {
        std::vector<uint8_t> packet{'g', 0, channel};
        packet.insert(packet.end(), data, data + count);
        packet.push_back(0);
        return packet;
    }
    bool toggle_ = false;
    int handedOut_ = 0;
};

void Ignore(void*, const uint8_t*, int) {}

struct LinkCase {
    const char* name;
    bool writes;
};

class UnwrittenSerialField : public ::testing::TestWithParam<LinkCase> {};

TEST_P(UnwrittenSerialField, OnlyAPacketWrittenWholeIsReportedSent) {
    Host host;
    TQtxDriverCallbacks callbacks;
    callbacks.serialSent = &Host::Sent;
    callbacks.testRunning = &Host::Running;
    callbacks.context = &host;
    qtxsim::SimBoard board;
    TPacketCom link{true, &Ignore, nullptr};
    // A link never opened writes nothing.
    if (GetParam().writes) {
        ASSERT_TRUE(link.OpenComPort(platform::ToUtf16(board.OpenPty()), 115200));
    }
    SerialFieldDriver driver(&callbacks);
    {
        TPacketScheduler scheduler(driver, link);
        scheduler.Start();
        ASSERT_TRUE(driver.judged.Wait(kGuardMs)) << "the scheduler took no serial-field packet";
        scheduler.Stop();
    }
    if (GetParam().writes) {
        EXPECT_GE(host.sent.load(), kHandOuts - 1) << "a serial-field packet written whole was not reported sent";
    } else {
        EXPECT_EQ(0, host.sent.load()) << "FALSE SUCCESS: a serial-field packet never written was reported sent";
    }
}

INSTANTIATE_TEST_SUITE_P(Links, UnwrittenSerialField,
                         ::testing::Values(LinkCase{"Writes", true}, LinkCase{"WritesNothing", false}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

}  // namespace
}  // namespace calvex::test
