/*
 * Tests TPacketHandler, which describes a transmit and a receive packet as named fields of fixed
 * byte sizes, builds the transmit image, and checks and stores received images. Each test follows
 * the order the handler needs: Reset with a byte order, SetTxSize/SetRxSize, the Add*Field calls,
 * optional checksums, then Finalize, which writes the defaults and makes the packets usable. Only
 * after that do SetField*, BuildTxPacket, AcceptRxPacket and Get*FieldInt act on the images.
 * Messages collects what the handler reports through its callback, and the last test covers the
 * board-transmits mode, where answers received before a changed packet went out are dropped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/PacketHandler.h"

namespace calvex::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Gathers every message the handler reports, so tests can check both its text and its kind.
struct Messages {
    std::vector<std::u16string> texts;
    std::vector<int32_t> kinds;
    // Static, so it can be passed as a plain function pointer; the handler's context pointer is
    // turned back into the Messages given at construction. The third argument is not used.
    static void Record(std::u16string_view text, int32_t kind, int32_t, void* context) {
        auto* self = static_cast<Messages*>(context);
        self->texts.emplace_back(text);
        self->kinds.push_back(kind);
    }
};

// messages is declared before h, so it is built first and is destroyed after h, which holds its
// address.
class PacketHandlerTest : public ::testing::Test {
protected:
    // A transmit description of (name, size) fields, finalized.
    void DescribeTx(int32_t order, std::vector<std::pair<std::u16string, int32_t>> fields) {
        // Every field gets default 0, and Finalize is left to the caller, so a checksum can be set
        // between the description and Finalize.
        h.Reset(order);
        h.SetTxSize(0);
        for (auto& [name, size] : fields) h.AddTxField(name, size, 0);
    }
    Bytes Build(int32_t capacity = 64) {
        // Filled with 0xEE so that any byte the handler leaves unwritten would show, and then cut
        // to the count BuildTxPacket returns. An unfinalized handler returns 0, which gives an
        // empty vector.
        Bytes out(static_cast<size_t>(capacity), 0xEE);
        out.resize(static_cast<size_t>(h.BuildTxPacket(out.data(), capacity)));
        return out;
    }
    Messages messages;
    TPacketHandler h{&Messages::Record, &messages};
};

// Order 0 puts the most significant byte first and order 1 the least significant. A size-n field
// takes any value that fits as a count (0..2^(8n)-1) or in two's complement (down to -2^(8n-1)).
// For example, with size 2, 0xFFFF and -0x8000 go in, while 0x10000 and -0x8001 are refused.
TEST_F(PacketHandlerTest, IntegerFieldInEachByteOrder) {
    constexpr int32_t kOk = TPacketHandler::FieldOk;
    constexpr int32_t kOutOfRange = TPacketHandler::FieldOutOfRange;
    struct Case {
        int32_t order;
        int32_t size;
        int32_t value;
        int32_t result;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, 2, 0x1234, kOk, {0x12, 0x34}},
        {1, 2, 0x1234, kOk, {0x34, 0x12}},
        {0, 2, -2, kOk, {0xFF, 0xFE}},  // negative values fill with 255
        {1, 2, -2, kOk, {0xFE, 0xFF}},
        {7, 2, 0x1234, kOk, {0x00, 0x00}},  // unknown order writes nothing
        // A value the field's bytes hold as a count or in two's complement
        // goes in; one beyond both is refused and the field keeps its bytes.
        {0, 2, 0xFFFF, kOk, {0xFF, 0xFF}},
        {0, 2, -0x8000, kOk, {0x80, 0x00}},
        {0, 2, 0x10000, kOutOfRange, {0x00, 0x00}},
        {0, 2, 0x123456, kOutOfRange, {0x00, 0x00}},
        {0, 2, -0x8001, kOutOfRange, {0x00, 0x00}},
        {0, 1, 0xFF, kOk, {0xFF}},
        {0, 1, -0x80, kOk, {0x80}},
        {0, 1, 0x100, kOutOfRange, {0x00}},
        {0, 1, -0x81, kOutOfRange, {0x00}},
        {0, 3, 0xFFFFFF, kOk, {0xFF, 0xFF, 0xFF}},
        {0, 3, 0x1000000, kOutOfRange, {0x00, 0x00, 0x00}},
        {0, 4, INT32_MIN, kOk, {0x80, 0x00, 0x00, 0x00}},
        {0, 4, INT32_MAX, kOk, {0x7F, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        // Describing and finalizing again in each iteration resets the field to its zero default,
        // so the refused cases expect zeros and not the previous case's bytes.
        DescribeTx(c.order, {{u"V", c.size}});
        h.Finalize();
        EXPECT_EQ(h.SetFieldInt(1, u"V", c.value), c.result) << c.size << " " << c.value;
        EXPECT_EQ(Build(), c.bytes) << c.order << " " << c.size << " " << c.value;
    }
}

// Although writes accept negatives, a read gives the bytes as unsigned: FF FE reads back as 65534,
// not -2.
TEST_F(PacketHandlerTest, ReadingTakesBytesUnsigned) {
    DescribeTx(0, {{u"A", 2}, {u"B", 1}});
    h.Finalize();
    h.SetFieldInt(1, u"A", 0xFFFE);
    int32_t value = 0;
    EXPECT_EQ(h.GetTxFieldInt(1, u"A", &value), 0);
    EXPECT_EQ(value, 0xFFFE);
}

// The defaults 0x41 and 0x0102 reach the image only at Finalize, and order 1 writes 0x0102 as 02
// 01.
TEST_F(PacketHandlerTest, DefaultsAreWrittenByFinalize) {
    h.Reset(1);
    h.SetTxSize(0);
    h.AddTxField(u"Cmd", 1, 0x41);
    h.AddTxField(u"Arg", 2, 0x0102);
    EXPECT_EQ(Build(), Bytes{}) << "nothing before Finalize";
    h.Finalize();
    EXPECT_EQ(Build(), (Bytes{0x41, 0x02, 0x01}));
}

// Text goes out as UTF-8 and is padded with zeros to the field size. Text longer than the field is
// refused with FieldOutOfRange.
TEST_F(PacketHandlerTest, StringFieldIsCutAndPaddedWithZeros) {
    DescribeTx(0, {{u"S", 5}});
    h.Finalize();
    EXPECT_EQ(h.SetFieldString(1, u"S", u"ab"), 0);
    EXPECT_EQ(Build(), (Bytes{'a', 'b', 0, 0, 0}));
    EXPECT_EQ(h.SetFieldString(1, u"S", u"abcde"), 0);
    EXPECT_EQ(Build(), (Bytes{'a', 'b', 'c', 'd', 'e'}));
    // A longer text would go out cut: refused, the field keeps its bytes.
    EXPECT_EQ(h.SetFieldString(1, u"S", u"abcdef"), TPacketHandler::FieldOutOfRange);
    EXPECT_EQ(Build(), (Bytes{'a', 'b', 'c', 'd', 'e'}));
    EXPECT_EQ(h.SetFieldString(1, u"S", u"\u00e9"), 0);  // UTF-8: two bytes
    EXPECT_EQ(Build(), (Bytes{0xC3, 0xA9, 0, 0, 0}));
}

// An unknown name returns 2 and reports a message of kind 4 that names the field. A selector other
// than 1 returns -2 and reports nothing. Only the first and third messages are checked by text.
TEST_F(PacketHandlerTest, UndefinedFieldsAndSelectors) {
    DescribeTx(0, {{u"A", 1}});
    h.SetRxSize(0);
    h.AddRxField(u"R", 1, 0);
    h.Finalize();
    int32_t value = 0;
    EXPECT_EQ(h.SetFieldInt(1, u"X", 1), 2);
    EXPECT_EQ(h.SetFieldString(1, u"X", u"a"), 2);
    EXPECT_EQ(h.GetRxFieldInt(1, u"A", &value), 2);  // TX name is not an RX field
    ASSERT_EQ(messages.texts.size(), 3u);
    EXPECT_EQ(messages.texts[0], u"The field 'X' is not defined");
    EXPECT_EQ(messages.texts[2], u"The field 'A' is not defined");
    EXPECT_EQ(messages.kinds, (std::vector<int32_t>{4, 4, 4}));
    EXPECT_EQ(h.SetFieldInt(2, u"A", 1), -2);
    EXPECT_EQ(h.SetFieldString(0, u"A", u"a"), -2);
    EXPECT_EQ(h.GetTxFieldInt(-1, u"A", &value), -2);
    EXPECT_EQ(h.GetRxFieldInt(2, u"R", &value), -2);
    EXPECT_EQ(messages.texts.size(), 3u) << "a bad selector gives no message";
}

// The refused duplicate still takes its byte: TxSize is 2+1+1 = 4, the third byte keeps 0 rather
// than 0x77, and "A" finds the first field, so B lands in the fourth byte.
TEST_F(PacketHandlerTest, DuplicateFieldKeepsItsBytesAndTheFirstName) {
    h.Reset(0);
    h.SetTxSize(0);
    EXPECT_TRUE(h.AddTxField(u"A", 2, 0));
    EXPECT_FALSE(h.AddTxField(u"A", 1, 0x77));
    EXPECT_TRUE(h.AddTxField(u"B", 1, 0));
    h.Finalize();
    EXPECT_EQ(h.TxSize(), 4);
    h.SetFieldInt(1, u"A", 0x0102);
    h.SetFieldInt(1, u"B", 0x33);
    EXPECT_EQ(Build(), (Bytes{0x01, 0x02, 0x00, 0x33}));
    EXPECT_TRUE(messages.texts.empty());
}

// Sizes of zero or less, or above kMaxPacketSize, are refused and add nothing to the packet size.
TEST_F(PacketHandlerTest, FieldSizesOutsideTheBoundsAreRefused) {
    h.Reset(0);
    h.SetTxSize(0);
    EXPECT_FALSE(h.AddTxField(u"Z", 0, 0));
    EXPECT_FALSE(h.AddTxField(u"N", -3, 0));
    EXPECT_FALSE(h.AddTxField(u"H", TPacketHandler::kMaxPacketSize + 1, 0));
    EXPECT_EQ(h.TxSize(), 0);
}

// Reset drops the earlier description altogether: the packet is 1 byte, and "A" is no longer a
// field.
TEST_F(PacketHandlerTest, SecondDescriptionReplacesTheFirst) {
    DescribeTx(0, {{u"A", 3}, {u"B", 2}});
    h.Finalize();
    DescribeTx(1, {{u"C", 1}});
    h.Finalize();
    EXPECT_EQ(h.TxSize(), 1);
    EXPECT_EQ(Build().size(), 1u);
    EXPECT_EQ(h.SetFieldInt(1, u"A", 1), 2);
}

// The checksum covers bytes 1..3 (counted from 1) and goes into CS. Add gives start+1+2+3, so 0
// gives 6 and 250 gives 256, which is 0 in one byte. Sub gives 0-6 = 0xFA, and Xor gives 1^2^3 =
// 0.
TEST_F(PacketHandlerTest, ChecksumMethodsOnTransmit) {
    struct Case {
        int32_t method;
        int32_t start;
        uint8_t expected;
    };
    const Case cases[] = {
        {TPacketHandler::ChecksumAdd, 0, 6},
        {TPacketHandler::ChecksumAdd, 250, 0},  // 256 cut to one byte
        {TPacketHandler::ChecksumSub, 0, 0xFA},
        {TPacketHandler::ChecksumXor, 0, 1 ^ 2 ^ 3},
    };
    for (const Case& c : cases) {
        DescribeTx(0, {{u"D", 3}, {u"CS", 1}});
        ASSERT_TRUE(h.SetTxChecksum(u"CS", 1, c.method, 1, 3, c.start));
        h.Finalize();
        h.SetFieldInt(1, u"D", 0x010203);
        EXPECT_EQ(Build(), (Bytes{1, 2, 3, c.expected})) << c.method << " " << c.start;
    }
}

// A smaller capacity copies only the first bytes, and a zero capacity or a null buffer copies
// nothing.
TEST_F(PacketHandlerTest, BuildCopiesAtMostTheCapacity) {
    DescribeTx(0, {{u"D", 4}});
    h.Finalize();
    h.SetFieldInt(1, u"D", 0x01020304);
    EXPECT_EQ(Build(2), (Bytes{1, 2}));
    uint8_t out[4];
    EXPECT_EQ(h.BuildTxPacket(out, 0), 0);
    EXPECT_EQ(h.BuildTxPacket(nullptr, 4), 0);
}

// The form of a checksum is checked when it is set; whether its field and
// its bytes lie in the packet only once the packet is described, since the
// field may come before the bytes it covers.
TEST_F(PacketHandlerTest, ChecksumDefinitionsOutsideThePacketAreRefused) {
    // accepted is what SetTxChecksum returns. fits means UnfitChecksum reports nothing for the
    // 4-byte packet (D takes 3 bytes, CS 1), so a range ending at 5 and an unknown field "XX" are
    // accepted yet unfit.
    struct Case {
        const char16_t* field;
        int32_t fieldSize, method, first, last;
        bool accepted, fits;
    };
    const Case cases[] = {
        {u"CS", 1, 1, 1, 4, true, true},  {u"CS", 1, 1, 1, 5, true, false},  // beyond the packet
        {u"CS", 1, 1, 0, 3, false, true},                                    // bytes count from 1
        {u"CS", 1, 1, 3, 2, false, true},                                    // empty range
        {u"CS", 0, 1, 1, 3, false, true},                                    // field size 1..4
        {u"CS", 5, 1, 1, 3, false, true}, {u"CS", 1, 4, 1, 3, false, true},  // unknown method
        {u"XX", 1, 1, 1, 3, true, false},                                    // not a field of the packet
        {u"CS", 9, 0, 0, 99, true, true},                                    // method none needs nothing
    };
    for (const Case& c : cases) {
        DescribeTx(0, {{u"D", 3}, {u"CS", 1}});
        EXPECT_EQ(h.SetTxChecksum(c.field, c.fieldSize, c.method, c.first, c.last, 0), c.accepted)
            << c.fieldSize << " " << c.method << " " << c.first << ".." << c.last;
        // UnfitChecksum is asked before Finalize, once the fields are described, and names the
        // checksum field along with the packet size.
        const auto unfit = h.UnfitChecksum();
        EXPECT_EQ(!unfit.has_value(), c.fits) << c.fieldSize << " " << c.method << " " << c.first << ".." << c.last;
        if (unfit) {
            EXPECT_EQ(unfit->field, c.field);
            EXPECT_EQ(unfit->packetSize, 4);
        }
        h.Finalize();
        h.SetFieldInt(1, u"D", 0x010203);
        h.SetFieldInt(1, u"CS", 0x55);
        const Bytes built = Build();
        ASSERT_EQ(built.size(), 4u);
        // A refused definition leaves the method none, and one that does not
        // fit is never applied: the field keeps its value.
        if (!c.accepted || !c.fits || c.method == 0) {
            EXPECT_EQ(built[3], 0x55);
        }
    }
}

// The receive packet is D (3 bytes) then CS (2 bytes), 5 bytes in all, with a checksum over bytes
// 1..3 written into CS at the given size.
class ReceivePacket : public PacketHandlerTest {
protected:
    void DescribeRx(int32_t fieldSize, int32_t method, int32_t start) {
        h.Reset(0);
        h.SetTxSize(0);
        h.SetRxSize(0);
        h.AddRxField(u"D", 3, 0);
        h.AddRxField(u"CS", 2, 0);
        ASSERT_TRUE(h.SetRxChecksum(u"CS", fieldSize, method, 1, 3, start));
        h.Finalize();
    }
    // Fails the test unless the read succeeds; -1 shows a value that was never written.
    int32_t Rx(const char16_t* name) {
        int32_t value = -1;
        EXPECT_EQ(h.GetRxFieldInt(1, name, &value), 0);
        return value;
    }
};

TEST_F(ReceivePacket, AcceptsMatchingChecksumAndStoresTheImage) {
    // Add starting at 0x100 gives 0x100+1+2+3 = 0x106, which the two-byte CS holds as 01 06, most
    // significant first.
    DescribeRx(2, TPacketHandler::ChecksumAdd, 0x100);
    const Bytes good{1, 2, 3, 0x01, 0x06};
    EXPECT_EQ(h.AcceptRxPacket(good.data(), 5), TPacketHandler::RxOutcome::Accepted);
    EXPECT_EQ(Rx(u"D"), 0x010203);
    EXPECT_EQ(Rx(u"CS"), 0x0106);
}

TEST_F(ReceivePacket, RefusesWrongLengthOrChecksumAndKeepsTheImage) {
    // Xor of 1,2,3 is 0. CS reads 0xAA00, and with a one-byte checksum only its low byte 0x00 is
    // compared, so the 0xAA byte is ignored.
    DescribeRx(1, TPacketHandler::ChecksumXor, 0);
    const Bytes good{1, 2, 3, 0xAA, 0};  // only the low byte is compared
    ASSERT_EQ(h.AcceptRxPacket(good.data(), 5), TPacketHandler::RxOutcome::Accepted);
    const Bytes badSum{9, 2, 3, 0xAA, 0};
    const Bytes shorter{1, 2, 3, 0xAA};
    const Bytes longer{1, 2, 3, 0xAA, 0, 0};
    EXPECT_EQ(h.AcceptRxPacket(badSum.data(), 5), TPacketHandler::RxOutcome::Refused);
    EXPECT_EQ(h.AcceptRxPacket(shorter.data(), 4), TPacketHandler::RxOutcome::Refused);
    EXPECT_EQ(h.AcceptRxPacket(longer.data(), 6), TPacketHandler::RxOutcome::Refused);
    EXPECT_EQ(h.AcceptRxPacket(nullptr, 5), TPacketHandler::RxOutcome::Refused);
    // None of the refused packets replaced the stored image, so the good packet's reading is still
    // there.
    EXPECT_EQ(Rx(u"D"), 0x010203);
}

// AcceptRxPacket refuses until Finalize, even when the data has the right length.
TEST_F(ReceivePacket, NothingIsAcceptedBeforeFinalize) {
    h.Reset(0);
    h.SetRxSize(0);
    h.AddRxField(u"D", 2, 0);
    const Bytes data{1, 2};
    EXPECT_EQ(h.AcceptRxPacket(data.data(), 2), TPacketHandler::RxOutcome::Refused);
    h.Finalize();
    EXPECT_EQ(h.AcceptRxPacket(data.data(), 2), TPacketHandler::RxOutcome::Accepted);
}

// With the board sending the transmit packet by itself, an answer counts
// only when it came after the last change of the packet went out; with the
// script sending it, a change alone forgets nothing.
TEST(AnswerAfterChange, AnAnswerBeforeTheChangedPacketWentOutIsNone) {
    using Outcome = TPacketHandler::RxOutcome;
    // Kinds of change made to F after the first answer arrives: none, a write of the same value, a
    // new number, new text, restored defaults, or a fresh description.
    enum class Change { None, SameValue, NewValue, NewText, Defaults, Redescribed };
    struct Case {
        const char* name;
        bool boardTransmits;
        Change change;
        bool sentAfterChange;
        bool firstKept;  // the answer before the change still reads
        Outcome second;  // the answer received after the change
        int32_t read;    // the field's reading, or NoPacketReceived
    };
    constexpr int32_t kNone = TPacketHandler::NoPacketReceived;
    const Case cases[] = {
        {"no change (control)", true, Change::None, false, true, Outcome::Accepted, 2},
        {"same value written (control)", true, Change::SameValue, false, true, Outcome::Accepted, 2},
        {"value changed, answer before sending", true, Change::NewValue, false, false, Outcome::Stale, kNone},
        {"value changed, answer after sending (control)", true, Change::NewValue, true, false, Outcome::Accepted, 2},
        {"text changed, answer before sending", true, Change::NewText, false, false, Outcome::Stale, kNone},
        {"defaults restored, answer before sending", true, Change::Defaults, false, false, Outcome::Stale, kNone},
        {"defaults restored, answer after sending (control)", true, Change::Defaults, true, false, Outcome::Accepted,
         2},
        {"described again, answer before sending", true, Change::Redescribed, false, false, Outcome::Stale, kNone},
        {"described again, answer after sending (control)", true, Change::Redescribed, true, false, Outcome::Accepted,
         2},
        {"script sends: value changed (control)", false, Change::NewValue, false, true, Outcome::Accepted, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null callback and context are used, since this test checks no messages.
        TPacketHandler h{nullptr, nullptr};
        h.SetBoardTransmits(c.boardTransmits);
        const auto describe = [&h] {
            h.Reset(TPacketHandler::LeastSignificantFirst);
            h.AddTxField(u"F", 2, 7);
            h.AddRxField(u"R", 1, 0);
            h.Finalize();
        };
        describe();
        uint8_t out[8];
        // This first build sends the packet, so the answer that follows at 477 came after it went
        // out.
        ASSERT_EQ(h.BuildTxPacket(out, sizeof out), 2);
        // F is first set to 9 and sent, so that RestoreTxDefaults really changes the packet back
        // to 7.
        if (c.change == Change::Defaults) {
            ASSERT_EQ(h.SetFieldInt(1, u"F", 9), TPacketHandler::FieldOk);
            ASSERT_EQ(h.BuildTxPacket(out, sizeof out), 2);
        }
        const uint8_t first = 1;
        ASSERT_EQ(h.AcceptRxPacket(&first, 1), Outcome::Accepted);
        switch (c.change) {
        case Change::None: break;
        // Writing the same value 7 is not a change, so the earlier answer stays readable.
        case Change::SameValue: ASSERT_EQ(h.SetFieldInt(1, u"F", 7), TPacketHandler::FieldOk); break;
        case Change::NewValue: ASSERT_EQ(h.SetFieldInt(1, u"F", 8), TPacketHandler::FieldOk); break;
        case Change::NewText: ASSERT_EQ(h.SetFieldString(1, u"F", u"a"), TPacketHandler::FieldOk); break;
        case Change::Defaults: h.RestoreTxDefaults(); break;
        case Change::Redescribed: describe(); break;
        }
        if (c.sentAfterChange) ASSERT_EQ(h.BuildTxPacket(out, sizeof out), 2);
        int32_t value = -1;
        // When the board transmits, a change that has not gone out yet makes the earlier answer
        // read as NoPacketReceived. When the script sends, the answer is kept.
        EXPECT_EQ(h.GetRxFieldInt(1, u"R", &value), c.firstKept ? TPacketHandler::FieldOk : kNone);
        if (c.firstKept) EXPECT_EQ(value, 1);
        const uint8_t second = 2;
        // An answer arriving before the changed packet is built comes back Stale and is not
        // stored. Once the packet is built, the answer is Accepted and reads 2.
        EXPECT_EQ(h.AcceptRxPacket(&second, 1), c.second);
        value = -1;
        const int32_t read = h.GetRxFieldInt(1, u"R", &value);
        if (c.read == kNone) {
            EXPECT_EQ(read, kNone);
            continue;
        }
        EXPECT_EQ(read, TPacketHandler::FieldOk);
        EXPECT_EQ(value, c.read);
    }
}

}  // namespace
}  // namespace calvex::test
