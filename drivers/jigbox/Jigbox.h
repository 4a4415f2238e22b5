// TJigbox: the Jigbox fixture, one driver over up to three cards (QTX21 at
// position 1, QTX22 at 2, QTX23 at 3, whatever their order in the
// configuration). It has no link of its own: it forwards each channel
// operation to the card that owns the number (card n / 100), sums the
// cards' capabilities and merges their reports into one report of the
// fixture. Any card's status change resets every card.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "base/QtxDriver.h"
#include "base/StatusPublisher.h"
#include "jigbox/QtxCard.h"

namespace calvex {

inline constexpr char16_t kJigboxAssemblyName[] = u"Jigbox assembly";
inline constexpr char16_t kJigboxNoCardName[] = u"Internal Error";

class TJigbox final : public TQtxDriver {
public:
    static constexpr int kCards = 3;

    // `entries` ends with an entry of board-type code 0; the first three
    // entries are read. `fixture`: a test head (short labels). The cards
    // start once all of them are built.
    TJigbox(const TQtxDriverCallbacks* callbacks, bool fixture, const TesterConfigEntry* entries);
    ~TJigbox() override;

    // Card 1..3, null for an empty position or another number.
    TQtxCard* GetCard(int32_t card) const;
    int32_t ConfiguredEntries() const { return configured_; }
    // The caption of the tree's top node.
    std::u16string RootCaption() const;

    void BeginRun(int32_t startTick) override;
    void OpenRun() override;
    void CloseRun() override;
    bool RunIsOpen() override;
    bool ConfirmAnswered() override;
    bool ConfirmNotLost() override;
    ThwError_t SetRunState(int32_t state) override;
    ThwError_t ResetBoard() override;
    ThwError_t ConfigSupply(int32_t supply, int32_t mv, int32_t currentLimit, bool wait) override;
    ThwError_t ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) override;
    ThwError_t ConfigPwm(int32_t channel, int32_t hz, int32_t dutyPercent, bool wait) override;
    ThwError_t ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                            int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode,
                            bool wait) override;
    ThwError_t ConfigCan(int32_t channel, int32_t baud, bool extended, bool wait) override;
    ThwError_t ConfigRs485(int32_t channel, int32_t baud, int32_t parity, int32_t rxThreshold, int32_t rxTimeout,
                           int32_t eolMode, bool wait) override;
    ThwError_t ConfigCounter(int32_t channel, int32_t mode, int32_t edge, bool wait) override;
    ThwError_t ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                const std::array<int32_t, 6>& settings, int32_t mode, bool flag, bool extra) override;
    ThwError_t SetSupply(int32_t supply, bool on, bool wait) override;
    ThwError_t SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool wait) override;
    ThwError_t SetAnalog(int32_t channel, int32_t mv, bool wait) override;
    ThwError_t SetPwm(int32_t channel, bool on, bool wait) override;
    ThwError_t ResetCounter(int32_t channel, bool wait) override;
    ThwError_t I2cStart(int32_t channel, bool wait) override;
    ThwError_t I2cStop(int32_t channel, bool wait) override;
    ThwError_t I2cRead(int32_t channel, uint8_t* byte, bool wait) override;
    ThwError_t I2cWrite(int32_t channel, uint8_t byte, bool* acknowledged, bool wait) override;
    TReading TestSupplyCurrent(int32_t supply, TSample sample) override;
    TReading GetSupplyState(int32_t supply, TSample sample) override;
    TReading TestDigital(int32_t input, TSample sample) override;
    TReading TestAnalog(int32_t channel, TSample sample) override;
    TReading TestCounter(int32_t channel, TSample sample) override;
    void ClearMappings() override;
    ThwError_t MapDigitalOut(int32_t group, int32_t bits, const std::u16string& name) override;
    ThwError_t MapDigitalIn(int32_t input, const std::u16string& name) override;
    ThwError_t MapAnalogOut(int32_t channel, const std::u16string& name) override;
    ThwError_t MapAnalogIn(int32_t channel, const std::u16string& name) override;
    std::u16string GetBoardName() override;
    // The first card's: the fixture is a board as long as it holds a card.
    int32_t GetBoardType(int32_t board) override;
    int32_t GetAnalogInputCount() override { return Sum(&TQtxDriver::GetAnalogInputCount); }
    int32_t GetAnalogOutputCount() override { return Sum(&TQtxDriver::GetAnalogOutputCount); }
    int32_t GetDigitalInputCount() override { return Sum(&TQtxDriver::GetDigitalInputCount); }
    int32_t GetDigitalGroupCount() override { return Sum(&TQtxDriver::GetDigitalGroupCount); }
    int32_t GetGroupBitCount(int32_t group) override;
    int32_t GetSupplyCount() override { return Sum(&TQtxDriver::GetSupplyCount); }
    int32_t GetPwmCount() override { return Sum(&TQtxDriver::GetPwmCount); }
    int32_t GetCounterCount() override { return Sum(&TQtxDriver::GetCounterCount); }
    int32_t GetProgrammerPortCount() override { return Sum(&TQtxDriver::GetProgrammerPortCount); }
    int32_t GetSpiCount() override { return Sum(&TQtxDriver::GetSpiCount); }
    int32_t GetI2cCount() override { return Sum(&TQtxDriver::GetI2cCount); }
    int32_t GetRs485Count() override { return Sum(&TQtxDriver::GetRs485Count); }
    int32_t GetCanCount() override { return Sum(&TQtxDriver::GetCanCount); }
    // The cards share these limits; the highest any card has.
    int32_t GetAnalogOutputMaxMv() override { return Highest(&TQtxDriver::GetAnalogOutputMaxMv); }
    int32_t GetSupplyMinMv() override { return Highest(&TQtxDriver::GetSupplyMinMv); }
    int32_t GetSupplyMaxMv() override { return Highest(&TQtxDriver::GetSupplyMaxMv); }
    int32_t GetSupplyRangeMv(int32_t supply) override;
    int32_t GetSupplyMaxCurrent(int32_t supply) override;
    int32_t GetFirmwareVersion(int32_t card) override;
    int32_t GetSerialNumber(int32_t card) override;
    int32_t GetHardwareVersion(int32_t card) override;
    bool GetBoardDetect(int32_t card) override;
    bool IsConnected(int32_t card) override;
    ThwError_t CalibrateSupplyNull(int32_t supply, int32_t card) override;
    ThwError_t CalibrateSupplyFullScale(int32_t supply, int32_t current, int32_t card) override;
    ThwError_t SupplyCalibrationStep5(int32_t supply, int32_t card) override;
    ThwError_t FactoryCalibrate4(int32_t channel, bool flag, int32_t value, int32_t card) override;
    ThwError_t FactoryCalibrate5(int32_t channel, bool flag, int32_t value, int32_t card) override;
    ThwError_t WriteSerialNumber(uint32_t serialNumber, int32_t card) override;
    ThwError_t WriteVref(uint32_t mv, int32_t card) override;
    ThwError_t UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) override;
    ThwError_t UartRead(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) override;
    ThwError_t UartFlushAll() override;
    ThwError_t UartFlush(int32_t channel) override;
    bool UartIsEolByte(int32_t channel, uint8_t byte) override;
    int32_t GetUartEolMode(int32_t channel) override;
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

private:
    struct CardContext {
        TJigbox* fixture = nullptr;
        int index = 0;
    };
    // The fixture's status record, merged from the cards' records.
    struct TRecord {
        bool alive = false;
        int32_t status = 0;
        bool placed = false;
        int32_t cover = 0;
        std::u16string name;
        int32_t serial = 0, firmware = 0;
    };

    // The card that owns number `n` (n / 100 - 1), or null.
    TQtxCard* Owner(int32_t n) const;
    int32_t Sum(int32_t (TQtxDriver::*count)()) const;
    int32_t Highest(int32_t (TQtxDriver::*value)()) const;
    // True when every existing card's value is true (and there is a card).
    bool AllCards(const std::array<std::atomic<bool>, kCards>& values) const;
    void AddCard(int32_t code, const TesterConfigEntry& entry);

    // What the cards report, on their threads.
    static void OnCardStatus(int32_t status, void* context);
    static void OnCardDetect(bool placed, void* context);
    static void OnCardFirmware(int32_t boardType, int32_t hardware, int32_t firmware, void* context);
    static void OnCardOverload(int32_t supply, int32_t ma, void* context);
    static void OnCardUsbLow(int32_t card, void* context);
    static void OnCardCanError(int32_t channel, int32_t bits, void* context);
    static void OnCardLog(std::u16string_view text, int32_t kind, int32_t value, void* context);
    static void OnCardProgress(std::u16string_view text, int32_t value, void* context);
    static void OnCardRecord(bool alive, int32_t status, bool placed, int32_t cover, std::u16string_view name,
                             int32_t serial, int32_t firmware, void* context);
    static void OnCardCover(int32_t state, void* context);
    static std::u16string OnCardHexFile(int32_t port, void* context);
    static int32_t OnCardValue(void* context);
    static void OnCardSerialReceived(void* context);
    static void OnCardSerialSent(void* context);
    static bool OnCardTestRunning(void* context);
    static void OnCardInterrupted(int32_t what, std::u16string_view head, void* context);
    static TJigbox& Fixture(void* context) { return *static_cast<CardContext*>(context)->fixture; }
    static int IndexOf(void* context) { return static_cast<CardContext*>(context)->index; }

    const bool fixture_;
    std::array<CardContext, kCards> contexts_{};
    std::array<TQtxDriverCallbacks, kCards> cardCallbacks_{};
    std::array<std::atomic<bool>, kCards> cardDetect_{};
    std::array<std::atomic<bool>, kCards> cardAlive_{};
    // A card's record changes its marks and reads the other cards' under
    // one lock, so the merged records reach the host in the order they
    // changed.
    TStatusPublisher<TRecord> records_{[this](const TRecord& r) {
        ReportStatusRecord(r.alive, r.status, r.placed, r.cover, r.name, r.serial, r.firmware);
    }};
    // Fixed from the end of construction until every card has stopped.
    std::array<std::unique_ptr<TQtxCard>, kCards> cards_;
    const int32_t configured_;
};

}  // namespace calvex
