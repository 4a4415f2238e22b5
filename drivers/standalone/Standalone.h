// TStandalone: the driver for running scripts without a controller board.
// Every command succeeds and every measurement reads 0; received data never
// arrives, so reads wait for their time-out.
#pragma once

#include "base/QtxDriver.h"

namespace calvex {

// This is the name GetBoardName reports for this driver.
inline constexpr char16_t kStandaloneBoardName[] = u"Standalone";

// Each command override returns result_ and ignores its arguments, and each reading override
// returns 0.
class TStandalone : public TQtxDriver {
public:
    TStandalone(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board);

    // No manual screen opens for this driver.
    void ShowManualScreen() override {}
    ThwError_t ConfigSupply(int32_t, int32_t, int32_t, bool) override { return result_; }
    ThwError_t ConfigDigitalGroup(int32_t, int32_t, bool) override { return result_; }
    ThwError_t ConfigPwm(int32_t, int32_t, int32_t, bool) override { return result_; }
    ThwError_t ConfigSerial(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                            bool) override { return result_; }
    ThwError_t ConfigCan(int32_t, int32_t, bool, bool) override { return result_; }
    ThwError_t ConfigSpi(int32_t, int32_t, int32_t, int32_t, bool) override { return result_; }
    ThwError_t ConfigRs485(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool) override { return result_; }
    ThwError_t ConfigCounter(int32_t, int32_t, int32_t, bool) override { return result_; }
    ThwError_t ConfigExtIo(int32_t, int32_t, bool) override { return result_; }
    ThwError_t ConfigProgrammer(int32_t, const std::u16string&, int32_t, const std::array<int32_t, 6>&, int32_t, bool,
                                bool) override { return result_; }
    ThwError_t SetSupply(int32_t, bool, bool) override { return result_; }
    ThwError_t SetDigital(int32_t, int32_t, int32_t, int32_t, bool) override { return result_; }
    ThwError_t SetAnalog(int32_t, int32_t, bool) override { return result_; }
    ThwError_t SetPwm(int32_t, bool, bool) override { return result_; }
    ThwError_t ResetCounter(int32_t, bool) override { return result_; }
    ThwError_t I2cStart(int32_t, bool) override { return result_; }
    ThwError_t I2cStop(int32_t, bool) override { return result_; }
    // The out byte is never written, so the caller's variable keeps whatever it held before the
    // call.
    ThwError_t I2cRead(int32_t, uint8_t*, bool) override { return result_; }
    // The flag behind the bool pointer is also left untouched.
    ThwError_t I2cWrite(int32_t, uint8_t, bool*, bool) override { return result_; }
    ThwError_t SetUsb(int32_t, bool, bool) override { return result_; }
    // Every input reads 0.
    TReading TestSupplyCurrent(int32_t, TSample) override { return TReading::Of(0); }
    TReading GetSupplyState(int32_t, TSample) override { return TReading::Of(0); }
    TReading TestDigital(int32_t, TSample) override { return TReading::Of(0); }
    TReading TestAnalog(int32_t, TSample) override { return TReading::Of(0); }
    TReading TestCounter(int32_t, TSample) override { return TReading::Of(0); }
    std::u16string GetBoardName() override { return kStandaloneBoardName; }
    // The written bytes, length and last argument are ignored, and nothing is logged.
    ThwError_t UartWrite(int32_t, const uint8_t*, int32_t, int32_t) override { return result_; }
    ThwError_t Rs485Write(int32_t, const uint8_t*, int32_t, int32_t) override { return result_; }
    ThwError_t CanSend(int32_t, const TCanMessage&, int32_t) override { return result_; }
    ThwError_t SpiTransmit(int32_t, const uint8_t*, int32_t, int32_t) override { return result_; }

private:
    // One constant serves as every command's result, so all commands report kHwOk.
    const ThwError_t result_ = kHwOk;
};

}  // namespace calvex
