// TQtx80Family: the code the members of the QTX80 family share (QTX80,
// QTX80E, QTX80U): 3 supplies (the third with an expansion board), 6
// digital output groups, 16 analog inputs and outputs, 5 counters, 2 PWM
// outputs, one UART with the automatic serial-field packets, one I2C bus
// and an extension bus of up to 32 input and 32 output bytes. Each
// operation becomes one lettered command packet; replies are decoded into
// the board's I/O objects on the link's receive thread. Where the members
// differ in data (counts, link, re-laid packets, extra poll and replies)
// the model's row (TModelTable) says so.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qtx80/LetteredBoard.h"
#include "qtx80/Qtx80ModelTable.h"
#include "qtx80/Qtx80Protocol.h"

namespace calvex {

class TQtx80Family : public TLetteredBoard {
public:
    static constexpr int kSupplies = 3;
    static constexpr int kAnalogInputs = 16;
    static constexpr int kGroups = 6;
    static constexpr int kAnalogOutputs = 16;
    static constexpr int kPwmOutputs = 2;
    static constexpr int kCounters = 5;
    static constexpr int32_t kMaxSupplyMv = 24000;
    static constexpr int32_t kMaxAnalogMv = 24000;
    // An output group's voltage spans what the supplies give.
    static constexpr int32_t kMaxGroupMv = 24000;
    static constexpr int32_t kMaxDutyPercent = 100;

    ~TQtx80Family() override;

    void BeginRun(int32_t startTick) override;
    ThwError_t ResetBoard() override;
    ThwError_t ConfigPwm(int32_t channel, int32_t hz, int32_t dutyPercent, bool wait) override;
    ThwError_t ConfigCounter(int32_t counter, int32_t mode, int32_t edge, bool wait) override;
    ThwError_t SetSupply(int32_t supply, bool on, bool wait) override;
    ThwError_t SetPwm(int32_t channel, bool on, bool wait) override;
    ThwError_t ResetCounter(int32_t counter, bool wait) override;
    ThwError_t I2cStart(int32_t channel, bool wait) override;
    ThwError_t I2cStop(int32_t channel, bool wait) override;
    ThwError_t I2cRead(int32_t channel, uint8_t* byte, bool wait) override;
    ThwError_t I2cWrite(int32_t channel, uint8_t byte, bool* acknowledged, bool wait) override;
    // Tries as every command; a port the board does not have: -2.
    ThwError_t SetUsb(int32_t port, bool on, bool wait) override;
    TReading GetSupplyState(int32_t supply, TSample sample) override;
    TReading TestCounter(int32_t counter, TSample sample) override;
    int32_t GetCounterUnit(int32_t counter) override;
    void DispatchReply(const uint8_t* packet, int32_t length) override;
    std::u16string GetBoardName() override { return model_.name; }
    int32_t GetSupplyCount() override { return HasExpansionBoard() ? 3 : 2; }
    int32_t GetPwmCount() override { return kPwmOutputs; }
    // One although the counter operations take counters 1 to 5.
    int32_t GetCounterCount() override { return 1; }
    int32_t GetProgrammerPortCount() override { return model_.programmerPorts; }
    int32_t GetSpiCount() override { return 0; }
    int32_t GetI2cCount() override { return 1; }
    int32_t GetCanCount() override { return 0; }
    bool HasExpansionBoard() override { return expansionField_.load() == 1; }

    // One 'm' 8 for `port`, awaited with `wait`: 1 acknowledged (or not
    // awaited), 2 aborted, 0 no acknowledgement within a second. The
    // window's USB check boxes call it without waiting.
    int32_t SendUsbSwitch(int32_t port, bool on, bool wait);

    // ---- The board window's hand controls: queued, never awaited ----
    // The location text, cut to whole characters.
    void WriteDescription(const std::u16string& text);
    void RequestDescription();

    // ---- The board's further I/O objects and state, for the window and the tests ----
    TQtxPwmOutput& Pwm(int n) { return *pwms_.at(static_cast<size_t>(n - 1)); }
    TQtxCounter& Counter(int n) { return *counters_.at(static_cast<size_t>(n - 1)); }
    TQtxUsb& Usb(int n) { return *usbPorts_.at(static_cast<size_t>(n - 1)); }
    std::u16string Description() const;
    const qtx80::TModelTable& Model() const { return model_; }
    // The CAN channel of the members that have one.
    virtual TQtxCanChannel* CanChannel() { return nullptr; }

protected:
    // The I/O objects exist once it returns; the model's constructor opens
    // the link (OpenBoardLink) when its own members exist too, so that the
    // reader thread never reaches a half-built driver.
    TQtx80Family(const qtx80::TModelTable& model, const TQtxDriverCallbacks* callbacks,
                 const TesterConfigEntry* board);
    // The row's link to `board`; without a board entry there is no link.
    void OpenBoardLink(const TesterConfigEntry* board);

    // An 'm' reply of a sub-command the family does not know: true when
    // the model took it (it is then acknowledged).
    virtual bool OnModelMulti(const uint8_t* packet, int32_t length) { return false; }

private:
    ThwError_t I2c(int32_t channel, qtx80::I2cOperation operation, uint8_t data, bool wait);

    // Replies (receive thread).
    void OnInputReport(const uint8_t* packet);
    bool OnMulti(const uint8_t* packet, int32_t length);
    void OnBoardInfo(const uint8_t* packet, int32_t length);

    const qtx80::TModelTable& model_;
    std::vector<std::unique_ptr<TQtxPwmOutput>> pwms_;
    std::vector<std::unique_ptr<TQtxCounter>> counters_;
    std::vector<std::unique_ptr<TQtxUsb>> usbPorts_;

    mutable std::mutex descriptionLock_;
    std::u16string description_;
};

}  // namespace calvex
