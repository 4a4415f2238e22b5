/*
 * Tests the serial path of TCom and TPacketCom against a simulated board reached through a
 * pseudo-terminal. The cases cover a round trip, replies in pieces, leading garbage, a second
 * open, port names mapped through settings, checksums and named USB converters. SettingsFolder
 * points the settings singleton at a fresh temporary tree, so name mappings come only from what a
 * test writes. PtyLink builds the board, its pty path, the collector and the link in member order,
 * so the link's callback target exists first. Open failures are checked for the error box shown
 * and for descriptors left open, and a held callback checks when a link counts as drained.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "LinkTestSupport.h"
#include "SimBoard.h"
#include "link/PacketCom.h"
#include "platform/SerialLine.h"
#include "platform/Settings.h"
#include "platform/Text.h"

using calvex::TCom;
using calvex::TPacketCom;
using linktest::Bytes;
using linktest::PacketCollector;
using linktest::RecordingErrorBoxes;

namespace {

constexpr int kBoardBaud = 76800;

// Settings roots in a fresh folder, so port names map only as a test says.
class SettingsFolder {
public:
    SettingsFolder() {
        // mkdtemp replaces the X's and creates the folder, so the pattern must be a writable
        // array.
        char pattern[] = "/tmp/link-settings-XXXXXX";
        root_ = mkdtemp(pattern);
        // The machine root's subfolder must exist before WriteMachine writes its file into it.
        std::filesystem::create_directories(root_ / "machine/Marnox");
        // Settings is process-wide, so every later lookup in the test reads from this tree.
        platform::Settings::Instance().SetRoots(root_ / "machine", root_ / "user");
    }
    ~SettingsFolder() { std::filesystem::remove_all(root_); }
    // Replaces the whole machine-level settings file with text; user-level values are written
    // through Settings::Write instead.
    void WriteMachine(const std::string& text) { std::ofstream(root_ / "machine/Marnox/Ordwin.ini") << text; }

private:
    std::filesystem::path root_;
};

class PtyLink : public testing::Test {
protected:
    // Members are built in declaration order: the board first, then path from its pty, then the
    // link, which gets got as its callback target.
    explicit PtyLink(bool checksum = false)
        : board(checksum), path(board.OpenPty()), link(checksum, &PacketCollector::OnPacket, &got) {}

    bool Open() { return link.OpenComPort(platform::ToUtf16(path), kBoardBaud); }
    bool Send(const Bytes& packet) { return link.WritePacket(packet.data(), packet.size()); }

    qtxsim::SimBoard board;
    std::string path;
    PacketCollector got;
    RecordingErrorBoxes boxes;
    TPacketCom link;
};

class ChecksumPtyLink : public PtyLink {
protected:
    // The same fixture with checksums on for both the board and the link.
    ChecksumPtyLink() : PtyLink(true) {}
};

}  // namespace

TEST_F(PtyLink, RoundTripAt76800) {
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(Open());
    EXPECT_EQ(link.Kind(), TCom::KindSerial);
    // The simulator reports the baud the link set on the pty.
    EXPECT_EQ(board.PtyBaud(), kBoardBaud);
    const Bytes request{0x41, 0x0F, 0x05, 0x04, 0x00, 0xFF};
    ASSERT_TRUE(Send(request));
    // The simulator echoes, so the collector must get back the very bytes sent, and the board must
    // have logged them.
    ASSERT_TRUE(got.WaitFor(1, 2000));
    EXPECT_EQ(got.Packets()[0], request);
    EXPECT_EQ(board.Received()[0].bytes, request);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PtyLink, ReplySplitAtEveryByteArrivesWhole) {
    ASSERT_TRUE(Open());
    // Whatever pieces the board sends the reply in, the link must put together exactly one packet
    // equal to the request.
    board.SplitReplies(1, 1, 2);
    const Bytes request{0x51, 0x0F, 0x0F, 0x05, 0x04, 0x52};
    ASSERT_TRUE(Send(request));
    ASSERT_TRUE(got.WaitFor(1, 2000));
    EXPECT_EQ(got.Packets(), std::vector<Bytes>{request});
}

TEST_F(PtyLink, GarbageBeforeAReplyIsSkipped) {
    ASSERT_TRUE(Open());
    // The link must skip these leading bytes and deliver only the echoed packet.
    board.GarbageBeforeNextReply({0x33, 0x04, 0x05, 0x0F, 0x99, 0x04});
    ASSERT_TRUE(Send({0x61}));
    ASSERT_TRUE(got.WaitFor(1, 2000));
    EXPECT_EQ(got.Packets(), (std::vector<Bytes>{{0x61}}));
}

TEST_F(PtyLink, OpenTwiceReturnsTrueAndChangesNothing) {
    ASSERT_TRUE(Open());
    // Once the link is open, further opens return true, ignore their arguments, and leave the
    // serial kind and its baud unchanged.
    EXPECT_TRUE(link.OpenComPort(u"/no/such/port", 9600));
    EXPECT_TRUE(link.OpenTcp(u"127.0.0.1", 1));
    EXPECT_EQ(link.Kind(), TCom::KindSerial);
    EXPECT_EQ(board.PtyBaud(), kBoardBaud);
    ASSERT_TRUE(Send({0x01}));
    EXPECT_TRUE(got.WaitFor(1, 2000));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PtyLink, ComNameMapsThroughTheUsersSettings) {
    SettingsFolder settings;
    // COM7 is written to the user settings as the pty path, so opening by that name reaches the
    // board.
    ASSERT_TRUE(platform::Settings::Instance().Write(platform::kPortsKeyPath, "COM7", path));
    ASSERT_TRUE(link.OpenComPort(u"COM7", kBoardBaud));
    ASSERT_TRUE(Send({0x07}));
    EXPECT_TRUE(got.WaitFor(1, 2000));
}

TEST_F(ChecksumPtyLink, CorruptReplyIsDroppedAndTheNextDelivered) {
    ASSERT_TRUE(Open());
    // The first reply is corrupted, so the collector must end up holding only the reply to the
    // second packet.
    board.CorruptReplies(1);
    ASSERT_TRUE(Send({0x10, 0x20, 0x00}));
    // Waiting until the board has the first packet keeps the two requests apart on the line.
    ASSERT_TRUE(board.WaitForPackets(1, 2000));
    ASSERT_TRUE(Send({0x30, 0x00}));
    ASSERT_TRUE(got.WaitFor(1, 2000));
    EXPECT_EQ(got.Packets(), (std::vector<Bytes>{{0x30, 0xD0}}));
    // The board logged the first packet without its last byte.
    EXPECT_EQ(board.Received()[0].bytes, (Bytes{0x10, 0x20}));
}

TEST(SerialDevicePath, MapsNames) {
    SettingsFolder settings;
    settings.WriteMachine("[Ports]\nCOM4=/dev/machine4\nCOM5=/dev/machine5\n");
    ASSERT_TRUE(platform::Settings::Instance().Write(platform::kPortsKeyPath, "COM5", "/dev/user5"));
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"COM3", "/dev/ttyS2"},      {"com1", "/dev/ttyS0"},        {"COM4", "/dev/machine4"},
        {"COM5", "/dev/user5"},      {"\\\\.\\COM3", "/dev/ttyS2"}, {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"ttyACM1", "/dev/ttyACM1"}, {"COMX", "/dev/COMX"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::SerialDevicePath(c.name), c.path) << c.name;
}

TEST(NamedUsbDevices, SettingsNameConvertersAsSerialDevices) {
    SettingsFolder settings;
    // Entries take the form path;description; VEL9 has no path and VEL5, written below, no
    // description.
    settings.WriteMachine("[UsbDevices]\nVEL7=/dev/machine7;QTX21 card\nVEL8=/dev/machine8;QTX22\nVEL9=\n");
    ASSERT_TRUE(platform::Settings::Instance().Write(platform::kUsbDevicesKeyPath, "VEL8", "/dev/user8;QTX23"));
    ASSERT_TRUE(platform::Settings::Instance().Write(platform::kUsbDevicesKeyPath, "VEL5", "/dev/user5"));
    std::vector<std::string> listed;
    for (const auto& d : platform::NamedUsbDevices())
        listed.push_back(d.serialNumber + "|" + d.devicePath + "|" + d.description);
    // The expected list holds the user's entries first and then the machine's entry that was not
    // overridden; VEL9 is left out.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"VEL8|/dev/user8|QTX23", "VEL5|/dev/user5|", "VEL7|/dev/machine7|QTX21 card"}))
        << "the user's entry wins; one without a path is no device";
    EXPECT_EQ(platform::NamedUsbDevicePath("VEL7"), "/dev/machine7");
    // A name with an empty entry or with no entry maps to an empty path.
    EXPECT_EQ(platform::NamedUsbDevicePath("VEL9"), "");
    EXPECT_EQ(platform::NamedUsbDevicePath("VEL1"), "");
}

TEST(NamedUsbDevices, ALinkOpensANamedConverterAsItsSerialDevice) {
    SettingsFolder settings;
    qtxsim::SimBoard board(false);
    settings.WriteMachine("[UsbDevices]\nVEL42=" + board.OpenPty() + ";QTX21\n");
    PacketCollector got;
    TPacketCom link(false, &PacketCollector::OnPacket, &got);
    // OpenUsb looks the name up in the settings and opens its path as a serial device at the given
    // baud.
    ASSERT_TRUE(link.OpenUsb(u"VEL42", kBoardBaud));
    EXPECT_EQ(board.PtyBaud(), kBoardBaud);
    const Bytes packet{0x41, 0x42};
    ASSERT_TRUE(link.WritePacket(packet.data(), packet.size()));
    ASSERT_TRUE(got.WaitFor(1, 2000));
    EXPECT_EQ(got.Packets(), (std::vector<Bytes>{packet})) << "the simulator echoes";
}

TEST(SerialOpenFailure, MissingPortShows41001) {
    RecordingErrorBoxes boxes;
    TCom link(nullptr);
    EXPECT_FALSE(link.OpenComPort(u"/dev/no-such-board-port", kBoardBaud));
    // The box shown must carry code 41001 and this text.
    linktest::ExpectOpenFailureShown(link, boxes, 41001, "Cannot open COM port");
}

TEST(SerialOpenFailure, RefusedSettingsShow41000AndLeaveNothingOpen) {
    RecordingErrorBoxes boxes;
    // The count is taken before the link exists, so the one extra descriptor afterwards is the
    // link's wake signal and the refused port left none open.
    const int fdsBefore = linktest::OpenFdCount();
    {
        TCom link(nullptr);
        EXPECT_FALSE(link.OpenComPort(u"/dev/null", kBoardBaud));  // not a terminal
        EXPECT_EQ(linktest::OpenFdCount(), fdsBefore + 1);         // only the link's wake signal
        // Write fails on a link whose open failed.
        EXPECT_FALSE(link.Write(reinterpret_cast<const uint8_t*>("x"), 1));
        linktest::ExpectOpenFailureShown(link, boxes, 41000, "Error setting COM port state");
    }
}

TEST(SerialOpenFailure, DestroyingALinkWhoseOpenFailedReturnsAtOnce) {
    // Leaving the block destroys the link, which must take under 500 ms, and ReaderRunning shows
    // no reader was started.
    const auto start = std::chrono::steady_clock::now();
    {
        TPacketCom link(false, nullptr, nullptr);
        EXPECT_FALSE(link.OpenComPort(u"/dev/no-such-board-port", kBoardBaud));
        EXPECT_FALSE(link.ReaderRunning());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

namespace {

// A packet callback the test holds: each call blocks until the test lets
// them all go.
class HeldCallback {
public:
    // Turns the void pointer the link was given at construction back into the HeldCallback.
    static void OnPacket(void* self, const uint8_t*, int) { static_cast<HeldCallback*>(self)->Hold(); }
    void WaitCalls(int count) {
        std::unique_lock<std::mutex> g(lock_);
        // Blocks until at least count calls have entered Hold.
        changed_.wait(g, [&] { return calls_ >= count; });
    }
    void Release() {
        std::lock_guard<std::mutex> g(lock_);
        // released_ stays true, so every later call passes through at once.
        released_ = true;
        changed_.notify_all();
    }

private:
    // Counts the call and wakes WaitCalls before blocking, so the test sees the call while it is
    // still held.
    void Hold() {
        std::unique_lock<std::mutex> g(lock_);
        ++calls_;
        changed_.notify_all();
        changed_.wait(g, [this] { return released_; });
    }
    std::mutex lock_;
    std::condition_variable changed_;
    int calls_ = 0;
    bool released_ = false;
};

}  // namespace

// A link is drained only once every byte that reached the host went through
// its callback: while a reply is in the callback or waits behind it, a
// driver must not take it for lost.
TEST(PtyLinkDrain, DrainedOnlyOnceTheCallbackHandledWhatCame) {
    qtxsim::SimBoard board(false);
    const std::string path = board.OpenPty();
    HeldCallback held;
    TPacketCom link(false, &HeldCallback::OnPacket, &held);
    ASSERT_TRUE(link.OpenComPort(platform::ToUtf16(path), kBoardBaud));
    // Nothing has arrived yet, so a freshly opened link is drained.
    EXPECT_TRUE(link.Drained()) << "nothing came";
    board.SendPacket({'A', 1});
    held.WaitCalls(1);
    EXPECT_FALSE(link.Drained()) << "a packet is in the callback";
    board.SendPacket({'B', 2});
    // B was sent, but the call for A still holds the reader, so B waits unhandled.
    EXPECT_FALSE(link.Drained()) << "a packet waits behind the callback";
    held.Release();
    // After the release, the second call runs straight through because released_ stays set.
    held.WaitCalls(2);
    // The reader comes back for more at once; the bound only ends a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!link.Drained() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(link.Drained()) << "both packets were handled";
}
