// The tester hardware: the driver a board-type code gets, the callback
// record, CAN limits and the packet waits.
#include <gtest/gtest.h>

#include <mutex>

#include "host/DriverFactory.h"
#include "host/TesterHardware.h"
#include "platform/Text.h"

namespace calvex::test {
namespace {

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
    void WriteLogLine(const std::u16string& text, int32_t kind, int32_t, uint32_t) override {
        Add("Log(" + platform::ToUtf8(text) + "," + std::to_string(kind) + ")");
    }
    void OnSupplyOverload(int32_t supply, int32_t ma) override {
        Add("Overload(" + std::to_string(supply) + "," + std::to_string(ma) + ")");
    }
    void OnUsbVoltageLow(int32_t type) override { Add("UsbLow(" + std::to_string(type) + ")"); }
    void OnCoverOpened() override { Add("CoverOpened"); }
    void OnBoardPlaced(bool placed) override { Add("Placed(" + std::to_string(placed) + ")"); }
    std::u16string GetHexFileOfSlot(int32_t slot) override { return slot == 1 ? u"one.hex" : u""; }
    bool IsBusy() const override { return true; }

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

TEST(DriverChoice, BoardTypeCodesAndWhatIsBuilt) {
    struct Case {
        int32_t code;
        TBoardModel model;
    };
    const Case cases[] = {
        {1, TBoardModel::Qtx80},   {96, TBoardModel::Qtx80},  {3, TBoardModel::Qtx60},
        {4, TBoardModel::Qtx60},   {5, TBoardModel::Qtx80e},  {6, TBoardModel::Standalone},
        {7, TBoardModel::Qtx80u},  {8, TBoardModel::Jigbox},  {10, TBoardModel::Jigbox},
        {80, TBoardModel::Qtx50},  {0, TBoardModel::Dummy},   {2, TBoardModel::Dummy},
        {11, TBoardModel::Dummy},  {79, TBoardModel::Dummy},  {81, TBoardModel::Dummy},
        {95, TBoardModel::Dummy},  {97, TBoardModel::Dummy},  {-1, TBoardModel::Dummy},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.model, ModelOfBoardType(c.code)) << c.code;
        const TBoardModel built = AvailableModel(c.model);
        EXPECT_EQ(c.model == TBoardModel::Standalone ? TBoardModel::Standalone : TBoardModel::Dummy, built) << c.code;
    }
}

class Hardware : public ::testing::Test {
protected:
    std::unique_ptr<TTesterHardware> Make(int32_t code, int32_t kind = ConnectionStandalone) {
        configuration[0].boardType = code;
        configuration[0].connectionKind = kind;
        return std::make_unique<TTesterHardware>(listener, configuration, false);
    }
    RecordingListener listener;
    TesterConfigEntry configuration[2] = {};
};

TEST_F(Hardware, CodesCreateStandaloneOrDummy) {
    auto standalone = Make(6);
    EXPECT_TRUE(standalone->HasDriver());
    EXPECT_TRUE(standalone->IsStandalone());
    EXPECT_EQ(u"Standalone", standalone->GetBoardName());
    for (int32_t code : {1, 96, 2, 97}) {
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
    EXPECT_EQ(0, configuration[0].boardType);
}

TEST_F(Hardware, CallbackRecordReachesTheListener) {
    auto hardware = Make(6);
    const TQtxDriverCallbacks& cb = hardware->Callbacks();
    ASSERT_EQ(hardware.get(), cb.context);
    cb.boardDetectChanged(true, cb.context);
    cb.boardDetectChanged(true, cb.context);  // unchanged: status only
    EXPECT_EQ((std::vector<std::string>{"Placed(1)", "Status(1,0,1,0,Standalone,0)", "Status(1,0,1,0,Standalone,0)"}),
              listener.Take());
    EXPECT_EQ(1, hardware->GetBoardDetect(0));
    cb.statusChanged(17, cb.context);
    EXPECT_EQ(17, hardware->GetModuleId());
    cb.coverState(0, cb.context);
    cb.firmwareInfo(1, 2, 0x0203, cb.context);
    cb.supplyOverload(2, 900, cb.context);
    cb.usbVoltageLow(3, cb.context);
    cb.logLine(u"line", 4, 0, cb.context);
    cb.progress(u"50%", 50, cb.context);
    EXPECT_EQ((std::vector<std::string>{"Status(1,17,1,0,Standalone,0)", "CoverOpened",
                                        "Status(1,17,1,0,Standalone,0)", "Status(1,17,1,0,Standalone,515)",
                                        "Overload(2,900)", "UsbLow(3)", "Log(line,4)", "Progress(50%,50)"}),
              listener.Take());
    EXPECT_EQ(u"one.hex", cb.hexFile(1, cb.context));
    EXPECT_TRUE(cb.testRunning(cb.context));
}

TEST_F(Hardware, CanSendRefusesMoreThanEightBytes) {
    auto hardware = Make(6);
    const uint8_t data[9] = {};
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
    EXPECT_EQ(0, length);
}

TEST_F(Hardware, PacketWaits) {
    auto hardware = Make(6);
    EXPECT_EQ(kHwBadChannel, hardware->WaitPacketReceived(2, 10));
    EXPECT_EQ(kHwBadChannel, hardware->WaitPacketSent(0, 10));
    // The standalone driver reports board type 0: no wait at all.
    EXPECT_EQ(kHwOk, hardware->WaitPacketReceived(1, 60000));
}

}  // namespace
}  // namespace calvex::test
