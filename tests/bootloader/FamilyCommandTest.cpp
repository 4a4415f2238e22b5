// The commands each target family sends, byte for byte, against a target
// that answers at once.
#include <gtest/gtest.h>

#include "BootTestSupport.h"
#include "PicBootLoader.h"
#include "ScopedSeam.h"
#include "bootloader/Bootloader.h"

using boottest::AnsweringTarget;
using boottest::Bytes;
using boottest::ReplyOfCount;

namespace {

// Every command is answered with the write reply (count 2).
class Family : public testing::Test {
protected:
    // Echoes each command code with a count-2 reply (the code plus the frame's checksum). The
    // tests treat this as a successful write, and tests that need other replies replace it.
    Family() {
        target.SetAnswer([](const Bytes& c) { return ReplyOfCount(c[0], 2); });
    }
    ~Family() override { bootClose(handle); }
    void Open(int family, int address = -1) {
        handle = target.Open(family, address);
        // ASSERT_GT returns only from this helper, so the test body goes on after a failed open.
        ASSERT_GT(handle, 0);
    }

    AnsweringTarget target;
    int32_t handle = 0;
};

// 0x8000 - 0x0800 = 0x7800 bytes is 480 blocks of 64, sent as 255 and then 225 (0xE1). The second
// start is 0x0800 + 255 × 64 = 0x47C0, written low byte first. Each content ends in a byte that
// brings its sum to zero.
TEST_F(Family, EightBitEraseSplitsAt255Blocks) {
    Open(18);
    EXPECT_EQ(bootEraseFlash(handle, 0x8000, 0x0800), 2);
    const std::vector<Bytes> expected = {{0x03, 0xFF, 0x00, 0x08, 0x00, 0xF6}, {0x03, 0xE1, 0xC0, 0x47, 0x00, 0x15}};
    EXPECT_EQ(target.Contents(), expected);
}

// Whole 2048-byte pages up to the end are counted from address zero, whatever the start: 43 pages
// go out as 32 and then 11 (0x0B). The second address, 0x8000, is half of the 32 × 2048 = 0x10000
// bytes the first command covers.
TEST_F(Family, SixteenBitEraseSplitsAt32PagesFromZero) {
    Open(24);
    EXPECT_EQ(bootEraseFlash(handle, 43 * 2048, 0x1234), 2);
    const std::vector<Bytes> expected = {{0x03, 0x20, 0x00, 0x00, 0x00, 0x00, 0xDD},
                                         {0x03, 0x0B, 0x00, 0x80, 0x00, 0x00, 0x72}};
    EXPECT_EQ(target.Contents(), expected);
}

TEST_F(Family, EraseStopsAtTheFirstFailure) {
    Open(18);
    target.SetAnswer([](const Bytes&) { return Bytes{}; });
    // The first command gets no reply, so the second is never sent and the call returns -1.
    EXPECT_EQ(bootEraseFlash(handle, 0x8000, 0x0800), -1);
    EXPECT_EQ(target.Contents().size(), 1u);
}

TEST_F(Family, ShortRangesEraseNothing) {
    // Less than one 64-byte block, an end below the start, and less than one 2048-byte page: each
    // returns 0 without a write.
    const struct { int family, end, start; } cases[] = {{18, 0x0800 + 63, 0x0800}, {18, 0x0700, 0x0800}, {24, 2047, 0}};
    for (const auto& c : cases) {
        Open(c.family);
        EXPECT_EQ(bootEraseFlash(handle, c.end, c.start), 0);
        bootClose(handle);
    }
    EXPECT_TRUE(target.Writes().empty());
}

Bytes Image(size_t size, uint8_t fill) { return Bytes(size, fill); }

TEST_F(Family, SixteenBitBlockSendsThreeOfEveryFourBytes) {
    Open(24);
    Bytes image = Image(0x400, 0xFF);
    // The block at 0x200 holds 0 to 255 and the rest of the image is 0xFF, so the sent bytes show
    // exactly which offsets were dropped.
    for (size_t i = 0; i < 256; ++i) image[0x200 + i] = static_cast<uint8_t>(i);
    // The pointer is to the whole image; the address picks the block inside it.
    EXPECT_EQ(bootProgramFlashBlock(handle, 0x200, image.data(), 1), 2);
    // Command 2 and one block come first, then 0x200 halved to 0x000100, low byte first.
    Bytes expected{0x02, 0x01, 0x00, 0x01, 0x00, 0x00};
    for (size_t i = 0; i < 256; ++i)
        if (i % 4 != 3) expected.push_back(static_cast<uint8_t>(i));
    uint8_t sum = 0;
    for (uint8_t b : expected) sum = static_cast<uint8_t>(sum + b);
    expected.push_back(static_cast<uint8_t>(0 - sum));
    ASSERT_EQ(target.Contents().size(), 1u);
    EXPECT_EQ(target.Contents()[0], expected);
    // 64 groups of four send three bytes each, 192 in all, plus six header bytes and the trailing
    // zero-sum byte.
    EXPECT_EQ(expected.size(), 192u + 7u);
}

TEST_F(Family, ErasedBlocksAreSkippedWhereTheFamilySkipsThem) {
    // 16-bit: only the three sent bytes of each group count.
    Bytes sixteen = Image(256, 0xFF);
    for (size_t i = 3; i < 256; i += 4) sixteen[i] = 0x00;
    const struct {
        int family;
        Bytes image;
        int result;
        size_t sent;
    } cases[] = {
        {24, sixteen, 0, 0}, {18, Image(64, 0xFF), 0, 0}, {16, Image(8, 0xFF), 2, 1},  // family 16 sends every block
    };
    for (const auto& c : cases) {
        target.Clear();
        Open(c.family);
        // An erased block returns 0 and sends nothing. Family 16 sends its 8-byte block anyway and
        // returns 2.
        EXPECT_EQ(bootProgramFlashBlock(handle, 0, c.image.data(), 1), c.result) << c.family;
        EXPECT_EQ(target.Contents().size(), c.sent) << c.family;
        bootClose(handle);
    }
}

TEST_F(Family, EightBitFlashAddresses) {
    Bytes image = Image(0x200, 0x11);
    const struct {
        int family;
        Bytes header;
        size_t data;
    } cases[] = {
        {18, {0x02, 0x01, 0x40, 0x01, 0x00}, 64},  // byte address
        {16, {0x02, 0x01, 0xA0, 0x00, 0x00}, 8},   // word address
    };
    for (const auto& c : cases) {
        target.Clear();
        Open(c.family);
        EXPECT_EQ(bootProgramFlashBlock(handle, 0x140, image.data(), 1), 2);
        ASSERT_EQ(target.Contents().size(), 1u);
        const Bytes sent = target.Contents()[0];
        EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 5), c.header);
        EXPECT_EQ(sent.size(), c.data + 6);
        bootClose(handle);
    }
}

TEST_F(Family, EightBitConfigAndEepromWrites) {
    Open(18);
    Bytes data(0x200);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
    // Offset 5 goes out as address bytes 0x05 0x00 0x30 with data[5] and data[6]. The EEPROM write
    // at 0x1FF sends data[0x1FF], so both calls take bytes at the given offset of the buffer, not
    // from its start.
    EXPECT_EQ(bootProgramConfigBlock(handle, 5, data.data(), 2), 2);
    EXPECT_EQ(bootProgramEepromBlock(handle, 0x1FF, data.data(), 1), 2);
    const uint8_t d5 = data[5], d6 = data[6], e = data[0x1FF];
    const std::vector<Bytes> expected = {
        {0x07, 0x02, 0x05, 0x00, 0x30, d5, d6, static_cast<uint8_t>(0 - (0x07 + 0x02 + 0x05 + 0x30 + d5 + d6))},
        {0x05, 0x01, 0xFF, 0x01, 0x00, e, static_cast<uint8_t>(0 - (0x05 + 0x01 + 0xFF + 0x01 + e))},
    };
    EXPECT_EQ(target.Contents(), expected);
}

TEST_F(Family, Resets) {
    Open(18);
    EXPECT_EQ(bootResetTarget(handle), 3);  // nothing is read back
    EXPECT_EQ(target.Contents(), std::vector<Bytes>{Bytes({0x08, 0x00, 0x00})});
    bootClose(handle);
    target.Clear();
    Open(24);
    EXPECT_EQ(bootResetTarget(handle), 2);
    EXPECT_EQ(target.Contents(), std::vector<Bytes>{Bytes({0x08, 0x00})});
}

TEST_F(Family, DeviceIdsAndBoardInformation) {
    target.SetAnswer([](const Bytes& c) -> Bytes {
        // The six-byte request is the 8-bit device-ID read; its reply is eight bytes as the frame
        // layer counts them.
        if (c[0] == 0x06 && c.size() == 6) return {0x06, 0x02, 0xFE, 0xFF, 0x3F, 0x60, 0x10};  // 8 with checksum
        if (c[0] == 0x06) return {0x06, 0x34, 0x12, 0x00, 0x00};
        if (c[0] == 0x0C) return {0x0C, 0x02, 0x09, 0x03, 0, 0, 0, 0};
        return {};
    });
    Open(18);
    // The ID comes from the reply's last two bytes: (0x10 << 3) | (0x60 >> 5) = 0x80 | 0x03 =
    // 0x83.
    EXPECT_EQ(bootGetDeviceId(handle), (0x10 << 3) | (0x60 >> 5));
    EXPECT_EQ(target.Contents().back(), Bytes({0x06, 0x02, 0xFE, 0xFF, 0x3F, 0xBC}));
    int32_t type = -7, revision = -7;
    // Family 18 reports no board information and leaves both outputs as they were.
    EXPECT_EQ(bootGetBoardInfo(handle, &type, &revision), 0);
    EXPECT_EQ(type, -7);
    bootClose(handle);

    Open(24);
    // 0x34 then 0x12, read low byte first, give 0x1234; type and revision below are the reply's
    // second and third bytes.
    EXPECT_EQ(bootGetDeviceId(handle), 0x1234);
    EXPECT_EQ(target.Contents().back(), Bytes({0x06, 0x02, 0x00, 0x00, 0xFF, 0x00, 0xF9}));
    EXPECT_EQ(bootGetBoardInfo(handle, &type, &revision), 1);
    EXPECT_EQ(target.Contents().back(), Bytes({0x0C, 0x02, 0xF2}));
    EXPECT_EQ(type, 9);
    EXPECT_EQ(revision, 3);
}

TEST_F(Family, ReplyOfAnotherLengthIsNoAnswer) {
    // Every reply has count 4 where the commands expect another count, so each reads as no answer:
    // -1, 0 and 0, with the outputs untouched.
    target.SetAnswer([](const Bytes& c) { return ReplyOfCount(c[0], 4); });
    Open(24);
    int32_t type = -7, revision = -7;
    EXPECT_EQ(bootGetDeviceId(handle), -1);
    EXPECT_EQ(bootGetBoardInfo(handle, &type, &revision), 0);
    EXPECT_EQ(type, -7);
    EXPECT_EQ(bootIsInBootMode(handle), 0);
}

TEST_F(Family, SixteenBitHasNoConfigOrEepromWrites) {
    Open(24);
    const uint8_t data[4] = {};
    EXPECT_EQ(bootProgramConfigBlock(handle, 0, data, 1), -1);
    EXPECT_EQ(bootProgramEepromBlock(handle, 0, data, 1), -1);
    // Both refusals happen before sending and leave the generic text for code 0 as the last error.
    EXPECT_STREQ(bootGetLastError(handle), "unknown error code: 0");
    EXPECT_TRUE(target.Writes().empty());
}

// Family 32 refuses every call but the boot-mode probe before writing, as the empty Writes() check
// shows before the probe runs. The probe's content is 0x01 followed by 0x21 0x10, which is 0x1021
// low byte first.
TEST_F(Family, ThirtyTwoBitProbesWithCrcAndRefusesTheRest) {
    target.SetAnswer([](const Bytes& c) { return ReplyOfCount(c[0], 6); });
    Open(32);
    const uint8_t image[256] = {};
    int32_t a = 0, b = 0;
    EXPECT_EQ(bootEraseFlash(handle, 0x8000, 0), -1);
    EXPECT_EQ(bootProgramFlashBlock(handle, 0, image, 1), -1);
    EXPECT_EQ(bootProgramConfigBlock(handle, 0, image, 1), -1);
    EXPECT_EQ(bootProgramEepromBlock(handle, 0, image, 1), -1);
    EXPECT_EQ(bootResetTarget(handle), -1);
    EXPECT_EQ(bootGetDeviceId(handle), -1);
    EXPECT_EQ(bootGetBoardInfo(handle, &a, &b), 0);
    EXPECT_TRUE(target.Writes().empty());
    EXPECT_EQ(bootIsInBootMode(handle), 1);
    EXPECT_EQ(target.Contents(), std::vector<Bytes>{Bytes({0x01, 0x21, 0x10})});
}

TEST_F(Family, OutOfRangeArgumentsAreRefusedUnsent) {
    Open(18);
    const Bytes image(0x10000, 0x00);
    int32_t a = 0;
    // The calls run in the listed order while the array is initialised, all on one handle. Each
    // must be refused before any write, and the final check shows that nothing reached the target.
    const struct {
        const char* what;
        int32_t result;
    } cases[] = {
        {"no blocks", bootProgramFlashBlock(handle, 0, image.data(), 0)},
        {"256 blocks", bootProgramFlashBlock(handle, 0, image.data(), 256)},
        {"negative address", bootProgramFlashBlock(handle, -64, image.data(), 1)},
        {"no image", bootProgramFlashBlock(handle, 0, nullptr, 1)},
        {"config count 256", bootProgramConfigBlock(handle, 0, image.data(), 256)},
        {"negative config offset", bootProgramConfigBlock(handle, -1, image.data(), 1)},
        {"no EEPROM data", bootProgramEepromBlock(handle, 0, nullptr, 1)},
        {"negative EEPROM address", bootProgramEepromBlock(handle, -2, image.data(), 1)},
        {"negative erase end", bootEraseFlash(handle, -1, 0)},
        {"negative erase start", bootEraseFlash(handle, 0x8000, -64)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, -1) << c.what;
    // A null type pointer is refused too, and the call returns 0.
    EXPECT_EQ(bootGetBoardInfo(handle, nullptr, &a), 0);
    EXPECT_TRUE(target.Writes().empty());
}

TEST_F(Family, EveryFrameCarriesTheAddressByte) {
    // With an address set, each content starts with the address, so the command code is at c[1].
    // The reply keeps that layout by putting the address back in front.
    target.SetAnswer([](const Bytes& c) {
        Bytes reply = ReplyOfCount(c[1], 5);
        reply.insert(reply.begin(), c[0]);
        return reply;
    });
    Open(24, 0x05);
    EXPECT_EQ(bootIsInBootMode(handle), 1);
    const Bytes frame = target.Writes().at(0);
    // Address 0x05 is the escape byte, so it goes out as 0x05 0x05 after the start pair.
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), Bytes({0x0F, 0x0F, 0x05, 0x05}));
}

// Sequence bytes of the enter-boot frames count on across sessions and
// calls, wrap after 0xFF, and go out escaped like any other byte.
TEST_F(Family, EnterBootFramesCountAndWrap) {
    // The simulated target is in boot mode at once.
    testsupport::ScopedSeam<std::chrono::milliseconds> pause(bootloader::BootModePause(), std::chrono::milliseconds(1));
    // Enter-boot frames (0x9A) get no reply; every other command is answered with count 5.
    target.SetAnswer([](const Bytes& c) { return c[0] == 0x9A ? Bytes{} : ReplyOfCount(c[0], 5); });
    Open(24);
    // Each call sends four enter-boot frames, as the 65 × 4 check below shows, so 260 sequence
    // bytes must wrap past 0xFF at least once.
    for (int call = 0; call < 65; ++call) ASSERT_EQ(bootEnterBootMode(handle), 1);
    const std::vector<Bytes> writes = target.Writes();
    std::vector<uint8_t> sequences;
    for (const Bytes& frame : writes) {
        // In an unaddressed frame, the command code comes right after the two start bytes.
        if (frame[2] != 0x9A) continue;
        std::vector<Bytes> contents;
        qtxsim::Deframer(true).Feed(frame.data(), frame.size(), contents);
        ASSERT_EQ(contents.size(), 1u);
        ASSERT_EQ(contents[0].size(), 2u);
        sequences.push_back(contents[0][1]);
        const uint8_t seq = contents[0][1];
        // Sequence 0x04 goes out escaped as 0x05 0x04, followed by the checksum 0x100 - 0x9A -
        // 0x04 = 0x62.
        if (seq == 0x04) {
            EXPECT_EQ(frame, Bytes({0x0F, 0x0F, 0x9A, 0x05, 0x04, 0x62, 0x04}));
        }
        // Here the checksum is 0x100 - 0x9A - 0x62 = 0x04, so it is the checksum that is escaped
        // before the end byte.
        if (seq == 0x62) {
            EXPECT_EQ(frame, Bytes({0x0F, 0x0F, 0x9A, 0x62, 0x05, 0x04, 0x04}));
        }
    }
    ASSERT_EQ(sequences.size(), 65u * 4);
    int wraps = 0;
    for (size_t i = 1; i < sequences.size(); ++i) {
        // Sequences run on across calls and wrap from 0xFF to 0x00 by uint8_t arithmetic.
        EXPECT_EQ(sequences[i], static_cast<uint8_t>(sequences[i - 1] + 1));
        wraps += sequences[i] == 0x00;
    }
    EXPECT_GE(wraps, 1);
}

TEST_F(Family, EnterBootFrameWithAddress) {
    target.SetAnswer([](const Bytes& c) {
        if (c[0] == 0x9A) return Bytes{};
        Bytes reply = ReplyOfCount(c[1], 5);
        reply.insert(reply.begin(), c[0]);
        return reply;
    });
    // Unlike the other commands, the enter-boot content puts the address after the 0x9A code:
    // {0x9A, 0x21, sequence}.
    Open(24, 0x21);
    EXPECT_EQ(bootEnterBootMode(handle), 1);
    std::vector<Bytes> contents;
    const Bytes first = target.Writes().at(0);
    qtxsim::Deframer(true).Feed(first.data(), first.size(), contents);
    ASSERT_EQ(contents.size(), 1u);
    EXPECT_EQ(contents[0].size(), 3u);
    EXPECT_EQ(contents[0][0], 0x9A);
    EXPECT_EQ(contents[0][1], 0x21);
}

}  // namespace
