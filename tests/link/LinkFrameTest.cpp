/*
 * Tests the frame codec byte for byte. EncodeLinkFrame writes one packet into a frame buffer, and
 * TLinkFrameReader decodes a stream, calling back once for each complete frame. Golden tables fix
 * exact encodings and the reader's handling of noise, restarts, escapes, bad checksums and
 * over-long frames. A split test feeds each stream in two pieces at every cut, and a random test
 * cross-checks against the simulator's separate codec. With checksum on, the encoder replaces the
 * packet's last byte so that the frame's bytes sum to zero modulo 256, and the reader hands that
 * byte on.
 */
#include <gtest/gtest.h>

#include <random>

#include "LinkTestSupport.h"
#include "SimFrame.h"
#include "link/LinkFrame.h"

using calvex::EncodeLinkFrame;
using calvex::kMaxLinkFrameSize;
using calvex::TLinkFrameReader;
using linktest::Bytes;

namespace {

// EncodeLinkFrame returns the bytes written, or 0 when it refuses, so a refused packet gives an
// empty vector.
Bytes Encode(const Bytes& packet, bool checksum) {
    uint8_t frame[kMaxLinkFrameSize];
    return Bytes(frame, frame + EncodeLinkFrame(packet.data(), packet.size(), checksum, frame));
}

struct Decoded {
    std::vector<Bytes> frames;
    static void On(void* self, const uint8_t* bytes, int count) {
        static_cast<Decoded*>(self)->frames.emplace_back(bytes, bytes + count);
    }
};

// A fresh reader for each call, so no partial frame carries over between decodes.
std::vector<Bytes> Decode(const Bytes& stream, bool checksum) {
    Decoded d;
    TLinkFrameReader reader(checksum, &Decoded::On, &d);
    reader.Receive(stream.data(), stream.size());
    return d.frames;
}

struct GoldenFrame {
    const char* name;
    bool checksum;
    Bytes packet;
    Bytes frame;
    Bytes delivered;  // what the reader hands on for `frame`
};

// Worked checksum example: 0x10 + 0x20 = 0x30, and 0x100 − 0x30 = 0xD0 replaces the trailing 0x00.
// A checksum byte that is itself a framing value is escaped with 0x05 like data, as in the Escaped
// rows.
const GoldenFrame kGolden[] = {
    {"PlainEscapedStart", false, {0x01, 0x0F, 0x02}, {0x0F, 0x0F, 0x01, 0x05, 0x0F, 0x02, 0x04}, {0x01, 0x0F, 0x02}},
    {"ChecksumReplacesLastByte", true, {0x10, 0x20, 0x00}, {0x0F, 0x0F, 0x10, 0x20, 0xD0, 0x04}, {0x10, 0x20, 0xD0}},
    {"ChecksumUnescaped", true, {0x01, 0x03, 0x00}, {0x0F, 0x0F, 0x01, 0x03, 0xFC, 0x04}, {0x01, 0x03, 0xFC}},
    {"ChecksumEscaped05", true, {0x01, 0xFA, 0x00}, {0x0F, 0x0F, 0x01, 0xFA, 0x05, 0x05, 0x04}, {0x01, 0xFA, 0x05}},
    {"ChecksumEscaped0F", true, {0xF1, 0x99}, {0x0F, 0x0F, 0xF1, 0x05, 0x0F, 0x04}, {0xF1, 0x0F}},
    {"ChecksumEscaped04", true, {0xFC, 0x00}, {0x0F, 0x0F, 0xFC, 0x05, 0x04, 0x04}, {0xFC, 0x04}},
    {"EveryEscapeInPayload", true, {0x05, 0x04, 0x0F, 0x00},
     {0x0F, 0x0F, 0x05, 0x05, 0x05, 0x04, 0x05, 0x0F, 0xE8, 0x04}, {0x05, 0x04, 0x0F, 0xE8}},
    {"EmptyPlain", false, {}, {0x0F, 0x0F, 0x04}, {}},
    {"OnlyChecksum", true, {0x77}, {0x0F, 0x0F, 0x00, 0x04}, {0x00}},
};

class GoldenFrames : public testing::TestWithParam<GoldenFrame> {};

}  // namespace

TEST_P(GoldenFrames, EncodesByteExactly) {
    const GoldenFrame& g = GetParam();
    EXPECT_EQ(Encode(g.packet, g.checksum), g.frame);
}

TEST_P(GoldenFrames, DecodesToPayloadWithChecksumByte) {
    const GoldenFrame& g = GetParam();
    EXPECT_EQ(Decode(g.frame, g.checksum), std::vector<Bytes>{g.delivered});
}

// The frame is doubled, and every cut from 0 to the full length is tried. This covers empty
// pieces, cuts inside escape pairs and cuts between frames, so the reader must keep its state
// across Receive calls.
TEST_P(GoldenFrames, DecodesTheSameWhenSplitAtEveryByte) {
    const GoldenFrame& g = GetParam();
    Bytes stream = g.frame;
    stream.insert(stream.end(), g.frame.begin(), g.frame.end());
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        Decoded d;
        TLinkFrameReader reader(g.checksum, &Decoded::On, &d);
        reader.Receive(stream.data(), cut);
        reader.Receive(stream.data() + cut, stream.size() - cut);
        EXPECT_EQ(d.frames, (std::vector<Bytes>{g.delivered, g.delivered})) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(LinkFrame, GoldenFrames, testing::ValuesIn(kGolden),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkFrameWriter, RefusesPacketsOutsideItsContract) {
    uint8_t frame[kMaxLinkFrameSize];
    const Bytes big(256, 0x0F);
    // A 256-byte packet is refused, and with checksum on an empty packet is refused because it has
    // no byte to replace.
    EXPECT_EQ(EncodeLinkFrame(big.data(), big.size(), false, frame), 0u);
    EXPECT_EQ(EncodeLinkFrame(big.data(), 0, true, frame), 0u);
}

TEST(LinkFrameWriter, LongestFrameFitsItsBuffer) {
    // Each 0x05 needs an escape, so the frame is 2 start bytes + 510 + 1 end byte = 513, the
    // buffer's full size.
    const Bytes all(255, 0x05);
    const Bytes frame = Encode(all, false);
    EXPECT_EQ(frame.size(), kMaxLinkFrameSize);
    EXPECT_EQ(Decode(frame, false), std::vector<Bytes>{all});
}

namespace {

struct ReaderCase {
    const char* name;
    bool checksum;
    Bytes input;
    std::vector<Bytes> frames;
};

// Rows show the following: a new start discards the partial frame, a lone start byte opens a
// frame, bytes outside a frame are ignored, an escaped start outside a frame opens nothing, and a
// bad checksum drops only its own frame.
const ReaderCase kReaderCases[] = {
    {"SecondStartRestartsFrame", false, {0x0F, 0x0F, 0x41, 0x0F, 0x0F, 0x42, 0x04}, {{0x42}}},
    {"SingleStartOpensFrame", false, {0x0F, 0x41, 0x04}, {{0x41}}},
    {"EscapedEndIsData", false, {0x0F, 0x0F, 0x41, 0x05, 0x04, 0x42, 0x04}, {{0x41, 0x04, 0x42}}},
    {"NoiseBeforeFrameIgnored", false, {0xAA, 0x04, 0x55, 0x41, 0x0F, 0x0F, 0x41, 0x04}, {{0x41}}},
    {"EndOutsideFrameIgnored", false, {0x04, 0x04, 0x0F, 0x0F, 0x04}, {{}}},
    {"EscapedStartOutsideFrameIsNoStart", false, {0x05, 0x0F, 0x41, 0x04, 0x0F, 0x0F, 0x42, 0x04}, {{0x42}}},
    {"BadChecksumDropped", true, {0x0F, 0x0F, 0x10, 0x20, 0xD1, 0x04, 0x0F, 0x0F, 0x10, 0x20, 0xD0, 0x04},
     {{0x10, 0x20, 0xD0}}},
    {"EmptyFrameSumsToZero", true, {0x0F, 0x0F, 0x04}, {{}}},
    {"GarbageBetweenFrames", false, {0x0F, 0x0F, 0x01, 0x04, 0x33, 0x04, 0x05, 0x0F, 0x0F, 0x02, 0x04}, {{0x01}, {0x02}}},
};

class ReaderCases : public testing::TestWithParam<ReaderCase> {};

}  // namespace

TEST_P(ReaderCases, DeliversExpectedFrames) {
    const ReaderCase& c = GetParam();
    EXPECT_EQ(Decode(c.input, c.checksum), c.frames);
}

INSTANTIATE_TEST_SUITE_P(LinkFrame, ReaderCases, testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkFrameReader, OverLongFrameKeepsFirst256BytesAndStaysOpen) {
    Bytes stream{0x0F, 0x0F};
    // The values run from 0x10 to 0xD7, so none is a framing byte. Only the first 256 of the 300
    // are kept, and the frame is still delivered at its end.
    for (int i = 0; i < 300; ++i) stream.push_back(static_cast<uint8_t>(0x10 + i % 200));
    stream.push_back(0x04);
    const auto frames = Decode(stream, false);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], Bytes(stream.begin() + 2, stream.begin() + 2 + 256));
}

TEST(LinkFrameReader, OverLongFrameIsCheckedOnItsKeptBytesAndDoesNotDisturbTheNext) {
    Bytes stream{0x0F, 0x0F};
    stream.insert(stream.end(), 1000, 0x33);  // 256 kept bytes of 0x33 sum to 0 modulo 256
    // The second frame sums to 0x07 + 0xF9 = 0x100, so it passes the check whatever the first
    // frame does.
    stream.insert(stream.end(), {0x04, 0x0F, 0x0F, 0x07, 0xF9, 0x04});
    EXPECT_EQ(Decode(stream, true), (std::vector<Bytes>{Bytes(256, 0x33), Bytes{0x07, 0xF9}}));
    stream[5] = 0x34;  // now the kept bytes sum to 1
    EXPECT_EQ(Decode(stream, true), (std::vector<Bytes>{Bytes{0x07, 0xF9}}));
}

// The simulator's codec was written on its own; both must agree on random packets.
TEST(LinkFrame, AgreesWithTheSimulatorsCodecBothWays) {
    // A fixed seed, so any failing round is reproduced on each run.
    std::mt19937 random(1234);
    for (bool checksum : {false, true}) {
        for (int round = 0; round < 500; ++round) {
            Bytes payload(random() % 60);
            // About 3 bytes in 8 are drawn from 0x04 to 0x0F, a range holding the framing bytes,
            // so escapes occur often.
            for (auto& b : payload) b = static_cast<uint8_t>(random() % 8 < 3 ? 0x04 + random() % 12 : random());
            // Product writer -> simulator reader.
            Bytes packet = payload;
            // A placeholder byte for the encoder to overwrite with the checksum; the simulator's
            // Deframer reports the payload without it.
            if (checksum) packet.push_back(0);
            std::vector<Bytes> seen;
            qtxsim::Deframer deframer(checksum);
            const Bytes frame = Encode(packet, checksum);
            deframer.Feed(frame.data(), frame.size(), seen);
            ASSERT_EQ(seen, std::vector<Bytes>{payload});
            // Simulator writer -> product reader.
            EXPECT_EQ(Decode(qtxsim::MakeFrame(payload, checksum), checksum),
                      std::vector<Bytes>{qtxsim::FrameContent(payload, checksum)});
        }
    }
}
