/*
 * Drives the channel's receive ring and line-end handling through the test double RingChannel:
 * tests feed bytes as a receiver would, then read them back through ReadFrom with a wait, a
 * capacity and an expected length. One table covers how each EOL mode ends a read. Other tests
 * cover the bytes Send appends, the ring's size limit, the flush done by Send, and how time-outs,
 * bytes arriving late and Abort end a read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "RingChannel.h"
#include "channels/ChannelResults.h"
#include "channels/EolMode.h"

namespace calvex::test {
namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAreArray;

struct LineCase {
    const char* name;
    int32_t eol;
    Bytes input;
    int32_t capacity;
    int32_t expected;
    Bytes first;
    // Each row feeds `input` once and reads twice, so `second` checks what the first read left in
    // the ring.
    Bytes second;  // what a second read finds (empty: the ring is empty)
};

class LineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTable, ReadsUpToTheLineEndAndLeavesTheRest) {
    const LineCase& c = GetParam();
    RingChannel channel(c.eol);
    channel.Feed(c.input);
    // A 20 ms wait keeps the second read's time-out short when the ring is empty.
    const ReadOutcome first = ReadFrom(channel, 20, c.capacity, c.expected);
    EXPECT_EQ(channel::kOk, first.result);
    EXPECT_THAT(first.bytes, ElementsAreArray(c.first));
    const ReadOutcome second = ReadFrom(channel, 20, c.capacity, c.expected);
    if (c.second.empty()) {
        EXPECT_EQ(channel::kTimeout, second.result);
        EXPECT_TRUE(second.bytes.empty());
    } else {
        EXPECT_THAT(second.bytes, ElementsAreArray(c.second));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ring, LineTable,
    ::testing::Values(LineCase{"CrLfPairIsConsumedWhole", kEolCrLf, {13, 10, 'O', 'K', 13, 10}, 64, 0, {'O', 'K'}, {}},
                      LineCase{"NoneEndsAtTheExpectedLength", kEolNone, {1, 2, 3, 4, 5}, 64, 3, {1, 2, 3}, {4, 5}},
                      LineCase{"CrTakesLineFeedAsData", kEolCr, {'a', 10, 'b', 13}, 64, 0, {'a', 10, 'b'}, {}},
                      LineCase{
                          "CountEndsAReadWithoutLineEnds", kEolNone, {1, 2, 3, 4, 5, 6}, 4, 0, {1, 2, 3, 4}, {5, 6}},
                      LineCase{"CrRxAnyEndsAtEither", kEolCrRxAny, {'x', 10, 'y', 13}, 64, 0, {'x'}, {'y'}},
                      LineCase{"LfEndsOnlyAtLineFeed", kEolLf, {'p', 13, 'q', 10}, 64, 0, {'p', 13, 'q'}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EolModes, SendAppendsTheModesBytesAndAnUnknownCodeKeepsThem) {
    const std::pair<int32_t, Bytes> table[] = {{kEolNone, {}},      {kEolCr, {13}},      {kEolLf, {10}},
                                               {kEolCrRxAny, {13}}, {kEolLfRxAny, {10}}, {kEolCrLf, {13, 10}}};
    for (const auto& [mode, tail] : table) {
        RingChannel channel(mode);
        const uint8_t data[] = {'A'};
        channel.Send(data, 1);
        Bytes expected{'A'};
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(expected, channel.sent) << mode;
        // The second Send must leave `sent` equal to the first result, so code 99 adds no line end
        // of its own.
        EXPECT_EQ(0, channel.SetEolMode(99));
        EXPECT_EQ(99, channel.GetEolMode());
        channel.Send(data, 1);
        EXPECT_EQ(expected, channel.sent) << "unknown code after " << mode;
    }
}

TEST(Ring, HoldsOneByteLessThanItsSize) {
    RingChannel channel(kEolNone);
    // kRingSize - 1 bytes fit: i runs from 0 to 1022, so the last byte stored is 1022 mod 256 =
    // 254 = 0xFE.
    for (int i = 0; i < TPortCommunication::kRingSize - 1; ++i) EXPECT_TRUE(channel.PutByte(static_cast<uint8_t>(i)));
    EXPECT_FALSE(channel.PutByte(0xAA));  // the 1024th unread byte
    // Capacity 2048 exceeds the ring, and mode None with expected 0 has no end, so the read times
    // out with everything stored.
    const ReadOutcome all = ReadFrom(channel, 20, 2048, 0);
    EXPECT_EQ(channel::kTimeout, all.result);
    ASSERT_EQ(1023u, all.bytes.size());
    EXPECT_EQ(0xFE, all.bytes.back());
}

TEST(Ring, SendDropsWhatWasNotRead) {
    RingChannel channel(kEolCr);
    channel.Feed({'o', 'l', 'd', 13});
    const uint8_t data[] = {'?'};
    // Send is a request, so it discards the unread "old" line before the reply is fed.
    channel.Send(data, 1);
    channel.Feed({'n', 'e', 'w', 13});
    EXPECT_THAT(ReadFrom(channel, 20, 64, 0).bytes, ElementsAreArray(Bytes{'n', 'e', 'w'}));
}

TEST(Ring, ATimeoutKeepsTheBytesStoredAndTheirCount) {
    RingChannel channel(kEolCr);
    channel.Feed({'4', '2'});
    const auto start = std::chrono::steady_clock::now();
    const ReadOutcome partial = ReadFrom(channel, 50, 64, 0);
    // The read may return only after the full 50 ms wait, even though bytes are there.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(channel::kTimeout, partial.result);
    EXPECT_THAT(partial.bytes, ElementsAreArray(Bytes{'4', '2'}));
}

TEST(Ring, BytesArrivingDuringTheWaitCompleteTheLine) {
    RingChannel channel(kEolCrLf);
    std::thread receiver([&] {
        channel.Feed({'u', 'p'});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        channel.Feed({13, 10});
    });
    // A wait of 0 has no limit, so only the CR LF fed later by the other thread can end this read.
    const ReadOutcome line = ReadFrom(channel, 0, 64, 0);
    receiver.join();
    EXPECT_EQ(channel::kOk, line.result);
    EXPECT_THAT(line.bytes, ElementsAreArray(Bytes{'u', 'p'}));
}

TEST(Ring, AbortFromAnotherThreadEndsAReadWithoutLimitAndEveryLaterOne) {
    RingChannel channel(kEolCr);
    channel.Feed({'x'});
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        channel.Abort();
    });
    const ReadOutcome aborted = ReadFrom(channel, 0, 64, 0);
    aborter.join();
    EXPECT_EQ(channel::kAborted, aborted.result);
    EXPECT_THAT(aborted.bytes, ElementsAreArray(Bytes{'x'}));
    // Abort persists: a later read returns kAborted too, rather than waiting without limit.
    EXPECT_EQ(channel::kAborted, ReadFrom(channel, 0, 64, 0).result);
}

}  // namespace
}  // namespace calvex::test
