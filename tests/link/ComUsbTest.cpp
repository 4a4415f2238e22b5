/*
 * Tests the USB and serial paths of the link with the transport factories swapped for fakes. Each
 * test assigns Transports().openUsb or openSerial, and TransportsGuard puts back the real ones.
 * FakeConverter hands queued chunks to the link's reader. When they run out, it either reports
 * failure like an unplugged device or blocks until the link's wake signal fires. It records every
 * write. Tests cover opening by serial number, a missing converter, reopening a vanished device, a
 * reader ended by an exception, and teardown while the device is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <stdexcept>

#include "LinkTestSupport.h"
#include "SimFrame.h"
#include "link/PacketCom.h"

using calvex::ReadResult;
using calvex::TCom;
using calvex::TLinkTransport;
using calvex::TPacketCom;
using calvex::WakeSignal;
using linktest::Bytes;
using linktest::PacketCollector;

namespace {

// A converter that delivers its chunks, then either fails (unplugged) or
// waits until the link wakes it.
class FakeConverter : public TLinkTransport {
public:
    FakeConverter(std::deque<Bytes> chunks, bool failAfter, std::vector<Bytes>* written)
        : chunks_(std::move(chunks)), failAfter_(failAfter), written_(written) {}

    // Both wake signals are ignored and every write succeeds. Each call's bytes become one entry
    // in written_, so tests can compare whole frames.
    bool Write(const uint8_t* data, size_t size, const WakeSignal&, const WakeSignal*) override {
        written_->emplace_back(data, data + size);
        return true;
    }

    ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, const WakeSignal& wake) override {
        // count is cleared first, so the Failed and Woken results report no bytes.
        count = 0;
        if (chunks_.empty()) {
            if (failAfter_) return ReadResult::Failed;
            // An idle converter that does not fail holds the reader here until the link wakes it.
            wake.Wait(-1);
            return ReadResult::Woken;
        }
        // The whole chunk is popped even when it is longer than capacity, so the excess is lost:
        // with capacity 4 and a 6-byte chunk, 4 bytes are copied and 2 are dropped.
        count = std::min(capacity, chunks_.front().size());
        std::copy_n(chunks_.front().begin(), count, buffer);
        chunks_.pop_front();
        return ReadResult::Data;
    }

private:
    std::deque<Bytes> chunks_;
    bool failAfter_;
    std::vector<Bytes>* written_;
};

class UsbLink : public testing::Test {
protected:
    // Snapshots the factory when the fixture is built and restores it on destruction, after each
    // test's local link is gone.
    linktest::TransportsGuard restore;
    // Atomic because reopen attempts run while the test thread is blocked in WaitFor, so another
    // thread increments it.
    std::atomic<int> opens{0};
    std::vector<Bytes> written;  // by the link's callers only
    PacketCollector got;
    linktest::RecordingErrorBoxes boxes;
};

}  // namespace

TEST_F(UsbLink, OpensBySerialNumberAndWritesFrames) {
    std::string serialSeen;
    int baudSeen = 0;
    calvex::Transports().openUsb = [&](const std::string& serial, int baud) -> std::unique_ptr<TLinkTransport> {
        serialSeen = serial;
        baudSeen = baud;
        return std::make_unique<FakeConverter>(std::deque<Bytes>{}, false, &written);
    };
    TPacketCom link(false, &PacketCollector::OnPacket, &got);
    ASSERT_TRUE(link.OpenUsb(u"QX80A123", 76800));
    EXPECT_EQ(link.Kind(), TCom::KindUsb);
    EXPECT_EQ(serialSeen, "QX80A123");
    EXPECT_EQ(baudSeen, 76800);
    const Bytes packet{0x01, 0x0F};
    ASSERT_TRUE(link.WritePacket(packet.data(), packet.size()));
    // Exactly one entry equal to the simulator's own frame shows that the link wrote the whole
    // frame in one Write call.
    EXPECT_EQ(written, std::vector<Bytes>{qtxsim::MakeFrame(packet, false)});
}

TEST_F(UsbLink, MissingConverterFailsSilently) {
    // Returning nullptr makes the open fail. Unlike a refused TCP connect, no box is shown and no
    // last error is kept.
    calvex::Transports().openUsb = [&](const std::string&, int) -> std::unique_ptr<TLinkTransport> { return nullptr; };
    TCom link(nullptr);
    EXPECT_FALSE(link.OpenUsb(u"NONE", 76800));
    EXPECT_EQ(link.Kind(), TCom::KindClosed);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(link.LastError(), "");
}

// A serial adapter or an FTDI converter that is unplugged and plugged back
// in: the link reopens it (silently, once a second) and receives again.
class VanishedDevice : public UsbLink, public testing::WithParamInterface<int> {};

TEST_P(VanishedDevice, IsReopenedAndReceptionResumes) {
    auto open = [&]() -> std::unique_ptr<TLinkTransport> {
        // The opens run in order. Call 0 delivers frame {0x11} and then fails, call 1 finds
        // nothing, and every later call delivers {0x22} and then blocks. So exactly three opens
        // happen, because the third converter never fails.
        switch (opens++) {
        case 0:
            return std::make_unique<FakeConverter>(std::deque<Bytes>{qtxsim::MakeFrame({0x11}, false)}, true, &written);
        case 1: return nullptr;  // still unplugged at the first retry
        default:
            return std::make_unique<FakeConverter>(std::deque<Bytes>{qtxsim::MakeFrame({0x22}, false)}, false,
                                                   &written);
        }
    };
    calvex::Transports().openUsb = [&](const std::string&, int) { return open(); };
    // The serial factory's error out-parameter is left untouched. Both kinds share one counter and
    // one sequence.
    calvex::Transports().openSerial = [&](const std::string&, int, calvex::OpenError&) { return open(); };
    TPacketCom link(false, &PacketCollector::OnPacket, &got);
    ASSERT_TRUE(GetParam() == TCom::KindUsb ? link.OpenUsb(u"QX80A123", 76800)
                                            : link.OpenComPort(u"/dev/ttyQX0", 76800));
    // Allows for two retries at the reopen interval before {0x22} arrives.
    ASSERT_TRUE(got.WaitFor(2, 5000));
    EXPECT_EQ(got.Packets(), (std::vector<Bytes>{{0x11}, {0x22}}));
    EXPECT_EQ(opens.load(), 3);
    EXPECT_TRUE(link.ReaderRunning());
    EXPECT_EQ(link.Kind(), GetParam());
    EXPECT_TRUE(boxes.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Links, VanishedDevice, testing::Values(int{TCom::KindUsb}, int{TCom::KindSerial}),
                         [](const auto& info) { return info.param == TCom::KindUsb ? "Usb" : "Serial"; });

TEST_F(UsbLink, AnExceptionThatEndsTheReaderIsShown) {
    calvex::Transports().openUsb = [&](const std::string&, int) -> std::unique_ptr<TLinkTransport> {
        return std::make_unique<FakeConverter>(std::deque<Bytes>{{0x01}}, false, &written);
    };
    // The callback throws on the first byte. The reader must end, and the message is shown once
    // with the thread's name as a prefix.
    TCom link([](uint8_t) { throw std::runtime_error("no memory"); });
    ASSERT_TRUE(link.OpenUsb(u"QX80A123", 76800));
    ASSERT_TRUE(linktest::Eventually([&] { return !link.ReaderRunning(); }, 5000));
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "TCom Rx: no memory");
}

TEST_F(UsbLink, DestroyingWhileTheConverterIsGoneReturnsPromptly) {
    calvex::Transports().openUsb = [&](const std::string&, int) -> std::unique_ptr<TLinkTransport> {
        // The first converter has no chunks and fails at once; every later open finds nothing, so
        // the link keeps retrying.
        if (opens++ == 0) return std::make_unique<FakeConverter>(std::deque<Bytes>{}, true, &written);
        return nullptr;
    };
    auto link = std::make_unique<TCom>(nullptr);
    ASSERT_TRUE(link->OpenUsb(u"QX80A123", 76800));
    // Writes fail once the reader has found the converter gone.
    ASSERT_TRUE(linktest::Eventually([&] { return !link->Write(reinterpret_cast<const uint8_t*>("x"), 1); }, 1000));
    const auto start = std::chrono::steady_clock::now();
    // Destruction happens while the link is retrying and must not wait out the retry interval.
    link.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}
