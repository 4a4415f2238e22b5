// The tester hardware: the driver a board-type code gets, the callback
// record, CAN limits and the packet waits.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>

#include "FirmwareFiles.h"
#include "host/EngineVersion.h"
#include "host/FirmwareCheck.h"
#include "host/TesterHardware.h"
#include "platform/Text.h"

namespace calvex::test {
namespace {

// Each callback becomes one text event under the mutex. The status event leaves out the serial
// number. Only slot 1 has a host hex file, and IsBusy always answers true.
class RecordingListener : public IHardwareListener {
public:
    void ReportStatus(int32_t connected, int32_t moduleId, int32_t placed, int32_t cover, const std::u16string& name,
                      int32_t serial, int32_t firmware) override {
        Add("Status(" + std::to_string(connected) + "," + std::to_string(moduleId) + "," + std::to_string(placed) +
            "," + std::to_string(cover) + "," + platform::ToUtf8(name) + "," + std::to_string(firmware) + ")");
    }
    void ReportProgress(const std::u16string& text, int32_t value) override {
        Add("Progress(" + platform::ToUtf8(text) + "," + std::to_string(value) + ")");
    }
    void ReportFirmwareNotice(const std::vector<std::u16string>& lines) override {
        for (const std::u16string& line : lines) Add("Firmware(" + platform::ToUtf8(line) + ")");
    }
    void WriteLogLine(const std::u16string& text, int32_t kind, int32_t, uint32_t) override {
        Add("Log(" + platform::ToUtf8(text) + "," + std::to_string(kind) + ")");
    }
    void OnSupplyOverload(int32_t supply, int32_t ma) override {
        Add("Overload(" + std::to_string(supply) + "," + std::to_string(ma) + ")");
    }
    void OnUsbVoltageLow(int32_t type) override { Add("UsbLow(" + std::to_string(type) + ")"); }
    void OnCoverOpened() override { Add("CoverOpened"); }
    void OnBoardPlaced(bool placed) override { Add("Placed(" + std::to_string(placed) + ")"); }
    void OnBoardInterrupted(const std::u16string& text) override { Add("Interrupted(" + platform::ToUtf8(text) + ")"); }
    std::u16string GetHexFileOfSlot(int32_t slot) override { return slot == 1 ? u"one.hex" : u""; }
    bool IsBusy() const override { return true; }

    // Each call returns only the events added since the previous call, because exchange empties
    // the list.
    std::vector<std::string> Take() {
        std::lock_guard lock(lock_);
        return std::exchange(events_, {});
    }

private:
    void Add(std::string event) {
        std::lock_guard lock(lock_);
        events_.push_back(std::move(event));
    }
    std::mutex lock_;
    std::vector<std::string> events_;
};

// The listener and the configuration are shared by every object Make builds in one test. The
// second entry stays zeroed.
class Hardware : public ::testing::Test {
protected:
    // Make writes into the fixture's configuration, so a test can read back what the constructor
    // did to entry 0.
    std::unique_ptr<TTesterHardware> Make(int32_t code, int32_t kind = ConnectionStandalone) {
        configuration[0].boardType = code;
        configuration[0].connectionKind = kind;
        return std::make_unique<TTesterHardware>(listener, configuration, false);
    }
    RecordingListener listener;
    TesterConfigEntry configuration[2] = {};
};

TEST_F(Hardware, CodesCreateTheirDriverOrTheDummy) {
    auto standalone = Make(6);
    EXPECT_TRUE(standalone->HasDriver());
    EXPECT_TRUE(standalone->IsStandalone());
    EXPECT_EQ(u"Standalone", standalone->GetBoardName());
    for (int32_t code : {1, 96}) EXPECT_EQ(u"QTX80B", Make(code)->GetBoardName()) << code;
    EXPECT_EQ(u"QTX80E", Make(5)->GetBoardName());
    EXPECT_EQ(u"QTX80U", Make(7)->GetBoardName());
    for (int32_t code : {3, 4}) EXPECT_EQ(u"QTX60", Make(code)->GetBoardName()) << code;
    EXPECT_EQ(u"QTX50", Make(80)->GetBoardName());
    EXPECT_EQ(u"QTX21", Make(8)->GetBoardName());  // a fixture of one card
    // Codes 2 and 97 get a dummy driver: it exists, is not standalone, has no board name, and
    // refuses supply configuration.
    for (int32_t code : {2, 97}) {
        auto dummy = Make(code);
        EXPECT_TRUE(dummy->HasDriver()) << code;
        EXPECT_FALSE(dummy->IsStandalone()) << code;
        EXPECT_EQ(u"", dummy->GetBoardName()) << code;
        EXPECT_EQ(kHwNotSupported, dummy->ConfigSupply(1, 5000, 100)) << code;
    }
}

TEST_F(Hardware, CodeZeroWithoutLinkKindStaysZero) {
    auto hardware = Make(0, ConnectionStandalone);
    EXPECT_TRUE(hardware->HasDriver());
    // With code 0 and a standalone link, the constructor leaves the board-type code at 0 in the
    // configuration.
    EXPECT_EQ(0, configuration[0].boardType);
}

TEST_F(Hardware, CallbackRecordReachesTheListener) {
    auto hardware = Make(6);
    const TQtxDriverCallbacks& cb = hardware->Callbacks();
    // The context of the callback record is the hardware object itself, and each callback receives
    // it back as its last argument.
    ASSERT_EQ(hardware.get(), cb.context);
    cb.boardDetectChanged(true, cb.context);
    // The second detection with the same value sends no second Placed event, but it still sends a
    // status report.
    cb.boardDetectChanged(true, cb.context);  // unchanged: status only
    EXPECT_EQ((std::vector<std::string>{"Placed(1)", "Status(0,0,1,0,Standalone,0)", "Status(0,0,1,0,Standalone,0)"}),
              listener.Take());
    EXPECT_EQ(1, hardware->GetBoardDetect(0));
    cb.statusChanged(17, cb.context);
    EXPECT_EQ(17, hardware->GetModuleId());
    // Cover state 0 gives CoverOpened followed by a status whose cover field is still 0.
    cb.coverState(0, cb.context);
    // Firmware 0x0203 shows in the status as 2*256+3 = 515.
    cb.firmwareInfo(1, 2, 0x0203, cb.context);
    cb.supplyOverload(2, 900, cb.context);
    cb.usbVoltageLow(3, cb.context);
    cb.logLine(u"line", 4, 0, cb.context);
    cb.progress(u"50%", 50, cb.context);
    EXPECT_EQ((std::vector<std::string>{"Status(0,17,1,0,Standalone,0)", "CoverOpened", "Status(0,17,1,0,Standalone,0)",
                                        "Status(0,17,1,0,Standalone,515)", "Overload(2,900)", "UsbLow(3)",
                                        "Log(line,4)", "Progress(50%,50)"}),
              listener.Take());
    EXPECT_EQ(u"one.hex", cb.hexFile(1, cb.context));
    // testRunning passes through the listener's IsBusy, which is always true here.
    EXPECT_TRUE(cb.testRunning(cb.context));
}

// A board's reports say connected only while its scheduler last reported
// the link alive: a report that comes before any answer (the QTX60's own
// cover state) does not make a silent board connected.
TEST_F(Hardware, ConnectedFollowsTheLinkStateTheDriverReported) {
    auto hardware = Make(6);
    const TQtxDriverCallbacks& cb = hardware->Callbacks();
    // These calls alternate cover reports with link records: connected is 0 before any record, 1
    // after a record with true, and 0 again after a record with false.
    cb.coverState(-1, cb.context);
    cb.statusRecord(true, 0, false, -1, u"Standalone", 7, 0, cb.context);
    cb.coverState(-1, cb.context);
    cb.statusRecord(false, 0, false, -1, u"Standalone", 7, 0, cb.context);
    cb.coverState(-1, cb.context);
    EXPECT_EQ((std::vector<std::string>{"Status(0,0,0,-1,Standalone,0)", "Status(1,0,0,-1,Standalone,0)",
                                        "Status(1,0,0,-1,Standalone,0)", "Status(0,0,0,-1,Standalone,0)",
                                        "Status(0,0,0,-1,Standalone,0)"}),
              listener.Take());
}

TEST_F(Hardware, InterruptionNamesTheHead) {
    auto hardware = Make(6);
    const TQtxDriverCallbacks& cb = hardware->Callbacks();
    // The interruption text names the head as passed in, followed by a sentence that depends on
    // the interruption kind.
    cb.interrupted(static_cast<int32_t>(TInterruption::LinkLost), u"QTX21 (VEL5001)", cb.context);
    cb.interrupted(static_cast<int32_t>(TInterruption::BoardReset), u"QTX60 (COM3)", cb.context);
    EXPECT_EQ((std::vector<std::string>{
                  "Interrupted(Test head QTX21 (VEL5001): the link to the board was lost during the test; what the "
                  "test set on the board may be gone)",
                  "Interrupted(Test head QTX60 (COM3): the board was reset during the test; what the test set on the "
                  "board is gone)"}),
              listener.Take());
}

TEST_F(Hardware, CanSendRefusesMoreThanEightBytes) {
    auto hardware = Make(6);
    const uint8_t data[9] = {};
    // Lengths from 0 to 8 are valid, so both 9 and -1 give kHwBadValue.
    EXPECT_EQ(kHwBadValue, hardware->CanSend(0, 0x123, data, 9, 1000));
    EXPECT_EQ(kHwBadValue, hardware->CanSend(0, 0x123, data, -1, 1000));
    EXPECT_EQ(kHwOk, hardware->CanSend(0, 0x123, data, 8, 1000));
}

TEST_F(Hardware, CanReceiveFailureReportsNoData) {
    auto hardware = Make(2);  // the dummy receives nothing
    uint8_t data[8];
    int32_t length = 5;
    uint32_t id = 0;
    EXPECT_NE(kHwOk, hardware->CanReceive(0, 10, data, 8, &length, &id));
    // A failed receive sets length to 0, even though it held 5 on entry.
    EXPECT_EQ(0, length);
}

TEST_F(Hardware, ProgramTakesTheHostFileAndFindsNoProgrammer) {
    auto hardware = Make(6);
    struct Case { int32_t slot; const char16_t* file; bool production; ThwError_t result; const char16_t* fileAfter; };
    // An empty file with no host file gives kHwNoHexFile. With production on, slot 1 takes the
    // host's "one.hex". With production off, the caller's file is kept. Slot 0 gives
    // kHwNoProgrammer rather than kHwBadChannel.
    for (const Case& c : {Case{1, u"", false, kHwNoHexFile, u""}, Case{2, u"", true, kHwNoHexFile, u""},
                          Case{1, u"own.hex", true, kHwBadChannel, u"one.hex"},  // the host's file of slot 1
                          Case{1, u"own.hex", false, kHwBadChannel, u"own.hex"},
                          Case{0, u"lpc.hex", false, kHwNoProgrammer, u"lpc.hex"}}) {
        std::u16string file = c.file;
        EXPECT_EQ(hardware->Program(c.slot, file, c.production), c.result) << c.slot;
        EXPECT_EQ(file, c.fileAfter) << c.slot;
    }
}

TEST_F(Hardware, PacketWaits) {
    auto hardware = Make(6);
    // Channel 2 is refused for a receive wait and channel 0 for a send wait, while channel 1 is
    // accepted.
    EXPECT_EQ(kHwBadChannel, hardware->WaitPacketReceived(2, 10));
    EXPECT_EQ(kHwBadChannel, hardware->WaitPacketSent(0, 10));
    // The standalone driver reports board type 0: no wait at all.
    EXPECT_EQ(kHwOk, hardware->WaitPacketReceived(1, 60000));
}

// The check runs once per process: this is the only test that reports a
// version the file table knows. Engine 5.3 needs QTX80E firmware 1.5 at
// least, so a board with 1.4 is too old for it.
TEST_F(Hardware, FirmwareNoticeOncePerProcess) {
    auto hardware = Make(6);
    const TQtxDriverCallbacks& cb = hardware->Callbacks();
    // 0x104 appears in the status as 256+4 = 260. The second identical call gives that status
    // again but no notice lines.
    cb.firmwareInfo(5, 0x20, 0x104, cb.context);
    cb.firmwareInfo(5, 0x20, 0x104, cb.context);
    const std::string stars(59, '*');
    EXPECT_EQ(listener.Take(),
              (std::vector<std::string>{
                  "Status(0,0,0,0,Standalone,260)", "Firmware()", "Firmware(" + stars + ")",
                  "Firmware(* Current controller board firmware is too old\n* for this version of the Calvex.)",
                  "Firmware(*)", "Firmware(*)",
                  "Firmware(* Use file 'QTX80E-10 V1.6.hex' for the update.\n* (via menu 'Settings->Firmware Update'))",
                  "Firmware(" + stars + ")", "Status(0,0,0,0,Standalone,260)"}));
}

TEST(EngineVersion, IsFiveThree) {
    int major = 0, minor = 0;
    // At least the major and minor numbers, followed by a dot, must parse from the version string.
    ASSERT_EQ(std::sscanf(platform::ToUtf8(EngineVersion()).c_str(), "%d.%d.", &major, &minor), 2);
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 3);
}

TEST(FirmwareCheck, VerdictByDeliveredVersion) {
    struct Case { int32_t kind, hardware, delivered; int verdict; };  // -2: no file known
    // For kind 1 and hardware 0x21, the minimum is 0x217 and the file version is 0x21C. So 0x216
    // is too old, 0x217 is an update, 0x21C is current and 0x300 is newer. Kind 5 follows the same
    // pattern with 0x105 and 0x106.
    for (const Case& c : {Case{1, 0x21, 0x216, kFirmwareTooOld}, Case{1, 0x21, 0x217, kFirmwareUpdateAvailable},
                          Case{1, 0x21, 0x21C, kFirmwareCurrent}, Case{1, 0x21, 0x300, kFirmwareNewer},
                          Case{1, 0x20, 0x100, -2}, Case{9, 0, 0x100, -2}, Case{3, 0, 0x1FF, kFirmwareTooOld},
                          Case{7, 0x10, 0x102, kFirmwareCurrent}, Case{5, 0x20, 0x104, kFirmwareTooOld},
                          Case{5, 0x20, 0x105, kFirmwareUpdateAvailable}, Case{5, 0x20, 0x106, kFirmwareCurrent}}) {
        const auto verdict = CheckFirmware(EngineVersion(), c.kind, c.hardware, c.delivered);
        // A missing verdict is mapped to -2, so an empty result can be checked as a table value.
        EXPECT_EQ(verdict ? static_cast<int>(verdict->kind) : -2, c.verdict) << c.kind << " " << c.delivered;
    }
    // A negative delivered version compares as a large unsigned one.
    EXPECT_EQ(CheckFirmware(u"1.0", 1, 0x21, -1)->kind, kFirmwareNewer);
}

TEST(FirmwareCheck, FileNamesAndMinimumsByBoard) {
    struct Case { const char16_t* engine; int32_t kind, hardware, result, minimum; const char16_t* file; };
    // The return value is the version of the named file. Engine "1.0" picks an older file and a
    // lower minimum for the same board. A known board without a file gives 0, an empty name and
    // minimum 0.
    for (const Case& c : {Case{u"5.3", 1, 0x21, 0x21C, 0x217, u"QTX80B-21 V2.28.hex"},
                          Case{u"5.3", 5, 0x20, 0x106, 0x105, u"QTX80E-10 V1.6.hex"},
                          Case{u"1.0", 5, 0x20, 0x105, 0x102, u"QTX80E-10 V1.5.hex"},
                          Case{u"5.3", 7, 0x10, 0x102, 0x101, u"QTX80U-10 V1.2.hex"},
                          Case{u"5.3", 3, 0, 0x200, 0x200, u"QTX50.hex"},
                          Case{u"5.3", 1, 0x20, 0, 0, u""},
                          Case{u"5.3", 2, 0, 0, -1, u"unchanged"},
                          Case{u"9.1", 1, 0x21, 0, -1, u"unchanged"},   // beyond the table
                          Case{u"five", 1, 0x21, 0, -1, u"unchanged"}}) {
        // These sentinels show that an unknown kind, an engine beyond the table, or an engine that
        // does not parse leaves both outputs untouched.
        std::u16string file = u"unchanged";
        int32_t minimum = -1;
        EXPECT_EQ(GetFirmwareFileName(c.engine, c.kind, c.hardware, file, minimum), c.result) << c.kind;
        EXPECT_EQ(minimum, c.minimum) << c.kind;
        EXPECT_EQ(file, c.file) << c.kind;
    }
}

}  // namespace
}  // namespace calvex::test
