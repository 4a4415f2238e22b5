// TQtx60: the driver of the QTX60 controller board (board-type codes 3 and
// 4), the smaller sibling of the QTX80 on the same lettered commands:
// 2 supplies, 5 digital output groups (4 x 4 bits, 1 x 8), 20 digital and
// 8 analog inputs, 8 analog outputs, one UART, 2 programmer ports and the
// extension bus. No PWM, counter or I2C operations. Its link is always the
// FTDI USB device. A reading that waits for fresh data first waits for a
// supply switch still in flight, so that it sees the switched supply.
#pragma once

#include <atomic>
#include <string>

#include "qtx80/LetteredBoard.h"

namespace calvex {

inline constexpr char16_t kQtx60BoardName[] = u"QTX60";
// A QTX60 board that reports board type 3 is the older board of that name.
inline constexpr char16_t kQtx60Type3Name[] = u"QTX50";

class TQtx60 : public TLetteredBoard {
public:
    static constexpr int32_t kInitialBoardType = 4;
    static constexpr int32_t kType3Board = 3;
    static constexpr int kSupplies = 2;
    static constexpr int kDigitalInputs = 20;
    static constexpr int kAnalogInputs = 8;
    static constexpr int kGroups = 5;
    static constexpr int kAnalogOutputs = 8;
    static constexpr int kBaud = 76800;
    static constexpr int32_t kMaxSupplyMv = 15000;
    // A request of more watts is cut to this many.
    static constexpr int32_t kLimitedWatts = kMaxSupplyWatts;
    static constexpr int32_t kMaxAnalogMv = 15000;
    // An output group's voltage spans what the supplies give.
    static constexpr int32_t kMaxGroupMv = 15000;

    // Opens the FTDI USB device named by `board`; without a board entry
    // there is no link.
    TQtx60(const TQtxDriverCallbacks* callbacks, const TesterConfigEntry* board);
    ~TQtx60() override;

    void BeginRun(int32_t startTick) override;
    ThwError_t ResetBoard() override;
    ThwError_t SetSupply(int32_t supply, bool on, bool wait) override;
    void DispatchReply(const uint8_t* packet, int32_t length) override;
    std::u16string GetBoardName() override;
    int32_t GetSupplyCount() override { return kSupplies; }
    int32_t GetCounterCount() override { return 1; }
    int32_t GetProgrammerPortCount() override { return 2; }

    // True once after each BeginRun: the window clears its traffic log.
    bool TakeClearLog() { return clearLog_.exchange(false); }
    // The sizes of the board's UART buffers from its last status reply.
    int32_t UartTxBufferBytes() const { return statusByte17_.load(); }
    int32_t UartRxBufferBytes() const { return statusByte18_.load(); }

protected:
    // A fresh reading: the supply switch in flight, then the report.
    ThwError_t AwaitReport(TResponse kind, TSample sample, int32_t channel = 0) override;

private:
    // Replies (receive thread).
    void OnInputReport(const uint8_t* packet);
    void OnBoardInfo(const uint8_t* packet);

    std::atomic<bool> clearLog_{false};
};

}  // namespace calvex
