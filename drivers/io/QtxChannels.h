// The communication channels: UART/RS485, CAN and SPI. Each keeps a
// traffic log that the driver's threads append to (while logging is on)
// and the window takes out.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <vector>

#include "io/QtxIo.h"

namespace calvex {

struct TTrafficEntry {
    bool sent = false;
    std::vector<uint8_t> bytes;
    int32_t timeMs = 0;
    // A CAN frame's identifier, all 32 bits; none for a byte entry.
    std::optional<uint32_t> identifier;
};

class TQtxComChannel : public TQtxIo {
public:
    // Entries beyond this are dropped oldest first until the window takes them.
    static constexpr size_t kMaxLogEntries = 4096;
    // The data an entry keeps; longer traffic is cut.
    static constexpr int32_t kMaxLogBytes = 100;
    static constexpr int32_t kMaxCanLogBytes = 8;

    using TQtxIo::TQtxIo;
    // Whether a bit rate can go out: every packet carries it as an unsigned
    // count, so a negative one would reach the board as another rate.
    static constexpr bool RateFits(int32_t bitsPerSecond) { return bitsPerSecond >= 0; }
    virtual void LogTx(const uint8_t* bytes, int32_t count, int32_t timeMs);
    virtual void LogRx(const uint8_t* bytes, int32_t count, int32_t timeMs);
    // Hands the entries logged so far to the window and empties the log.
    std::deque<TTrafficEntry> TakeLog();
    virtual void SetLogging(bool on) { logging_.store(on); }
    bool Logging() const { return logging_.load(); }
    virtual void RefreshTerminal() {}
    // The interface's name ("UART", "RS485", "CAN", "SPI").
    virtual std::u16string InterfaceName() const = 0;
    // "%s %s Terminal" with the interface and the channel's label.
    std::u16string TerminalCaption() const;

protected:
    void Append(TTrafficEntry entry);

private:
    std::atomic<bool> logging_{false};
    std::mutex logLock_;
    std::deque<TTrafficEntry> log_;
};

// End-of-line modes of a serial channel.
enum TEolMode : int32_t {
    kEolNone = 0x00,
    kEolCr = 0x11,
    kEolCrRxAny = 0x31,
    kEolLf = 0x22,
    kEolLfRxAny = 0x32,
    kEolCrLf = 0x33,
};

class TQtxSerialChannel : public TQtxComChannel {
public:
    static constexpr int kMaxEolBytes = 3;
    // The receive threshold and time-out each travel in one byte.
    static constexpr int32_t kMaxRxField = 255;
    enum Row { kBaud = 1, kParity, kTermMode, kStxMode, kTxMode, kRxMode, kRxThreshold, kRxTimeout };

    struct Config {
        int32_t baud = 9600;
        int32_t parity = 0;  // 0 none, 1 odd, 2 even
        int32_t txMode = 1;  // 1 automatic
        int32_t rxMode = 1;
        int32_t rxThreshold = 32;  // bytes
        int32_t rxTimeout = 10;    // ms
        int32_t stxMode = 0;
        int32_t eolMode = kEolCrLf;
        bool operator==(const Config&) const = default;
    };
    struct EolBytes {
        std::array<uint8_t, kMaxEolBytes> bytes{};
        int count = 0;
    };

    // Whether both receive settings fit their byte: one that does not would go out cut.
    static constexpr bool RxFieldsFit(int32_t rxThreshold, int32_t rxTimeout) {
        return rxThreshold >= 0 && rxThreshold <= kMaxRxField && rxTimeout >= 0 && rxTimeout <= kMaxRxField;
    }

    TQtxSerialChannel(int32_t number, TIoBinding binding = TIoBinding::Controls, TQtxDriver* driver = nullptr,
                      bool isRs485 = false);

    // Stores all and rebuilds the end-of-line bytes from the mode; an
    // unknown mode leaves the bytes as they were.
    void SetConfig(const Config& config);
    Config GetConfig() const;
    int32_t TxMode() const;
    int32_t RxMode() const;
    int32_t EolMode() const;
    bool IsRxEolByte(uint8_t byte) const;
    // Bytes appended to sent text.
    EolBytes TxEol() const;
    bool IsRs485() const { return isRs485_; }

    // Received packets (the receive thread counts, the terminal shows them).
    void CountPacket(bool good);
    void CountOverflow() { overflows_.fetch_add(1); }
    // The terminal's "Reset": packets, mismatches, overflows.
    void ResetCounters();
    int32_t Packets() const { return packets_.load(); }
    int32_t PacketErrors() const { return packetErrors_.load(); }
    int32_t Overflows() const { return overflows_.load(); }
    bool LastPacketGood() const { return lastPacketGood_.load(); }

    std::u16string InterfaceName() const override { return isRs485_ ? u"RS485" : u"UART"; }
    TIoEditor Editor(TIoColumn column, int row, bool expanded) const override;
    void Edit(TIoColumn column, int row, const TIoEdit& edit) override;

protected:
    std::u16string DefaultLabel() const override;
    void Present(TQtxIoView& view) override;
    std::u16string CategoryText() const override { return InterfaceName(); }
    std::span<const TIoTreeRow> TreeRows() const override;

private:
    const bool isRs485_;
    std::atomic<int32_t> packets_{0};
    std::atomic<int32_t> packetErrors_{0};
    std::atomic<int32_t> overflows_{0};
    std::atomic<bool> lastPacketGood_{false};
    mutable std::mutex configLock_;
    Config config_;
    EolBytes txEol_;
    EolBytes rxEol_;
};

class TQtxCanChannel : public TQtxComChannel {
public:
    enum Row { kBaud = 1, kExtendedId };
    static constexpr uint32_t kHighestStandardId = 0x7FF;
    static constexpr uint32_t kHighestExtendedId = 0x1FFFFFFF;

    TQtxCanChannel(int32_t number, TIoBinding binding = TIoBinding::Controls, TQtxDriver* driver = nullptr);
    // Also marks the channel configured, until ClearConfigured (a board reset).
    void SetConfig(int32_t bitRate, bool extendedId);
    void ClearConfigured() { configured_.store(false); }
    void CountOverflow() { overflows_.fetch_add(1); }
    void LogRxFrame(const uint8_t* bytes, int32_t count, int32_t identifier, int32_t timeMs);
    void LogTxFrame(const uint8_t* bytes, int32_t count, int32_t identifier, int32_t timeMs);
    void ResetCounters() {
        rxCount_.store(0);
        overflows_.store(0);
    }

    int32_t BitRate() const { return bitRate_.load(); }
    bool ExtendedId() const { return extendedId_.load(); }
    // Whether an identifier fits the frame the channel sends: 11 bits, or
    // 29 with extended identifiers. Wider ones would go out cut.
    bool IdentifierFits(uint32_t identifier) const {
        return identifier <= (ExtendedId() ? kHighestExtendedId : kHighestStandardId);
    }
    bool Configured() const { return configured_.load(); }
    int32_t RxCount() const { return rxCount_.load(); }
    int32_t Overflows() const { return overflows_.load(); }

    std::u16string InterfaceName() const override { return u"CAN"; }
    TIoEditor Editor(TIoColumn column, int row, bool expanded) const override;
    void Edit(TIoColumn column, int row, const TIoEdit& edit) override;

protected:
    std::u16string DefaultLabel() const override;
    void Present(TQtxIoView& view) override;
    std::u16string CategoryText() const override { return InterfaceName(); }
    std::span<const TIoTreeRow> TreeRows() const override;

private:
    std::atomic<int32_t> bitRate_{250000};
    std::atomic<bool> extendedId_{false};
    std::atomic<bool> configured_{false};
    std::atomic<int32_t> rxCount_{0};
    std::atomic<int32_t> overflows_{0};
};

class TQtxSpiChannel : public TQtxComChannel {
public:
    enum Row { kBitRate = 1, kClockIdle, kTxEdge };

    explicit TQtxSpiChannel(int32_t number, TIoBinding binding = TIoBinding::Controls, TQtxDriver* driver = nullptr);
    void SetConfig(int32_t bitRate, int32_t clockIdle, int32_t txEdge);
    int32_t BitRate() const { return bitRate_.load(); }
    int32_t ClockIdle() const { return clockIdle_.load(); }
    int32_t TxEdge() const { return txEdge_.load(); }

    std::u16string InterfaceName() const override { return u"SPI"; }
    TIoEditor Editor(TIoColumn column, int row, bool expanded) const override;
    void Edit(TIoColumn column, int row, const TIoEdit& edit) override;

protected:
    std::u16string DefaultLabel() const override;
    void Present(TQtxIoView& view) override;
    std::u16string CategoryText() const override { return InterfaceName(); }
    std::span<const TIoTreeRow> TreeRows() const override;

private:
    std::atomic<int32_t> bitRate_{250000};
    std::atomic<int32_t> clockIdle_{1};
    std::atomic<int32_t> txEdge_{1};
};

}  // namespace calvex
