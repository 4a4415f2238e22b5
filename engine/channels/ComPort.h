// TComPort: a script channel over a PC serial port. The channel number is the
// COM number; the settings map it to a device (see SerialDevicePath).
#pragma once

#include <string>

#include "channels/PortCommunication.h"

namespace calvex {

class TComPort final : public TPortCommunication {
public:
    static constexpr int kOpenAttempts = 10;
    static constexpr int kAttemptPauseMs = 100;

    explicit TComPort(int32_t ringSize = kRingSize);
    ~TComPort() override;

    // Whether a line can be set as written: a baud rate above 0, 5 to 8
    // data bits, 1 or 2 stop bits. Another number would be changed on its
    // way to the line.
    static bool LineFits(int32_t baud, int32_t dataBits, int32_t stopBits);

    // Opens COM<port> exclusively, as every opener of a serial device does
    // (platform/SerialDevice.h; up to kOpenAttempts tries, kAttemptPauseMs
    // apart; every open settles that long) and sets it raw with the given
    // line settings: 0, kBadValue for settings the line cannot take (nothing
    // is opened), kComOpenFailed, or kAborted during a pause.
    // `parity`: 0 none, 1 odd, 2 even, another value keeps the device's.
    int32_t Open(int32_t port, int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits, int32_t eolMode);
    // 0, kComOpenFailed when the port is not open, kComWriteFailed.
    int32_t Send(const uint8_t* data, int32_t length) override;

    const std::string& DevicePath() const { return devicePath_; }

private:
    bool Configure(int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits);
    void Receive();

    std::string devicePath_;
    int fd_ = -1;
};

}  // namespace calvex
