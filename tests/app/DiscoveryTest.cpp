// Controller discovery without widgets: the announcement datagram, the
// board table with its ageing, the configuration built from a choice, and
// the receiver thread on a loopback port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "Announcements.h"
#include "Recorder.h"
#include "controllers/discovery/Announcement.h"
#include "controllers/discovery/BoardTable.h"
#include "controllers/discovery/ControllerConfiguration.h"
#include "controllers/discovery/DiscoveryReceiver.h"
#include "controllers/discovery/HeadChoice.h"

namespace {

// Parses the bytes that a Datagram builder produced, giving nullopt when they are rejected.
std::optional<Announcement> Parse(const Datagram& datagram) { return ParseAnnouncement(datagram.bytes); }

// Copies each char into its own char16_t; here it is used only with ASCII text.
std::u16string U16(const std::string& latin1) { return {latin1.begin(), latin1.end()}; }

// Only the default datagram size is accepted. Being one byte short or one byte long is enough for
// rejection.
TEST(Announcement, OnlyDatagramsOfExactlyOneHundredSeventyOneBytesCount) {
    for (size_t size : {0u, 170u, 172u, 200u}) EXPECT_FALSE(Parse(Datagram().Name("X").Resize(size))) << size;
    EXPECT_TRUE(Parse(Datagram()));
}

// Text written at offsets 35, 107 and 139 comes back as the location, the server name and the
// occupiedBy text, going by the expectations below.
TEST(Announcement, FieldsAsStationsLayThemOut) {
    const auto a = Parse(Datagram()
                             .Type(9)
                             .Occupied(1)
                             .Name("Head 2")
                             .Text(35, "Line 4, bench B")
                             .Text(107, "hub-7")
                             .Text(139, "operator@line4"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->typeCode, 9);
    EXPECT_TRUE(a->occupied);
    EXPECT_EQ(a->name, u"Head 2");
    EXPECT_EQ(a->location, u"Line 4, bench B");
    EXPECT_EQ(a->serverName, u"hub-7");
    EXPECT_EQ(a->occupiedBy, u"operator@line4");
}

// field is a pointer to a member, so one loop can compare whichever string each case is about.
struct TextCase {
    const char* what;
    Datagram datagram;
    std::u16string Announcement::*field;
    std::u16string expected;
};

// Each case is traced through the expectations. 0xFF as the first byte empties a field. A name or
// location filled to capacity without a NUL loses its last character (32 → 31, 64 → 63). Occupied
// flag 0 hides the occupiedBy text. The occupiedBy text running to the datagram's end keeps all 32
// bytes. Control bytes 0x07, 0x1B and 0x7F are dropped. Byte 0xFC widens to U+00FC.
TEST(Announcement, TextRules) {
    const std::string full32(32, 'n');
    const std::string full64(64, 'l');
    const std::string tail(32, 'o');
    const TextCase cases[] = {
        {"0xFF first byte of the name", Datagram().Name("\xFFghost"), &Announcement::name, u""},
        {"0xFF first byte of the location", Datagram().Text(35, "\xFFx"), &Announcement::location, u""},
        {"0xFF first byte of the server", Datagram().Text(107, "\xFFx"), &Announcement::serverName, u""},
        {"name without NUL", Datagram().Name(full32), &Announcement::name, U16(std::string(31, 'n'))},
        {"location without NUL", Datagram().Text(35, full64), &Announcement::location, U16(std::string(63, 'l'))},
        {"occupied flag 0 hides the text", Datagram().Occupied(0).Text(139, "someone"), &Announcement::occupiedBy, u""},
        {"occupied-by ends with the datagram", Datagram().Occupied(2).Text(139, tail), &Announcement::occupiedBy,
         U16(tail)},
        {"controls are dropped",
         Datagram().Name("a\x07"
                         "b\x1B[2Jc\x7F"),
         &Announcement::name, u"ab[2Jc"},
        {"a format stays plain text", Datagram().Name("%s%n"), &Announcement::name, u"%s%n"},
        {"Latin-1 letters widen", Datagram().Name("M\xFCller"), &Announcement::name, u"M\u00FCller"},
    };
    for (const TextCase& c : cases) {
        const auto a = Parse(c.datagram);
        ASSERT_TRUE(a) << c.what;
        // (*a).*c.field reads the member that the case names from the parsed announcement.
        EXPECT_EQ((*a).*c.field, c.expected) << c.what;
    }
}

// Builds a minimal announcement with only a name and a type code, defaulting to type 8.
Announcement Named(const std::string& name, int type = 8) {
    Announcement a;
    a.name = U16(name);
    a.typeCode = type;
    return a;
}

// A new sender is entered as networked, with age 0, under its address.
TEST(BoardTable, AnAnnouncedBoardIsNetworkedAndNew) {
    TBoardTable table;
    ASSERT_TRUE(table.Announce(u"10.0.0.7", Named("T1")));
    const auto board = table.Find(u"10.0.0.7");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->connectionKind, ConnectionNetwork);
    EXPECT_EQ(board->age, 0);
    EXPECT_EQ(board->address, u"10.0.0.7");
}

// After exactly kMaxAge silent ticks the board is still there; the next tick removes it.
TEST(BoardTable, TheThirtyFirstSilentTickRemovesABoard) {
    TBoardTable table;
    table.Announce(u"10.0.0.7", Named("T1"));
    for (int tick = 1; tick <= TBoardTable::kMaxAge; ++tick) table.Tick();
    ASSERT_TRUE(table.Find(u"10.0.0.7"));
    table.Tick();
    EXPECT_FALSE(table.Find(u"10.0.0.7"));
}

// After 20 ticks the re-announcement resets the age to 0 and replaces the name and type. The
// kMaxAge ticks that follow bring the age to exactly kMaxAge, so the board survives, and there is
// still one record.
TEST(BoardTable, TheSameSenderUpdatesOneRecordAndResetsItsAge) {
    TBoardTable table;
    table.Announce(u"10.0.0.7", Named("T1"));
    for (int tick = 0; tick < 20; ++tick) table.Tick();
    table.Announce(u"10.0.0.7", Named("T1 renamed", 9));
    for (int tick = 0; tick < TBoardTable::kMaxAge; ++tick) table.Tick();
    ASSERT_EQ(table.Size(), 1u);
    const auto board = table.Find(u"10.0.0.7");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->name, u"T1 renamed");
    EXPECT_EQ(board->typeCode, 9);
    EXPECT_EQ(board->age, TBoardTable::kMaxAge);
}

// Once the table holds kMaxBoards entries, a new sender is refused. A sender it already knows is
// still updated, so the size stays at the cap.
TEST(BoardTable, NewSendersBeyondTheCapAreNotEntered) {
    TBoardTable table;
    for (size_t i = 0; i < TBoardTable::kMaxBoards; ++i)
        ASSERT_TRUE(table.Announce(U16(std::to_string(i)), Named("x")));
    EXPECT_FALSE(table.Announce(u"one too many", Named("x")));
    EXPECT_TRUE(table.Announce(u"0", Named("known")));
    EXPECT_EQ(table.Size(), TBoardTable::kMaxBoards);
    EXPECT_EQ(table.Find(u"0")->name, u"known");
}

TEST(BoardTable, AddressOfANameIsTheFirstInAddressOrder) {
    TBoardTable table;
    table.Announce(u"10.0.0.9", Named("twin"));
    table.Announce(u"10.0.0.10", Named("twin"));
    EXPECT_EQ(table.AddressOfName(u"twin"), u"10.0.0.10");
    EXPECT_EQ(table.AddressOfName(u"absent"), u"");
}

// ---- Configuration ----

std::u16string Field(const char16_t* field) { return field; }

class ConfigurationTest : public ::testing::Test {
protected:
    // Head 1 carries the server name hub-1, which the list test expects in usbServerName.
    void SetUp() override {
        Announcement head = Named("Head 1", 8);
        head.serverName = u"hub-1";
        table.Announce(u"10.0.0.1", head);
        table.Announce(u"10.0.0.3", Named("Head 3", 10));
    }
    TBoardTable table;
};

// With the second argument true, the choice decides the result. None ignores the given rows and
// leaves only the terminator, whose boardType is 0.
TEST_F(ConfigurationTest, NoneGivesOnlyTheTerminator) {
    const auto c = BuildControllerConfiguration(ControllerChoice::None, true, {u"Head 1"}, table);
    EXPECT_EQ(c.count, 0);
    ASSERT_EQ(c.entries.size(), 1u);
    EXPECT_EQ(c.entries[0].boardType, 0);
}

// Standalone gives a single entry of type 6 with an empty address, followed by the terminator.
TEST_F(ConfigurationTest, StandaloneGivesTheStandaloneController) {
    const auto c = BuildControllerConfiguration(ControllerChoice::Standalone, true, {u"Head 1"}, table);
    EXPECT_EQ(c.count, 1);
    ASSERT_EQ(c.entries.size(), 2u);
    EXPECT_EQ(Field(c.entries[0].name), u"Standalone");
    EXPECT_EQ(Field(c.entries[0].address), u"");
    EXPECT_EQ(c.entries[0].connectionKind, ConnectionStandalone);
    EXPECT_EQ(c.entries[0].boardType, 6);
    EXPECT_EQ(c.entries[1].boardType, 0);
}

// Entries follow the order of the given rows, Head 3 before Head 1, not the table's address order.
// Each entry takes its address, type and server name from the table.
TEST_F(ConfigurationTest, AListGivesOneEntryPerRowInGridOrder) {
    const auto c = BuildControllerConfiguration(ControllerChoice::FromList, true, {u"Head 3", u"Head 1"}, table);
    EXPECT_EQ(c.count, 2);
    ASSERT_EQ(c.entries.size(), 3u);
    EXPECT_EQ(Field(c.entries[0].name), u"Head 3");
    EXPECT_EQ(Field(c.entries[1].address), u"10.0.0.1");
    EXPECT_EQ(c.entries[1].connectionKind, ConnectionNetwork);
    EXPECT_EQ(c.entries[1].boardType, 8);
    EXPECT_EQ(Field(c.entries[1].usbServerName), u"hub-1");
    EXPECT_EQ(c.entries[2].boardType, 0);
}

// With the second argument false, every given row is taken even when the choice is None or
// Standalone.
TEST_F(ConfigurationTest, AllRowsAreTakenWhateverTheChoice) {
    for (ControllerChoice choice : {ControllerChoice::None, ControllerChoice::Standalone})
        EXPECT_EQ(BuildControllerConfiguration(choice, false, {u"Head 1", u"Head 3"}, table).count, 2);
}

// A selected row whose board left the table is neither filled nor counted,
// and nothing of the array is left unwritten.
TEST_F(ConfigurationTest, ARowWhoseBoardHasGoneIsSkippedAndNotCounted) {
    // "gone" is skipped, so Head 3 moves up to index 1. The count is 2 and there are three
    // entries, the last being the terminator.
    const auto c =
        BuildControllerConfiguration(ControllerChoice::FromList, true, {u"Head 1", u"gone", u"Head 3"}, table);
    EXPECT_EQ(c.count, 2);
    ASSERT_EQ(c.entries.size(), 3u);
    EXPECT_EQ(Field(c.entries[1].name), u"Head 3");
    // The terminator is compared byte for byte with a value-initialised entry, so any stray byte
    // in it fails the test.
    const TesterConfigEntry zero{};
    EXPECT_EQ(std::memcmp(&c.entries[2], &zero, sizeof zero), 0);
    // "Head 1" has six characters; index 6 and index 99 are both NUL, so the name is padded to its
    // end.
    EXPECT_EQ(c.entries[0].name[6], u'\0');
    EXPECT_EQ(c.entries[0].name[99], u'\0');
}

// ---- Receiver thread ----

class ReceiverTest : public ::testing::Test {
protected:
    // The handlers record each error message and count each datagram received.
    ReceiverTest() : receiver(table, {[this](const std::string& e) { errors.Add(e); }, [this] { datagrams.Add(1); }}) {}

    // Opening port 0 binds to a free port, which Port() then reports for sending.
    void SetUp() override { ASSERT_TRUE(receiver.Open(0, "127.0.0.1")); }

    void Send(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(SendFromLoopback(receiver.Port(), bytes)); }

    TBoardTable table;
    testsupport::Recorder<int> datagrams;
    testsupport::Recorder<std::string> errors;
    TDiscoveryReceiver receiver;
};

// The 170-byte datagram is counted as received but is not entered in the table. The valid one is
// stored under the sender's address, and neither raises an error.
TEST_F(ReceiverTest, AnAnnouncementFromLoopbackEntersTheTableByItsSender) {
    Send(Datagram().Resize(170).bytes);
    Send(Datagram().Type(8).Name("Head 1").bytes);
    ASSERT_TRUE(datagrams.WaitFor(2, 5000));
    ASSERT_EQ(table.Size(), 1u);
    const auto board = table.Find(u"127.0.0.1");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->name, u"Head 1");
    EXPECT_EQ(board->typeCode, 8);
    EXPECT_EQ(errors.Count(), 0u);
}

// The receiver is destroyed on another thread while its thread is waiting for datagrams. The reset
// must finish within 10 seconds, even though no datagram ever arrives.
TEST(Receiver, DestructionEndsTheWaitingThreadAtOnce) {
    TBoardTable table;
    auto receiver = std::make_unique<TDiscoveryReceiver>(table, TDiscoveryReceiver::Handlers{});
    ASSERT_TRUE(receiver->Open(0, "127.0.0.1"));
    ASSERT_TRUE(receiver->Running());
    auto ended = std::async(std::launch::async, [&] { receiver.reset(); });
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// A plain socket without address reuse is bound to a free loopback port, and getsockname reads
// which port it got. Opening the receiver on that port must then fail and leave it not running.
TEST(Receiver, APortInUseByAnotherSocketWithoutReuseFailsQuietly) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&local), &length), 0);
    TBoardTable table;
    TDiscoveryReceiver receiver(table, {});
    EXPECT_FALSE(receiver.Open(ntohs(local.sin_port), "127.0.0.1"));
    EXPECT_FALSE(receiver.Running());
    close(s);
}

}  // namespace

namespace {

// A required type is given a free board on this machine before a networked
// one; within a kind the table's order holds.
TEST(HeadChoice, LocalBoardsComeBeforeNetworkedOnes) {
    // Each entry gives the type, the connection kind and whether the board is occupied, in table
    // order.
    const std::vector<ListedBoard> boards = {
        {8, ConnectionNetwork, false},  // 0: announced, first in address order
        {8, ConnectionComPort, false},  // 1
        {8, ConnectionFtdiUsb, true},   // 2: occupied
        {8, ConnectionFtdiUsb, false},  // 3
        {9, ConnectionNetwork, false},  // 4
        {9, ConnectionNetwork, false},  // 5
        {10, ConnectionFtdiUsb, true},  // 6
    };
    struct Case {
        int32_t type;
        int chosen;
    };
    // For type 8, index 2 is occupied, and 3 (FTDI USB) is chosen over 1 (COM port) and 0
    // (network). For type 9 both boards are networked, so the first, 4, wins. Type 10 has only an
    // occupied board and type 5 has none, so both give -1.
    for (const Case& c : {Case{8, 3}, Case{9, 4}, Case{10, -1}, Case{5, -1}})
        EXPECT_EQ(ChooseFreeBoard(boards, c.type), c.chosen) << c.type;
    // A free COM-port board is chosen over a networked one that comes before it in the table.
    EXPECT_EQ(ChooseFreeBoard({{8, ConnectionNetwork, false}, {8, ConnectionComPort, false}}, 8), 1);
}

}  // namespace
