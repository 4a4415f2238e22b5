/*
 * Two drivers with no board are put through one shared list of hardware commands: TStandalone must
 * answer each with zero and TQtxDummy with kHwNotSupported. HardwareCommands pairs each command's
 * name with a call on a TQtxDriver, so a failing check names the command it came from. Beside that
 * list, the tests check the calls TStandalone answers as unsupported or empty, its UART read
 * waiting out its timeout, and the dummy's manual screen, which shows only a window attached
 * before the call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "dummy/QtxDummy.h"
#include "platform/Clock.h"
#include "standalone/Standalone.h"

namespace calvex::test {
namespace {

using Call = std::function<int32_t(TQtxDriver&)>;

// The configuration, output, I2C, USB, test and transmit operations.
std::vector<std::pair<const char*, Call>> HardwareCommands() {
    // The lambdas capture nothing, so the values they pass must have static storage; being static
    // also keeps them alive after the vector is returned and the calls run.
    static const std::array<int32_t, 6> six{};
    static const uint8_t bytes[2] = {1, 2};
    return {
        {"ConfigSupply", [](TQtxDriver& d) { return d.ConfigSupply(1, 5000, 100, true); }},
        {"ConfigDigitalGroup", [](TQtxDriver& d) { return d.ConfigDigitalGroup(1, 3300, true); }},
        {"ConfigPwm", [](TQtxDriver& d) { return d.ConfigPwm(1, 1000, 50, true); }},
        {"ConfigSerial", [](TQtxDriver& d) { return d.ConfigSerial(1, 9600, 0, 0, 0, 0, 0, 0, 1, true); }},
        {"ConfigCan", [](TQtxDriver& d) { return d.ConfigCan(1, 500000, true, true); }},
        {"ConfigSpi", [](TQtxDriver& d) { return d.ConfigSpi(1, 1000, 0, 1, true); }},
        {"ConfigRs485", [](TQtxDriver& d) { return d.ConfigRs485(1, 9600, 0, 0, 0, 1, true); }},
        {"ConfigCounter", [](TQtxDriver& d) { return d.ConfigCounter(1, 1, 0, true); }},
        {"ConfigExtIo", [](TQtxDriver& d) { return d.ConfigExtIo(1, 1, true); }},
        {"ConfigProgrammer", [](TQtxDriver& d) { return d.ConfigProgrammer(0, u"PIC", 1, six, 0, false, true); }},
        {"SetSupply", [](TQtxDriver& d) { return d.SetSupply(1, true, true); }},
        {"SetDigital", [](TQtxDriver& d) { return d.SetDigital(1, 0, 3, 5, true); }},
        {"SetAnalog", [](TQtxDriver& d) { return d.SetAnalog(1, 1200, true); }},
        {"SetPwm", [](TQtxDriver& d) { return d.SetPwm(1, true, true); }},
        {"ResetCounter", [](TQtxDriver& d) { return d.ResetCounter(1, true); }},
        {"I2cStart", [](TQtxDriver& d) { return d.I2cStart(1, true); }},
        {"I2cStop", [](TQtxDriver& d) { return d.I2cStop(1, true); }},
        {"I2cRead",
         [](TQtxDriver& d) {
             // The read byte is an output only; the check looks at the status alone.
             uint8_t b;
             return d.I2cRead(1, &b, true);
         }},
        {"I2cWrite",
         [](TQtxDriver& d) {
             // The flag is written by the call, if at all, and never read; only the status counts.
             bool a;
             return d.I2cWrite(1, 3, &a, true);
         }},
        {"SetUsb", [](TQtxDriver& d) { return d.SetUsb(1, true, true); }},
        {"TestSupplyCurrent", [](TQtxDriver& d) { return d.TestSupplyCurrent(1, TSample::Fresh).status; }},
        {"GetSupplyState", [](TQtxDriver& d) { return d.GetSupplyState(1, TSample::Fresh).status; }},
        {"TestDigital", [](TQtxDriver& d) { return d.TestDigital(1, TSample::Fresh).status; }},
        {"TestAnalog", [](TQtxDriver& d) { return d.TestAnalog(1, TSample::Fresh).status; }},
        {"TestCounter", [](TQtxDriver& d) { return d.TestCounter(1, TSample::Fresh).status; }},
        {"UartWrite", [](TQtxDriver& d) { return d.UartWrite(1, bytes, 2, 1000); }},
        {"Rs485Write", [](TQtxDriver& d) { return d.Rs485Write(1, bytes, 2, 1000); }},
        {"CanSend", [](TQtxDriver& d) { return d.CanSend(1, TCanMessage{}, 1000); }},
        {"SpiTransmit", [](TQtxDriver& d) { return d.SpiTransmit(1, bytes, 2, 1000); }},
    };
}

// Null callbacks and a null entry: the standalone driver must still answer every command with
// zero.
TEST(StandaloneTest, EveryHardwareCommandSucceedsWithZero) {
    TStandalone d(nullptr, nullptr);
    for (const auto& [name, call] : HardwareCommands()) EXPECT_EQ(call(d), 0) << name;
}

TEST(StandaloneTest, WhatItDoesNotOverrideKeepsTheBase) {
    TStandalone d(nullptr, nullptr);
    const uint8_t* bytes = nullptr;
    int32_t n = 0;
    EXPECT_EQ(d.GetBoardName(), u"Standalone");
    EXPECT_EQ(d.GetCounterUnit(1), kHwNotSupported);
    EXPECT_EQ(d.SpiReceive(1, &bytes, &n), kHwNotSupported);
    EXPECT_EQ(d.GetSupplyCount(), 0);
    EXPECT_FALSE(d.IsConnected(0));
    d.ShowManualScreen();
}

// A 100 ms read with nothing to receive: at least 95 ms allows for the tick's granularity, under
// 1000 ms catches a wait far past the timeout, and the count must come back as zero bytes read.
TEST(StandaloneTest, SerialReceiveTimesOut) {
    TStandalone d(nullptr, nullptr);
    uint8_t buffer[16];
    int32_t n = 16;
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(d.UartRead(1, 100, buffer, &n, 0), kHwRxTimeout);
    const uint32_t took = platform::TickCount() - start;
    EXPECT_GE(took, 95u);
    EXPECT_LT(took, 1000u);
    EXPECT_EQ(n, 0);
}

TEST(QtxDummyTest, EveryHardwareCommandIsNotSupported) {
    TQtxDummy d(nullptr, nullptr);
    for (const auto& [name, call] : HardwareCommands()) EXPECT_EQ(call(d), kHwNotSupported) << name;
    EXPECT_TRUE(d.GetBoardName().empty());
    EXPECT_EQ(d.GetFirmwareVersion(0), 0);
}

// Holds a reference to the caller's counter, so the counter must outlive the window, which the
// driver keeps once attached.
struct CountingWindow : TDriverWindow {
    explicit CountingWindow(int& shown) : shown(shown) {}
    void Show() override { ++shown; }
    int& shown;
};

// The first ShowManualScreen has no window to show and must not count; only the call after
// AttachWindow does, so the count ends at 1.
TEST(QtxDummyTest, ManualScreenShowsTheAttachedWindow) {
    int shown = 0;
    TQtxDummy d(nullptr, nullptr);
    d.ShowManualScreen();
    d.AttachWindow(std::make_unique<CountingWindow>(shown));
    d.ShowManualScreen();
    EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace calvex::test
