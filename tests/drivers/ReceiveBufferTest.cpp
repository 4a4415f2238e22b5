/*
 * Tests the probe driver's receive side. Bytes are injected with PutUartRx, PutRs485Rx or PutCanRx
 * and read back through UartRead, Rs485Read or CanReceive. The tests check line framing on
 * eolBytes, block reads of a given size, timeouts, ring and queue overflow, channel range checks
 * and flushing. The fixture's Read helper passes the capacity in `count`, and after the call
 * `count` holds the bytes delivered, so tests assert on it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ProbeDriver.h"
#include "platform/Clock.h"

namespace calvex::test {
namespace {

class ReceiveBufferTest : public ::testing::Test {
protected:
    // Channel 1 is the default, the one Read always reads. The injection's return code is ignored
    // here.
    void Put(const std::string& s, int32_t channel = 1) {
        driver.PutUartRx(channel, reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    // Reads with a capacity of `capacity` bytes; returns the code and fills `text`.
    ThwError_t Read(int32_t size, int32_t capacity, std::string& text, int32_t timeoutMs = 50) {
        // Zeroed and 2048 bytes, the largest capacity any test passes. Text is built from `count`,
        // not from a terminator.
        uint8_t buffer[2048] = {};
        // `count` goes in as the capacity and comes out as the number of bytes delivered, so a
        // failed read still reports what it handed over.
        count = capacity;
        const ThwError_t r = driver.UartRead(1, timeoutMs, buffer, &count, size);
        text.assign(reinterpret_cast<char*>(buffer), count);
        return r;
    }
    TProbeDriver driver;
    int32_t count = 0;
};

TEST_F(ReceiveBufferTest, LineReadDropsLeadingAndTrailingTerminators) {
    // The leading CRLF is skipped and the trailing one consumed. The second read finds nothing
    // left and times out after 10 ms.
    Put("\r\nAB\r\n");
    std::string text;
    EXPECT_EQ(Read(0, 100, text), kHwOk);
    EXPECT_EQ(text, "AB");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Read(0, 100, text, 10), kHwRxTimeout) << "the terminator must have been consumed";
}

TEST_F(ReceiveBufferTest, LineReadWithoutEolModeFailsAtOnce) {
    // An empty eolBytes turns line reads off. Even with a 5000 ms timeout, a size-0 read must fail
    // at once rather than wait.
    driver.eolBytes.clear();
    Put("abc");
    std::string text;
    EXPECT_EQ(Read(0, 100, text, 5000), kHwNoEolMode);
}

// What arrived, read in pieces: each read (size, capacity) gives its code
// and its text.
struct PieceRead {
    // Size 0 asks for a line and a positive size for exactly that many bytes. Capacity is the
    // buffer the read may fill.
    int32_t size, capacity;
    std::string text;
    ThwError_t code = kHwOk;
};
struct PiecesCase {
    const char* name;
    bool eolMode;
    std::string arrived;
    std::vector<PieceRead> reads;
};

TEST_F(ReceiveBufferTest, ReadsTakeWhatArrivedPieceByPiece) {
    // In the third case, capacity 3 splits "ABCDEFG" into ABC, DEF and G. The CRLF after G is
    // consumed with it, so the fourth read gets GH and not an empty line. The fourth case checks
    // that a line filling the buffer exactly leaves no empty line behind.
    const std::vector<PiecesCase> cases = {
        {"successive lines come out one by one", true, "one\rtwo\n", {{0, 100, "one"}, {0, 100, "two"}}},
        {"a block read takes exactly its size", false, "123456", {{4, 100, "1234"}, {2, 100, "56"}}},
        {"a line longer than the buffer is read in parts, in order",
         true,
         "ABCDEFG\r\nGH\n",
         {{0, 3, "ABC"}, {0, 3, "DEF"}, {0, 3, "G"}, {0, 100, "GH"}}},
        {"a line that fills the buffer exactly (control)", true, "ABC\r\nGH\n", {{0, 3, "ABC"}, {0, 100, "GH"}}},
    };
    // Saved so each line-mode case can restore the terminators after a block case has cleared
    // them.
    const std::set<uint8_t> eol = driver.eolBytes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the channel first keeps a case's leftovers out of the next one.
        driver.UartFlush(1);
        driver.eolBytes = c.eolMode ? eol : std::set<uint8_t>{};
        Put(c.arrived);
        for (const auto& read : c.reads) {
            std::string text;
            ASSERT_EQ(Read(read.size, read.capacity, text), read.code);
            EXPECT_EQ(text, read.text);
            EXPECT_EQ(count, static_cast<int32_t>(read.text.size()));
        }
    }
}

TEST_F(ReceiveBufferTest, TimeOutKeepsTheBytesDelivered) {
    Put("xyz");
    std::string text;
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(Read(0, 100, text, 100), kHwRxTimeout);
    // At least 90 of the 100 ms must have passed, which leaves room for tick granularity.
    EXPECT_GE(platform::TickCount() - start, 90u);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(text, "xyz");
}

TEST_F(ReceiveBufferTest, BytesArrivingDuringTheWaitEndTheLine) {
    // The writer may run before or during the read. Either way the line ends only when "LO\n"
    // arrives, so the read returns HELLO whole.
    std::thread writer([&] {
        Put("HEL");
        Put("LO\n");
    });
    std::string text;
    EXPECT_EQ(Read(0, 100, text, 2000), kHwOk);
    writer.join();
    EXPECT_EQ(text, "HELLO");
}

TEST_F(ReceiveBufferTest, FullRingRefusesTheNextByte) {
    // The ring takes kStorage - 1 bytes and refuses the next. Channel 2 leaves the fixture's
    // channel 1 untouched.
    const std::string fill(TReceiveRing::kStorage - 1, 'a');
    EXPECT_EQ(driver.PutUartRx(2, reinterpret_cast<const uint8_t*>(fill.data()), fill.size()), kHwOk);
    const uint8_t one = 'b';
    EXPECT_EQ(driver.PutUartRx(2, &one, 1), kHwRxOverflow);
    driver.UartFlush(2);
    EXPECT_EQ(driver.PutUartRx(2, &one, 1), kHwOk);
}

TEST_F(ReceiveBufferTest, OverflowKeepsWhatFitted) {
    driver.eolBytes.clear();
    // kStorage + 10 bytes report overflow, but the first kStorage - 1 stay readable as one block.
    const std::string fill(TReceiveRing::kStorage + 10, 'q');
    EXPECT_EQ(driver.PutUartRx(1, reinterpret_cast<const uint8_t*>(fill.data()), fill.size()), kHwRxOverflow);
    std::string text;
    ASSERT_EQ(Read(TReceiveRing::kStorage - 1, 2048, text), kHwOk);
    EXPECT_EQ(text.size(), TReceiveRing::kStorage - 1);
}

TEST_F(ReceiveBufferTest, ChannelsOutsideTheirRangeAreRefused) {
    const uint8_t b = 'x';
    int32_t n = 4;
    uint8_t buffer[4];
    // UART accepts channels 1 to 3, while RS485 and CAN accept only channel 1.
    EXPECT_EQ(driver.PutUartRx(0, &b, 1), kHwBadChannel);
    EXPECT_EQ(driver.PutUartRx(4, &b, 1), kHwBadChannel);
    EXPECT_EQ(driver.PutRs485Rx(2, &b, 1), kHwBadChannel);
    EXPECT_EQ(driver.PutCanRx(2, 1, &b, 1), kHwBadChannel);
    EXPECT_EQ(driver.UartRead(4, 10, buffer, &n, 0), kHwBadChannel);
    EXPECT_EQ(driver.Rs485Read(2, 10, buffer, &n, 0), kHwBadChannel);
    EXPECT_EQ(driver.UartFlush(0), kHwBadChannel);
    EXPECT_EQ(driver.Rs485Flush(2), kHwBadChannel);
    EXPECT_EQ(driver.CanFlush(2), kHwBadChannel);
    EXPECT_EQ(driver.UartRead(1, 10, nullptr, &n, 0), kHwBadValue);
    EXPECT_EQ(driver.UartRead(1, 10, buffer, nullptr, 0), kHwBadValue);
}

TEST_F(ReceiveBufferTest, FlushAllEmptiesEveryUartChannel) {
    for (int32_t ch = 1; ch <= 3; ++ch) Put("data\n", ch);
    EXPECT_EQ(driver.UartFlushAll(), kHwOk);
    std::string text;
    EXPECT_EQ(Read(0, 100, text, 10), kHwRxTimeout);
    uint8_t buffer[8];
    int32_t n = 8;
    EXPECT_EQ(driver.UartRead(3, 10, buffer, &n, 0), kHwRxTimeout);
}

TEST_F(ReceiveBufferTest, Rs485ReadsLikeUart) {
    const std::string s = "\nRS\r\n";
    driver.PutRs485Rx(1, reinterpret_cast<const uint8_t*>(s.data()), s.size());
    uint8_t buffer[16];
    int32_t n = 16;
    ASSERT_EQ(driver.Rs485Read(1, 50, buffer, &n, 0), kHwOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), n), "RS");
    EXPECT_EQ(driver.Rs485FlushAll(), kHwOk);
}

TEST(CanQueueTest, MessagesComeOutInOrderAsCopies) {
    TProbeDriver driver;
    const uint8_t a[] = {1, 2, 3};
    const uint8_t b[] = {9};
    ASSERT_EQ(driver.PutCanRx(1, 0x123, a, sizeof a), kHwOk);
    ASSERT_EQ(driver.PutCanRx(1, 0x456, b, sizeof b), kHwOk);
    TCanMessage m;
    ASSERT_EQ(driver.CanReceive(1, 10, &m), kHwOk);
    EXPECT_EQ(m.identifier, 0x123u);
    EXPECT_EQ(m.length, 3u);
    EXPECT_EQ(m.data[2], 3);
    // Refilling the queue must not change the copy already handed out.
    for (int i = 0; i < 30; ++i) driver.PutCanRx(1, 0x777, b, 1);
    EXPECT_EQ(m.identifier, 0x123u);
    ASSERT_EQ(driver.CanReceive(1, 10, &m), kHwOk);
    EXPECT_EQ(m.identifier, 0x456u);
}

TEST(CanQueueTest, FullQueueRefusesAndLongDataIsCut) {
    TProbeDriver driver;
    const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // kEntries - 1 messages fill the queue. Each carries 12 bytes, which CanReceive cuts to 8.
    for (uint32_t i = 0; i < TCanQueue::kEntries - 1; ++i) ASSERT_EQ(driver.PutCanRx(1, i, data, 12), kHwOk);
    EXPECT_EQ(driver.PutCanRx(1, 99, data, 1), kHwRxOverflow);
    TCanMessage m;
    ASSERT_EQ(driver.CanReceive(1, 10, &m), kHwOk);
    EXPECT_EQ(m.length, 8u);
    EXPECT_EQ(m.data[7], 8);
}

TEST(CanQueueTest, EmptyQueueTimesOutAndFlushEmpties) {
    TProbeDriver driver;
    TCanMessage m;
    EXPECT_EQ(driver.CanReceive(1, 20, &m), kHwRxTimeout);
    EXPECT_EQ(driver.CanReceive(2, 20, &m), kHwBadChannel);
    EXPECT_EQ(driver.CanReceive(1, 20, nullptr), kHwBadValue);
    const uint8_t b = 1;
    driver.PutCanRx(1, 5, &b, 1);
    EXPECT_EQ(driver.CanFlushAll(), kHwOk);
    EXPECT_EQ(driver.CanReceive(1, 10, &m), kHwRxTimeout);
}

TEST(CanStatusTest, ErrorBitsAccumulateOnChannelOneOnly) {
    TProbeDriver driver;
    // The bits OR together, so 0x01 and 0x04 give 0x05. Channel 2 has no status, and GetCanStatus
    // returns -1 for it.
    driver.NotifyCanError(1, 0x01);
    driver.NotifyCanError(1, 0x04);
    driver.NotifyCanError(2, 0x10);
    EXPECT_EQ(driver.GetCanStatus(1), 0x05);
    EXPECT_EQ(driver.GetCanStatus(2), -1);
    driver.ClearCanStatus(1);
    EXPECT_EQ(driver.GetCanStatus(1), 0);
}

}  // namespace
}  // namespace calvex::test
