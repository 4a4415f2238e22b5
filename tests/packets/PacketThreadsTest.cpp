// The engine thread writes fields while the driver's threads build and
// accept packets: no copy may see half a field. Also run under TSan.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/PacketHandler.h"

namespace calvex::test {
namespace {

constexpr int kRounds = 20000;
constexpr int kMinBuilds = 100;

// Every byte of the value is k, so a torn copy shows two different bytes.
int32_t Uniform(int k) { return static_cast<int32_t>(0x01010101u * static_cast<uint32_t>(k & 0xFF)); }

bool AllBytesEqual(const uint8_t* p, size_t n) {
    for (size_t i = 1; i < n; ++i)
        if (p[i] != p[0]) return false;
    return true;
}

TEST(PacketThreads, BuildWhileFieldsAreWrittenNeverTears) {
    TPacketHandler h(nullptr, nullptr);
    h.Reset(0);
    h.SetTxSize(0);
    h.AddTxField(u"V", 4, 0);
    h.AddTxField(u"CS", 1, 0);
    ASSERT_TRUE(h.SetTxChecksum(u"CS", 1, TPacketHandler::ChecksumXor, 1, 4, 0));
    h.Finalize();

    std::atomic<bool> done{false};
    std::atomic<int> built{0};
    std::thread writer([&] {
        // Writes go on until the builder has overlapped them for a while, so
        // a quick writer cannot finish before the first build.
        for (int k = 0; k < kRounds || built.load() < kMinBuilds; ++k) h.SetFieldInt(1, u"V", Uniform(k));
        done.store(true);
    });
    int torn = 0;
    while (!done.load()) {
        uint8_t out[8];
        if (h.BuildTxPacket(out, sizeof out) != 5) continue;
        built.fetch_add(1);
        if (!AllBytesEqual(out, 4) || out[4] != 0) ++torn;  // XOR of four equal bytes is 0
    }
    writer.join();
    EXPECT_GT(built.load(), 0);
    EXPECT_EQ(torn, 0);
}

TEST(PacketThreads, AcceptWhileFieldsAreReadNeverTears) {
    TPacketHandler h(nullptr, nullptr);
    h.Reset(1);
    h.SetTxSize(0);
    h.SetRxSize(0);
    h.AddRxField(u"V", 4, 0);
    h.Finalize();

    std::atomic<bool> done{false};
    std::thread receiver([&] {
        for (int k = 0; k < kRounds; ++k) {
            const uint8_t data[4] = {uint8_t(k), uint8_t(k), uint8_t(k), uint8_t(k)};
            h.AcceptRxPacket(data, 4);
        }
        done.store(true);
    });
    int torn = 0;
    while (!done.load()) {
        int32_t value = 0;
        h.GetRxFieldInt(1, u"V", &value);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        if (!AllBytesEqual(p, 4)) ++torn;
    }
    receiver.join();
    EXPECT_EQ(torn, 0);
}

TEST(PacketThreads, RedescribingWhileBuildingIsSafe) {
    TPacketHandler h(nullptr, nullptr);
    std::atomic<bool> done{false};
    std::thread parser([&] {
        for (int k = 0; k < 2000; ++k) {
            h.Reset(k & 1);
            h.SetTxSize(0);
            h.AddTxField(u"A", 1 + k % 7, k);
            h.SetTxChecksum(u"A", 1, TPacketHandler::ChecksumAdd, 1, 1 + k % 7, 0);
            h.Finalize();
        }
        done.store(true);
    });
    while (!done.load()) {
        uint8_t out[16];
        const int32_t n = h.BuildTxPacket(out, sizeof out);
        EXPECT_LE(n, 7);
    }
    parser.join();
}

// The board sends the packet by itself and the unit echoes each packet at
// once, while the engine thread changes the packet: a reading after the
// k-th change is the echo of a packet sent after it, never an older one.
TEST(PacketThreads, AReadingAfterAChangeEchoesAPacketSentAfterIt) {
    TPacketHandler h(nullptr, nullptr);
    h.SetBoardTransmits(true);
    h.Reset(TPacketHandler::LeastSignificantFirst);
    h.AddTxField(u"V", 4, 0);
    h.AddRxField(u"R", 4, 0);
    h.Finalize();

    std::atomic<bool> done{false};
    std::atomic<int> echoed{0};
    std::thread unit([&] {
        while (!done.load()) {
            uint8_t out[4];
            if (h.BuildTxPacket(out, sizeof out) != 4) continue;
            if (h.AcceptRxPacket(out, 4) == TPacketHandler::RxOutcome::Accepted) echoed.fetch_add(1);
        }
    });
    int older = 0;
    int read = 0;
    for (int k = 1; k <= kRounds || read < kMinBuilds; ++k) {
        h.SetFieldInt(1, u"V", k);
        int32_t value = 0;
        if (h.GetRxFieldInt(1, u"R", &value) != TPacketHandler::FieldOk) continue;
        ++read;
        if (value < k) ++older;
    }
    done.store(true);
    unit.join();
    EXPECT_GT(echoed.load(), 0);
    EXPECT_EQ(older, 0);
}

}  // namespace
}  // namespace calvex::test
