/*
 * Pins the bootloader frame codec to byte tables. BootFrameBuilder must produce exact wire bytes.
 * ReadBootFrame, fed one byte at a time from ScriptSource, must return the expected count or error
 * and leave the expected bytes in its buffer. All the tables share one layout: two 0x0F start
 * bytes, an optional address, the payload, a checksum that brings address, payload and checksum to
 * zero modulo 256, then 0x04, with 0x05 escaping the byte after it. Error texts and CRC-16 values
 * are checked alongside.
 */
#include <gtest/gtest.h>

#include <deque>

#include "BootFrame.h"
#include "Crc16.h"
#include "ErrorText.h"

using namespace bootloader;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(int address, const Bytes& payload) {
    BootFrameBuilder b(payload.size() + 1);
    // The address goes in ahead of the payload only when one is given, so it is summed into the
    // checksum like any payload byte.
    if (address != kNoAddress) b.Add(static_cast<uint8_t>(address));
    b.Add(payload.data(), payload.size());
    return b.Finish();
}

struct EncodeCase {
    const char* what;
    int address;
    Bytes payload;
    Bytes wire;
};

TEST(BootFrameEncode, GoldenFrames) {
    // Each checksum makes the sum zero: 0x00 + 0x02 + 0xFE = 0x100 gives 0x00, and address 0x10
    // plus 0x01 gives 0xEF. A payload of 0xFC needs 0x04, which must go out escaped as 0x05 0x04
    // so that it is not read as the end byte.
    const EncodeCase cases[] = {
        {"probe without address", kNoAddress, {0x00, 0x02, 0xFE}, {0x0F, 0x0F, 0x00, 0x02, 0xFE, 0x00, 0x04}},
        {"start byte in the payload", kNoAddress, {0x0F}, {0x0F, 0x0F, 0x05, 0x0F, 0xF1, 0x04}},
        {"checksum 0x04 escaped", kNoAddress, {0xFC}, {0x0F, 0x0F, 0xFC, 0x05, 0x04, 0x04}},
        {"address 0x05 escaped", 0x05, {0x00, 0x02, 0xFE}, {0x0F, 0x0F, 0x05, 0x05, 0x00, 0x02, 0xFE, 0xFB, 0x04}},
        {"address counts in the checksum", 0x10, {0x01}, {0x0F, 0x0F, 0x10, 0x01, 0xEF, 0x04}},
        {"empty payload", kNoAddress, {}, {0x0F, 0x0F, 0x00, 0x04}},
    };
    for (const auto& c : cases) EXPECT_EQ(Frame(c.address, c.payload), c.wire) << c.what;
}

// Bytes handed out one at a time; then a time-out or a failure.
class ScriptSource : public ByteSource {
public:
    // Replays the bytes in order, then returns atEnd_ on every later read, so reading past the
    // script ends as a time-out or a failure instead of blocking.
    ScriptSource(Bytes bytes, ByteRead atEnd) : bytes_(bytes.begin(), bytes.end()), atEnd_(atEnd) {}
    ByteRead ReadByte(uint8_t& b) override {
        if (bytes_.empty()) return atEnd_;
        b = bytes_.front();
        bytes_.pop_front();
        return ByteRead::Byte;
    }
    size_t Left() const { return bytes_.size(); }

private:
    std::deque<uint8_t> bytes_;
    ByteRead atEnd_;
};

struct DecodeCase {
    const char* what;
    int address;
    int size;
    Bytes wire;
    int result;
    Bytes buffer;
};

TEST(BootFrameDecode, Table) {
    // The result counts the stored bytes, checksum included, and an address is checked and summed
    // but not stored: 0x21 + 0x02 + 0xDD = 0x100 leaves {0x02, 0xDD} and 2. On overflow or a bad
    // checksum the buffer still holds what was read before the error.
    const DecodeCase cases[] = {
        {"escaped 0x04 is data", kNoAddress, 20, {0x0F, 0x0F, 0x05, 0x04, 0xFC, 0x04}, 2, {0x04, 0xFC}},
        {"noise before the start", kNoAddress, 20, {0x33, 0x0F, 0x44, 0x0F, 0x0F, 0x01, 0xFF, 0x04}, 2, {0x01, 0xFF}},
        {"broken off, then whole",
         kNoAddress,
         20,
         {0x0F, 0x0F, 0x07, 0x07, 0x0F, 0x0F, 0x02, 0xFE, 0x04},
         2,
         {0x02, 0xFE}},
        {"one start inside a frame starts the next with one more",
         kNoAddress,
         20,
         {0x0F, 0x0F, 0x09, 0x0F, 0x0F, 0x03, 0xFD, 0x04},
         2,
         {0x03, 0xFD}},
        {"bad checksum", kNoAddress, 20, {0x0F, 0x0F, 0x01, 0x02, 0x04}, kErrBadChecksum, {0x01, 0x02}},
        {"overflow", kNoAddress, 2, {0x0F, 0x0F, 0x01, 0x02, 0xFD, 0x04}, kErrReadLimit, {0x01, 0x02}},
        {"address is checked and summed, not stored", 0x21, 20, {0x0F, 0x0F, 0x21, 0x02, 0xDD, 0x04}, 2, {0x02, 0xDD}},
        {"another address is dropped",
         0x21,
         20,
         {0x0F, 0x0F, 0x22, 0x02, 0xDC, 0x04, 0x0F, 0x0F, 0x21, 0x02, 0xDD, 0x04},
         2,
         {0x02, 0xDD}},
        {"escaped address", 0x05, 20, {0x0F, 0x0F, 0x05, 0x05, 0x01, 0xFA, 0x04}, 2, {0x01, 0xFA}},
        {"time-out while hunting", kNoAddress, 20, {0x0F}, kErrReadTimeout, {}},
        {"time-out after an escape", kNoAddress, 20, {0x0F, 0x0F, 0x01, 0x05}, kErrReadTimeout, {0x01}},
    };
    for (const auto& c : cases) {
        ScriptSource source(c.wire, ByteRead::TimedOut);
        uint8_t buffer[32] = {};
        EXPECT_EQ(ReadBootFrame(source, c.address, buffer, c.size), c.result) << c.what;
        EXPECT_EQ(Bytes(buffer, buffer + c.buffer.size()), c.buffer) << c.what;
    }
}

TEST(BootFrameDecode, TransportFailureEndsTheRead) {
    ScriptSource source({0x0F, 0x0F, 0x01}, ByteRead::Failed);
    uint8_t buffer[8];
    EXPECT_EQ(ReadBootFrame(source, kNoAddress, buffer, 8), kErrGenReadWrite);
}

TEST(BootFrameDecode, StopsAtTheEndOfTheFrame) {
    // Reading stops at the end byte: the lone checksum 0x00 makes the count 1, and the next
    // frame's two start bytes stay in the source.
    ScriptSource source({0x0F, 0x0F, 0x00, 0x04, 0x0F, 0x0F}, ByteRead::TimedOut);
    uint8_t buffer[8];
    EXPECT_EQ(ReadBootFrame(source, kNoAddress, buffer, 8), 1);
    EXPECT_EQ(source.Left(), 2u);
}

TEST(BootErrorText, KnownCodesAndOthers) {
    EXPECT_STREQ(KnownErrorText(kErrGenReadWrite), "ERROR_GEN_READWRITE");
    EXPECT_STREQ(KnownErrorText(kErrRetryLimit), "ERROR_RETRY_LIMIT");
    EXPECT_STREQ(KnownErrorText(-12), "ERROR_VERIFY_FAILED");
    // Codes with no known text give null, as 0 and -13 do here.
    EXPECT_EQ(KnownErrorText(0), nullptr);
    EXPECT_EQ(KnownErrorText(-13), nullptr);
}

TEST(Crc16, NibbleTableValues) {
    const struct {
        Bytes data;
        uint16_t crc;
    } cases[] = {{{0x01}, 0x1021}, {{}, 0x0000}, {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x31C3}};
    for (const auto& c : cases) EXPECT_EQ(Crc16(c.data.data(), c.data.size()), c.crc);
}

}  // namespace
