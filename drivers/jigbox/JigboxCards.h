// The Jigbox cards: TQtx21 (code 8: supply, 4 digital and 4 analog inputs,
// two 4-bit groups, 4 analog outputs, a UART), TQtx22 (code 9: as the QTX21
// without analog outputs and with 2 analog inputs, plus RS485, CAN and
// I2C) and TQtx23 (code 10: 7 digital and 8 analog inputs, one 7-bit group,
// 4 analog outputs, no UART).
#pragma once

#include <memory>

#include "jigbox/QtxCard.h"

namespace calvex {

// A running card's threads call the overrides: each model closes its link
// before its part of the object goes (see TQtxCard::Start).
class TQtx21 final : public TQtxCard {
public:
    TQtx21(const TQtxDriverCallbacks* callbacks, bool fixture, const TesterConfigEntry* board)
        : TQtxCard(kQtx21Shape, callbacks, fixture, board) {}
    ~TQtx21() override { CloseLink(); }
};

class TQtx23 final : public TQtxCard {
public:
    TQtx23(const TQtxDriverCallbacks* callbacks, bool fixture, const TesterConfigEntry* board)
        : TQtxCard(kQtx23Shape, callbacks, fixture, board) {}
    ~TQtx23() override { CloseLink(); }
};

class TQtx22 final : public TQtxCard {
public:
    TQtx22(const TQtxDriverCallbacks* callbacks, bool fixture, const TesterConfigEntry* board);
    ~TQtx22() override { CloseLink(); }

    void BeginRun(int32_t startTick) override;
    ThwError_t ConfigCan(int32_t channel, int32_t baud, bool extended, bool wait) override;
    ThwError_t ConfigRs485(int32_t channel, int32_t baud, int32_t parity, int32_t rxThreshold, int32_t rxTimeout,
                           int32_t eolMode, bool wait) override;
    ThwError_t I2cStart(int32_t channel, bool wait) override;
    ThwError_t I2cStop(int32_t channel, bool wait) override;
    ThwError_t I2cRead(int32_t channel, uint8_t* byte, bool wait) override;
    ThwError_t I2cWrite(int32_t channel, uint8_t byte, bool* acknowledged, bool wait) override;
    int32_t GetRs485BufferSize() override { return card::kMaxSerialData; }
    ThwError_t Rs485Write(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) override;
    ThwError_t Rs485Read(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) override;
    ThwError_t Rs485FlushAll() override;
    ThwError_t Rs485Flush(int32_t channel) override;
    bool Rs485IsEolByte(int32_t channel, uint8_t byte) override;
    int32_t GetRs485EolMode(int32_t channel) override;
    ThwError_t CanSend(int32_t channel, const TCanMessage& message, int32_t timeoutMs) override;
    ThwError_t CanReceive(int32_t channel, int32_t timeoutMs, TCanMessage* message) override;
    ThwError_t CanFlushAll() override;
    ThwError_t CanFlush(int32_t channel) override;
    void ClearCanStatus(int32_t channel) override;
    int32_t GetCanStatus(int32_t channel) override;

    TQtxSerialChannel& Rs485() { return rs485_; }
    TQtxCanChannel& Can() { return can_; }

protected:
    bool OnBusReply(const uint8_t* packet, int32_t length) override;
    void ResetChannels() override;
    std::vector<TQtxIo*> BusChannels() override { return {&rs485_, &can_}; }

private:
    int32_t Channel() const { return Base() + 1; }
    ThwError_t I2c(int32_t channel, card::I2cOperation operation, uint8_t data, bool wait);
    ThwError_t AwaitTransmit(TResponse kind, int32_t timeoutMs);

    TQtxSerialChannel rs485_;
    TQtxCanChannel can_;
};

}  // namespace calvex
