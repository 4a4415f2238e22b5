/*
 * Defines packet layouts through [PACKETDEFINITIONS] scripts and checks how the packet handler
 * works with them. It builds transmit packets from field defaults, byte order and CALC checksum
 * fields. It accepts or refuses received packets by length and checksum before TEST_SERIALFIELD
 * reads them. PacketFixture runs kDefinitions in SetUp, so each of its tests starts with that
 * layout; tests on the plain CommandFixture define their own. Received bytes reach a script
 * through driver->AnswerInTheNextRun. Other tests cover rejected checksum ranges, field errors
 * that stop a script, and building packets from another thread while a script writes fields.
 */
#include <atomic>
#include <thread>

#include "CommandFixture.h"

namespace calvex::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The TX packet is 2 + 1 + 5 + 1 = 9 bytes, and $Sum adds 1-based bytes 1..3 ($Cmd and $Flags) to
// 250. The RX packet is 1 + 2 + 1 = 4 bytes, and $Check XORs bytes 1..3.
constexpr char kDefinitions[] =
    "[PACKETDEFINITIONS]\n"
    "ENDIANESS = MSBYTE_FIRST;\n"
    "[TX]\n"
    "$Cmd: SIZE = 2, DEFAULT = 4660;\n"
    "$Flags: SIZE = 1, DEFAULT = 0;\n"
    "$Name: SIZE = 5, DEFAULT = 0;\n"
    "$Sum: SIZE = 1, DEFAULT = CALC(1 .. 3, ADD, 250);\n"
    "[RX]\n"
    "$State: SIZE = 1;\n"
    "$Value: SIZE = 2;\n"
    "$Check: SIZE = 1, DEFAULT = CALC(1 .. 3, XOR, 0);\n";

class PacketFixture : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        ASSERT_EQ(0, Run(kDefinitions));
    }
    std::vector<uint8_t> TxPacket() {
        std::vector<uint8_t> packet(64);
        // BuildTxPacket returns the number of bytes it wrote, so the 64-byte buffer is cut down to
        // the packet's real length.
        packet.resize(static_cast<size_t>(Packets().BuildTxPacket(packet.data(), 64)));
        return packet;
    }
};

// $Cmd 4660 is 0x1234 written high byte first. It is followed by $Flags, five zero bytes of $Name,
// and the checksum byte: nine bytes in all.
TEST_F(PacketFixture, TheTransmitPacketTakesItsDefaultsAndChecksum) {
    // 250 + 0x12 + 0x34 + 0 = 0x140, cut to one byte.
    EXPECT_THAT(TxPacket(), ElementsAre(0x12, 0x34, 0, 0, 0, 0, 0, 0, 0x40));
}

TEST_F(PacketFixture, ReceivedPacketsAreCheckedBeforeTheyAreRead) {
    const uint8_t good[] = {1, 0x02, 0x03, 1 ^ 2 ^ 3};
    const uint8_t badSum[] = {1, 0x02, 0x03, 5};
    // Three bytes are one short of the 4-byte RX packet, so the packet is refused even though its
    // bytes are good. In badSum, 5 differs from 1^2^3 = 0.
    EXPECT_EQ(Packets().AcceptRxPacket(good, 3), TPacketHandler::RxOutcome::Refused);
    EXPECT_EQ(Packets().AcceptRxPacket(badSum, 4), TPacketHandler::RxOutcome::Refused);
    EXPECT_EQ(Packets().AcceptRxPacket(good, 4), TPacketHandler::RxOutcome::Accepted);
    // Hands the accepted bytes to the script that runs next, which reads its fields from them.
    driver->AnswerInTheNextRun({std::begin(good), std::end(good)});
    // $Value is bytes 2..3 high byte first, so 0x0203 = 515. $State is 1, so bit 0 reads 1 and bit
    // 1 reads 0. Without a TX./RX. prefix these names resolve to the RX fields.
    EXPECT_EQ(0, Run("TEST_SERIALFIELD [1] [$Value] EXPECT == 515;\nTEST_SERIALFIELD [1] [RX.$State.0] EXPECT == 1;\n"
                     "TEST_SERIALFIELD [1] [$State.1], KVP = \"s1\", UNIT = \"bit\";"));
    EXPECT_THAT(StatementLines(), ElementsAre("(  1) TEST_SERIALFIELD[1] Value\tValue = 515, Success = 1",
                                              "(  2) TEST_SERIALFIELD[1] State.0\tValue = 1, Success = 1",
                                              "(  3) TEST_SERIALFIELD[1] State.1\tValue = 0, Success = 1"));
    // The bit read with KVP is reported as one key-value pair named s1 with value "0" and unit
    // "bit".
    EXPECT_THAT(KeyValues(), ElementsAre(KeyValueReport{"s1", "0", "bit", 1, ""}));
}

TEST_F(PacketFixture, SerialFieldsAreWrittenAsIntegersBitsAndTexts) {
    // The bit form sets the bit for any nonzero value and shows the value's
    // lowest bit.
    EXPECT_EQ(0, Run("SET_SERIALFIELD [1] $Cmd = 258;\nSET_SERIALFIELD [1] $Flags.7 = 2;\n"
                     "SET_SERIALFIELD [1] $Flags.0 = 5;\nSET_SERIALFIELD [1] $Name = \"ab\";\n"
                     "TEST_SERIALFIELD [1] [TX.$Flags] EXPECT == 129;\nLOG \"#_OUT_#\";"));
    // $Flags.7 = 2 sets bit 7 but logs 0, the lowest bit of 2. $Flags.0 = 5 sets bit 0 and logs 1.
    // That makes $Flags 0x81 = 129. A string assignment logs 0 on its statement line.
    EXPECT_THAT(
        StatementLines(),
        ElementsAre("(  1) SET_SERIALFIELD[1] Cmd = 258", "(  2) SET_SERIALFIELD[1] Flags.7 = 0",
                    "(  3) SET_SERIALFIELD[1] Flags.0 = 1", "(  4) SET_SERIALFIELD[1] Name = 0",
                    "(  5) TEST_SERIALFIELD[1] Flags\tValue = 129, Success = 1", "(  6) LOG \"#_OUT_#\" INDENT = 0\t"));
    // The text written to $Name is expected among the texts recorded under 0.
    EXPECT_THAT(recorder.Texts(0), Contains("ab"));
    // 1 + 2 + 129 + 250 = 382 = 0x17E.
    EXPECT_THAT(TxPacket(), ElementsAre(0x01, 0x02, 0x81, 'a', 'b', 0, 0, 0, 0x7E));
}

// One failing field statement and the exact explanation it must record.
struct FieldErrorCase {
    const char* script;
    const char* explanation;
};

class FieldErrors : public PacketFixture, public ::testing::WithParamInterface<FieldErrorCase> {};

TEST_P(FieldErrors, StopTheScriptWithAClearMessage) {
    // The appended LOG must never run, which proves the error stopped the script and did not
    // merely fail the statement.
    const std::string script = std::string(GetParam().script) + "\nLOG \"never\";";
    EXPECT_EQ(1, Run(script));
    EXPECT_THAT(recorder.Texts(), Contains(GetParam().explanation)) << GetParam().script;
    EXPECT_THAT(recorder.Texts(0), ::testing::Not(Contains("never")));
}

// $Flags is one byte, so bits 0..7 are valid and 8 is refused. $Value has two bytes, so 16 is
// refused. The five-byte $Name reports only 32 bits. $Cmd is a TX field, so an unprefixed
// TEST_SERIALFIELD does not find it. Channel 2 is refused.
INSTANTIATE_TEST_SUITE_P(
    SerialFields, FieldErrors,
    ::testing::Values(
        FieldErrorCase{"SET_SERIALFIELD [1] $Flags.8 = 1;",
                       "Specified bit number (8) is invalid. There are only 8 bits in the field"},
        FieldErrorCase{"SET_SERIALFIELD [1] $Name.32 = 1;",
                       "Specified bit number (32) is invalid. There are only 32 bits in the field"},
        FieldErrorCase{"TEST_SERIALFIELD [1] [$Value.16];",
                       "Specified bit number (16) is invalid. There are only 16 bits in the field"},
        FieldErrorCase{"SET_SERIALFIELD [1] $Flags.1 = \"x\";", "Bit numbers are not allowed for string assignments"},
        FieldErrorCase{"SET_SERIALFIELD [1] $Nothing = 1;", "The field 'Nothing' is not defined"},
        FieldErrorCase{"TEST_SERIALFIELD [1] [$Cmd];", "The field 'Cmd' is not defined"},
        FieldErrorCase{"SET_SERIALFIELD [2] $Cmd = 1;", "Invalid channel or input/output port"}));

// The second definition replaces the first whole, so $Cmd no longer exists and setting it fails.
// Its duplicate $A still takes a byte: TX is 2 + 1 + 1 = 4 bytes. That byte stays 0 instead of the
// duplicate's 255, and $B's 7 follows it.
TEST_F(CommandFixture, DuplicateFieldsKeepTheirBytesAndASecondDefinitionReplacesTheFirst) {
    ASSERT_EQ(0, Run(kDefinitions));
    ASSERT_EQ(0, Run("[PACKETDEFINITIONS]\nENDIANESS = MSBYTE_FIRST;\n[TX]\n$A: SIZE = 2, DEFAULT = 4660;\n"
                     "$A: SIZE = 1, DEFAULT = 255;\n$B: SIZE = 1, DEFAULT = 7;\n[RX]\n$R: SIZE = 1;\n"));
    EXPECT_EQ(4, Packets().TxSize());
    EXPECT_EQ(1, Packets().RxSize());
    std::vector<uint8_t> packet(8);
    packet.resize(static_cast<size_t>(Packets().BuildTxPacket(packet.data(), 8)));
    EXPECT_THAT(packet, ElementsAre(0x12, 0x34, 0, 7));
    EXPECT_EQ(1, Run("SET_SERIALFIELD [1] $Cmd = 1;"));
}

// With LSBYTE_FIRST, 4660 = 0x1234 is laid out as 0x34, 0x12, and 0xFFFFFE as FE FF FF. On the RX
// side, bytes 0x02, 0x01 read as 0x0102 = 258, and their ADD checksum 3 matches the reply's third
// byte.
TEST_F(CommandFixture, LeastSignificantByteFirstLaysOutBothPackets) {
    ASSERT_EQ(0, Run("[PACKETDEFINITIONS]\nENDIANESS = LSBYTE_FIRST;\n[TX]\n$Cmd: SIZE = 2, DEFAULT = 4660;\n"
                     "$Neg: SIZE = 3, DEFAULT = 0xFFFFFE;\n$Sum: SIZE = 2, DEFAULT = CALC(1 .. 5, SUB, 0);\n"
                     "[RX]\n$Value: SIZE = 2;\n$Sum: SIZE = 1, DEFAULT = CALC(1 .. 2, ADD, 0);\n"));
    std::vector<uint8_t> packet(16);
    packet.resize(static_cast<size_t>(Packets().BuildTxPacket(packet.data(), 16)));
    // 0 - (0x34 + 0x12 + 0xFE + 0xFF + 0xFF) = -0x342 = 0xFCBE, low byte first.
    EXPECT_THAT(packet, ElementsAre(0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xBE, 0xFC));
    const uint8_t reply[] = {0x02, 0x01, 0x03};
    ASSERT_EQ(Packets().AcceptRxPacket(reply, 3), TPacketHandler::RxOutcome::Accepted);
    driver->AnswerInTheNextRun({std::begin(reply), std::end(reply)});
    EXPECT_EQ(0, Run("TEST_SERIALFIELD [1] [$Value] EXPECT == 258;"));
}

// Each parameter is a definitions script whose checksum cannot fit. The failed parse must leave no
// layout defined at all.
class UnfitChecksum : public CommandFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnfitChecksum, IsAParseError) {
    EXPECT_EQ(1, Run(GetParam()));
    EXPECT_FALSE(Packets().Defined());
}

// The second row's TX packet is 1 + 2 = 3 bytes, so CALC(2 .. 4) reaches byte 4. The third row's
// RX packet is 2 bytes, but its CALC covers bytes 1..3.
INSTANTIATE_TEST_SUITE_P(
    Definitions, UnfitChecksum,
    ::testing::Values(  // five bytes wide
        "[PACKETDEFINITIONS]\nENDIANESS = MSBYTE_FIRST;\n[TX]\n$A: SIZE = 2, DEFAULT = 1;\n"
        "$S: SIZE = 5, DEFAULT = CALC(1 .. 2, ADD, 0);\n",
        // covers bytes behind the packet's end
        "[PACKETDEFINITIONS]\nENDIANESS = MSBYTE_FIRST;\n[TX]\n$S: SIZE = 1, DEFAULT = CALC(2 .. 4, ADD, 0);\n"
        "$A: SIZE = 2, DEFAULT = 1;\n",
        // the same in the receive packet
        "[PACKETDEFINITIONS]\nENDIANESS = MSBYTE_FIRST;\n[TX]\n$A: SIZE = 1;\n[RX]\n$R: SIZE = 1;\n"
        "$S: SIZE = 1, DEFAULT = CALC(1 .. 3, XOR, 0);\n"));

// $S sits at byte 1 but sums bytes 2..3 (1 + 2 = 3), so checksums are computed over the whole
// packet, whatever the field order. On the RX side, $T at byte 1 XORs byte 2 alone, so the reply
// {7, 7} matches.
TEST_F(CommandFixture, AChecksumFieldMayComeBeforeTheBytesItCovers) {
    ASSERT_EQ(
        0, Run("[PACKETDEFINITIONS]\nENDIANESS = MSBYTE_FIRST;\n[TX]\n$S: SIZE = 1, DEFAULT = CALC(2 .. 3, ADD, 0);\n"
               "$A: SIZE = 1, DEFAULT = 1;\n$B: SIZE = 1, DEFAULT = 2;\n"
               "[RX]\n$T: SIZE = 1, DEFAULT = CALC(2 .. 2, XOR, 0);\n$R: SIZE = 1;\n"));
    std::vector<uint8_t> packet(8);
    packet.resize(static_cast<size_t>(Packets().BuildTxPacket(packet.data(), 8)));
    EXPECT_THAT(packet, ElementsAre(3, 1, 2));
    const uint8_t reply[] = {7, 7};
    EXPECT_EQ(Packets().AcceptRxPacket(reply, 2), TPacketHandler::RxOutcome::Accepted);
}

// Each test starts from the fields' defaults, whatever the test before set.
TEST_F(PacketFixture, EveryTestStartsFromTheTransmitDefaults) {
    ASSERT_EQ(0, Run("SET_SERIALFIELD [1] $Cmd = 5;\nTEST_SERIALFIELD [1] [TX.$Cmd] EXPECT == 5;"));
    // The previous Run set $Cmd to 5, yet the next Run sees the default 4660 again. Field values
    // do not carry over from one run to the next.
    EXPECT_EQ(0, Run("TEST_SERIALFIELD [1] [TX.$Cmd] EXPECT == 4660;"));
}

// A second thread builds TX packets without pause while the script rewrites $Cmd, $Flags and $Name
// 200 times. The run must still succeed.
TEST_F(PacketFixture, PacketsAreBuiltWhileTheScriptWritesFields) {
    std::atomic<bool> stop{false};
    std::thread scheduler([&] {
        uint8_t packet[16];
        while (!stop.load()) Packets().BuildTxPacket(packet, sizeof packet);
    });
    EXPECT_EQ(0, Run("FOR #i { 1 .. 200 }\n  SET_SERIALFIELD [1] $Cmd = #i;\n"
                     "  SET_SERIALFIELD [1] $Flags.3 = #i;\n  SET_SERIALFIELD [1] $Name = \"name\";\nENDFOR;"));
    // The atomic flag ends the builder loop; joining it before TxPacket keeps it from running
    // alongside the final read.
    stop.store(true);
    scheduler.join();
    // After the loop $Cmd holds 200 = 0x00C8, so byte 1 is 200. The values the last run wrote are
    // still there after it ends.
    EXPECT_THAT(TxPacket()[1], 200);
}

}  // namespace
}  // namespace calvex::test
