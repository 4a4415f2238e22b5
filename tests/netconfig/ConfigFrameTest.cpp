// The configuration port's frame: what is sent, and how a reply is read
// out of a byte stream one byte at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controllers/netconfig/ConfigFrame.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each of 0x0F, 0x04 and 0x05 in the payload gets 0x05 in front of it and keeps its own value. The
// frame opens with the start mark twice and closes with 0x04 right after the last data byte. The
// reader starts again on a second start mark, so the doubled start costs nothing.
TEST(ConfigFrameEncode, EscapesTheThreeMarksAndAddsNoChecksum) {
    const Bytes payload{0x08, 0x0F, 0x41, 0x04, 0x05, 0x00};
    const Bytes frame{0x0F, 0x0F, 0x08, 0x05, 0x0F, 0x41, 0x05, 0x04, 0x05, 0x05, 0x00, 0x04};
    EXPECT_EQ(EncodeConfigFrame(payload), frame);
}

// Worked out for 40 bytes of 0x05: each is sent escaped, giving 80 bytes, plus two start marks and
// one end mark, 83 in all.
TEST(ConfigFrameEncode, AnAllMarksPayloadTakesTwiceItsLengthPlusThree) {
    const Bytes payload(40, 0x05);
    EXPECT_EQ(EncodeConfigFrame(payload).size(), 2 * payload.size() + 3);
}

// Every payload the frame was completed with while `stream` was fed.
std::vector<Bytes> Read(const Bytes& stream) {
    // Feed is called once per byte and returns true only on the byte that completes a frame; the
    // payload is copied out at that moment.
    ConfigFrameReader reader;
    std::vector<Bytes> frames;
    for (const uint8_t byte : stream) {
        if (reader.Feed(byte)) frames.emplace_back(reader.Payload().begin(), reader.Payload().end());
    }
    return frames;
}

Bytes Repeat(uint8_t byte, size_t count) { return Bytes(count, byte); }

// Concatenates the parts in order, so each table stream can be put together from a mark, a run of
// data and another mark.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct FrameCase {
    const char* name;
    Bytes stream;
    std::vector<Bytes> frames;
};

class ConfigFrameRead : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ConfigFrameRead, GivesThePayloadsOfCompleteFrames) { EXPECT_EQ(Read(GetParam().stream), GetParam().frames); }

// The reader skips everything outside a frame, including bytes between frames and a stray end
// mark. Inside a frame, an escape makes the next byte data, and a fresh start mark throws away
// what was read so far. An escape outside a frame keeps the next 0x0F from opening one, so "07 04"
// is never read. A payload may hold at most 300 bytes; one byte more drops the frame, and the
// reader picks up again at the next start.
const FrameCase kFrameCases[] = {
    {"plain", {0x0F, 0x0F, 0x07, 0x01, 0x04}, {{0x07, 0x01}}},
    {"noise_before_the_start_is_ignored", {0x33, 0x07, 0x01, 0x0F, 0x07, 0x00, 0x04}, {{0x07, 0x00}}},
    {"end_mark_outside_a_frame_is_ignored", {0x04, 0x04, 0x0F, 0x07, 0x01, 0x04}, {{0x07, 0x01}}},
    {"escaped_marks_are_data", {0x0F, 0x05, 0x0F, 0x05, 0x04, 0x05, 0x05, 0x04}, {{0x0F, 0x04, 0x05}}},
    {"second_start_starts_again", {0x0F, 0x07, 0x09, 0x0F, 0x07, 0x01, 0x04}, {{0x07, 0x01}}},
    {"empty_frame", {0x0F, 0x04}, {{}}},
    {"two_frames", {0x0F, 0x07, 0x01, 0x04, 0x22, 0x0F, 0x0A, 0x04}, {{0x07, 0x01}, {0x0A}}},
    {"escape_outside_a_frame_keeps_the_next_mark_from_starting_one", {0x05, 0x0F, 0x07, 0x04}, {}},
    {"full_frame_of_300_bytes", Join({{0x0F}, Repeat(0x41, 300), {0x04}}), {Repeat(0x41, 300)}},
    {"frame_over_300_bytes_is_dropped", Join({{0x0F}, Repeat(0x41, 301), {0x04}}), {}},
    {"after_a_dropped_frame_the_next_is_read",
     Join({{0x0F}, Repeat(0x41, 301), {0x04, 0x0F, 0x07, 0x01, 0x04}}),
     {{0x07, 0x01}}},
};

INSTANTIATE_TEST_SUITE_P(Table, ConfigFrameRead, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte value, marks included, is sent behind noise and a stray end mark, so escaping and
// resynchronising are tested in one pass.
TEST(ConfigFrameRoundTrip, EveryByteValueComesBackAsSent) {
    Bytes payload;
    for (int b = 0; b < 256; ++b) payload.push_back(static_cast<uint8_t>(b));
    const std::vector<Bytes> frames = Read(Join({{0x55, 0x04}, EncodeConfigFrame(payload)}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], payload);
}

}  // namespace
