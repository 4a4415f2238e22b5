// TQtx80e: the driver of the QTX80E controller board (board-type code 5),
// the networked member of the QTX80 family: a TCP link to port 64000 that
// the scheduler reconnects when the board falls silent, 20 digital inputs,
// re-laid supply, group, serial and analog packets, a PWM frequency per
// channel, one I2C channel (0), one programmer port, two USB ports, and
// one CAN and one SPI channel with their commands and replies.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "qtx80/Qtx80Family.h"
#include "qtx80e/Qtx80eProtocol.h"

namespace calvex {

inline constexpr char16_t kQtx80eBoardName[] = u"QTX80E";

class TQtx80e : public TQtx80Family {
public:
    static constexpr qtx80::TModelTable kModel = {
        .name = kQtx80eBoardName,
        .boardType = 5,
        .digitalInputs = 20,
        .programmerPorts = 1,
        .usbPorts = 2,
        .i2cChannels = 1,
        .pwmSharesFrequency = false,
        .canStatusPoll = true,
        .expansionBoardId = true,
        .descriptionText = false,
        .link = qtx80::TLinkKind::Tcp,
        .boardInfo = qtx80::TBoardInfoLayout::Shared,
        .layout = &qtx80e::kLayout,
    };

    // Connects to port 64000 of the entry's address; without a board entry,
    // or when the board does not answer, there is no link and no scheduler.
    TQtx80e(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board);
    ~TQtx80e() override;

    void BeginRun(int32_t startTick) override;
    ThwError_t ResetBoard() override;
    ThwError_t ConfigCan(int32_t channel, int32_t baud, bool extended, bool wait) override;
    ThwError_t ConfigSpi(int32_t channel, int32_t baud, int32_t clockIdle, int32_t txEdge, bool wait) override;
    int32_t GetSpiCount() override { return 1; }
    int32_t GetCanCount() override { return 1; }
    // One wait, no tries: 0, -1, -4; a message above 8 bytes: -5.
    ThwError_t CanSend(int32_t channel, const TCanMessage& message, int32_t timeoutMs) override;
    // One wait, no tries: 0, -1, -4; above 248 bytes: -20.
    ThwError_t SpiTransmit(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) override;
    // The data that answered the run's last transfer, copied; the bytes
    // stay valid until the next call. None (no transfer in this run, or
    // its data did not come): -22 with count 0.
    ThwError_t SpiReceive(int32_t channel, const uint8_t** bytes, int32_t* count) override;

    TQtxCanChannel& Can() { return can_; }
    TQtxCanChannel* CanChannel() override { return &can_; }
    TQtxSpiChannel& Spi() { return spi_; }

protected:
    bool OnModelMulti(const uint8_t* packet, int32_t length) override;

private:
    static void OnCanChange(int32_t code, void* context);
    static void OnSpiChange(int32_t code, void* context);
    bool OnCanFrame(const uint8_t* packet, int32_t length);
    void OnCanStatus(const uint8_t* packet);
    bool OnSpiData(const uint8_t* packet, int32_t length);

    TQtxCanChannel can_{1};
    TQtxSpiChannel spi_{1};

    // Kept between messages: a short message leaves an earlier one's bytes
    // behind its own on the wire.
    std::mutex canTxLock_;
    uint8_t canTx_[qtx80e::kCanTransmitLength] = {};

    // SpiReceive's copy of the run's last transfer's data; the bytes it
    // hands out stay valid until its next call.
    std::mutex spiLock_;
    std::array<uint8_t, 255> spiOut_{};
};

}  // namespace calvex
