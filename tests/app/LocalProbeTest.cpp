#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <set>

#include "controllers/discovery/BoardTable.h"
#include "controllers/discovery/LocalScan.h"
#include "controllers/discovery/ProbeFrame.h"
#include "shared/TesterConfigEntry.h"

namespace {

// The identification frame as a board puts it on its link: 0x0F starts,
// 0x05 escapes the next byte, 0x04 ends; written here from the frame's
// layout, not with the program's parser.
std::vector<uint8_t> IdentificationFrame(uint8_t type, uint32_t serial, const std::string& location,
                                         uint8_t first = 0xFE) {
    std::vector<uint8_t> payload(44, 0);
    payload[0] = first;
    payload[2] = type;
    for (int i = 0; i < 4; ++i) payload[4 + i] = static_cast<uint8_t>(serial >> (8 * i));
    std::copy(location.begin(), location.end(), payload.begin() + 8);
    payload[40] = 0x5A;  // a checksum byte the probe never checks
    std::vector<uint8_t> wire{0x0F, 0x0F};
    for (const uint8_t byte : payload) {
        if (byte == 0x0F || byte == 0x04 || byte == 0x05) wire.push_back(0x05);
        wire.push_back(byte);
    }
    wire.push_back(0x04);
    return wire;
}

// Feeds bytes until the parser stops; the number of bytes fed, or -1.
int FeedUntilStop(TProbeFrame& frame, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        if (frame.Feed(bytes[i])) return static_cast<int>(i + 1);
    return -1;
}

TEST(ProbeFrame, ReadsTheIdentificationFrame) {
    TProbeFrame frame;
    frame.Reset();
    const auto wire = IdentificationFrame(3, 0xFFFFFFF6u, "Line 4");
    EXPECT_EQ(FeedUntilStop(frame, wire), static_cast<int>(wire.size()));
    EXPECT_TRUE(frame.IsIdentification());
    EXPECT_EQ(frame.TypeCode(), 3);
    EXPECT_EQ(frame.SerialNumber(), -10) << "shown as a signed number";
    EXPECT_EQ(frame.Location(), "Line 4");
}

TEST(ProbeFrame, StopsAndVerdicts) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int stopsAfter;
        bool identification;
    };
    std::vector<uint8_t> noise(200, 0x41);
    std::vector<uint8_t> ends(30, 0x04);
    std::vector<uint8_t> longFrame{0x0F, 0xFE};
    longFrame.insert(longFrame.end(), 60, 0x41);
    const Case cases[] = {
        {"first payload byte not 0xFE", {0x0F, 0xFD, 0x01, 0x04}, 4, false},
        {"a short identification frame", {0x0F, 0xFE, 0x04}, 3, true},
        {"0x0F restarts a frame", {0x0F, 0x11, 0x0F, 0xFE, 0x04}, 5, true},
        {"escaped 0x0F is data", {0x0F, 0x05, 0x0F, 0x04}, 4, false},
        {"escaped 0x04 is data", {0x0F, 0xFE, 0x05, 0x04, 0x04}, 5, true},
        {"noise ends after 129 bytes", noise, 130, false},
        {"end bytes outside a frame count double", ends, 22, false},
        {"the 45th payload byte ends the frame", longFrame, 1 + 45, true},
    };
    for (const Case& c : cases) {
        TProbeFrame frame;
        frame.Reset();
        EXPECT_EQ(FeedUntilStop(frame, c.bytes), c.stopsAfter) << c.what;
        EXPECT_EQ(frame.IsIdentification(), c.identification) << c.what;
    }
}

TEST(ProbeFrame, ResetClearsTheWholePayload) {
    TProbeFrame frame;
    frame.Reset();
    FeedUntilStop(frame, IdentificationFrame(4, 77, "Station 12"));
    frame.Reset();
    FeedUntilStop(frame, {0x0F, 0xFE, 0x04});
    EXPECT_EQ(frame.Location(), "");
    EXPECT_EQ(frame.SerialNumber(), 0);
    EXPECT_EQ(frame.TypeCode(), 0);
}

// A pseudo-terminal standing for a serial port with a board behind it.
class FakePort {
public:
    FakePort() {
        char name[256];
        EXPECT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        path_ = name;
        // Raw from the start, so that the board's bytes wait whole for the
        // scan's own open (this end stays open, or they would be dropped).
        termios tio{};
        tcgetattr(slave_, &tio);
        cfmakeraw(&tio);
        tcsetattr(slave_, TCSANOW, &tio);
    }
    ~FakePort() {
        close(slave_);
        close(master_);
    }
    const std::string& Path() const { return path_; }
    void Send(const std::vector<uint8_t>& bytes) const {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

class LocalScanTest : public ::testing::Test {
protected:
    TLocalScan MakeScan() {
        LocalDevices devices;
        devices.listFtdi = [this] { return ftdi; };
        devices.probeFtdi = [this](const std::string& serial, TProbeFrame& frame) {
            probed.insert(serial);
            frame.Reset();
            const auto found = ftdiReplies.find(serial);
            if (found == ftdiReplies.end()) return localprobe::FtdiProbe::kSilent;
            if (found->second.empty()) return localprobe::FtdiProbe::kBusy;
            FeedUntilStop(frame, found->second);
            return localprobe::FtdiProbe::kAnswered;
        };
        devices.comPath = [this](int n) {
            opened.insert(n);
            const auto found = ports.find(n);
            return found == ports.end() ? std::string("/nonexistent/ttyS") + std::to_string(n) : found->second->Path();
        };
        return TLocalScan(
            table, [this](const std::u16string& a) { return configured.count(a) > 0; }, devices);
    }

    TBoardTable table;
    std::map<int, FakePort*> ports;
    std::set<std::u16string> configured;
    std::vector<localprobe::FtdiDevice> ftdi;
    std::map<std::string, std::vector<uint8_t>> ftdiReplies;  // empty: held elsewhere
    std::set<std::string> probed;
    std::set<int> opened;
};

TEST_F(LocalScanTest, FullScanListsAnsweringPortsAndDropsSilentOnes) {
    FakePort answering, silent, shortAfterLong;
    ports = {{3, &answering}, {5, &silent}, {7, &shortAfterLong}};
    answering.Send(IdentificationFrame(1, 4711, "Bench A"));
    shortAfterLong.Send({0x0F, 0xFE, 0x00, 0x08, 0x04});
    DiscoveredBoard stale;
    stale.address = u"COM5";
    table.Put(stale);

    MakeScan().ScanLocalBoards();
    const auto com3 = table.Find(u"COM3");
    ASSERT_TRUE(com3);
    EXPECT_EQ(com3->name, u"4711");
    EXPECT_EQ(com3->location, u"Bench A");
    EXPECT_EQ(com3->typeCode, 1);
    EXPECT_EQ(com3->connectionKind, ConnectionComPort);
    EXPECT_EQ(com3->age, TBoardTable::kNeverExpires);
    EXPECT_FALSE(table.Find(u"COM5")) << "a port where no board answered loses its record";
    const auto com7 = table.Find(u"COM7");
    ASSERT_TRUE(com7);
    EXPECT_EQ(com7->location, u"") << "no bytes of the frame before";
    EXPECT_EQ(com7->typeCode, 8);
}

TEST_F(LocalScanTest, ConfiguredDevicesAreNeverOpenedAndStayOccupied) {
    configured = {u"COM2", u"VEL7"};
    DiscoveredBoard port;
    port.address = u"COM2";
    port.name = u"COM2";
    table.Put(port);
    DiscoveredBoard held;
    held.address = u"VEL7";
    table.Put(held);
    DiscoveredBoard gone;
    gone.address = u"VEL8";
    table.Put(gone);
    ftdi = {{"VEL7", "QTX80B"}};

    MakeScan().ScanLocalBoards();
    EXPECT_EQ(opened.count(2), 0u);
    EXPECT_EQ(probed.count("VEL7"), 0u);
    for (const char16_t* address : {u"COM2", u"VEL7"}) {
        const auto board = table.Find(address);
        ASSERT_TRUE(board);
        EXPECT_TRUE(board->occupied);
        EXPECT_EQ(board->occupiedBy, u"Local");
    }
    EXPECT_FALSE(table.Find(u"VEL8")) << "a local converter that is not configured is purged";

    MakeScan().ScanLocalBoardsDirect();
    EXPECT_EQ(opened.count(2), 0u);
    EXPECT_TRUE(table.Find(u"COM2")->occupied);
}

TEST_F(LocalScanTest, FtdiConverters) {
    ftdi = {
        {"VEL123", "QTX80E board"}, {"VEL124", "QTX80B"}, {"VEL125", "QTX80B"}, {"ABC1", "QTX80B"}, {"VEL9", "Other"}};
    ftdiReplies = {{"VEL124", {}}, {"VEL125", IdentificationFrame(5, 99, "Cell 2")}};
    MakeScan().ScanLocalBoards();
    const auto silent = table.Find(u"VEL123");
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->name, u"123");
    EXPECT_EQ(silent->location, u"Not responding");
    EXPECT_EQ(silent->connectionKind, ConnectionFtdiUsb);
    EXPECT_FALSE(table.Find(u"VEL124")) << "held elsewhere: skipped by the full scan";
    EXPECT_EQ(table.Find(u"VEL125")->name, u"99");
    EXPECT_FALSE(table.Find(u"ABC1"));
    EXPECT_FALSE(table.Find(u"VEL9"));

    MakeScan().ScanLocalBoardsDirect();
    const auto busy = table.Find(u"VEL124");
    ASSERT_TRUE(busy) << "the direct scan lists it";
    EXPECT_TRUE(busy->occupied);
    EXPECT_EQ(busy->occupiedBy, u"Local");
}

TEST_F(LocalScanTest, DirectScanListsPortsWithoutProbing) {
    FakePort present;
    ports = {{4, &present}};
    present.Send(IdentificationFrame(1, 1, "x"));
    DiscoveredBoard vanished;
    vanished.address = u"COM9";
    table.Put(vanished);
    MakeScan().ScanLocalBoardsDirect();
    const auto com4 = table.Find(u"COM4");
    ASSERT_TRUE(com4);
    EXPECT_EQ(com4->name, u"COM4");
    EXPECT_EQ(com4->typeCode, 0) << "no probe in the direct scan";
    EXPECT_FALSE(com4->occupied);
    EXPECT_FALSE(table.Find(u"COM9"));
}

}  // namespace
