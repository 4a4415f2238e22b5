/*
 * Implements the UART/RS485, CAN and SPI channels, each with a bounded traffic log. The driver's
 * threads log through LogTx/LogRx or the CAN frame loggers, which cut the data in Entry and queue
 * it in Append under logLock_; the window empties the queue with TakeLog. The serial channel
 * guards its Config and derived end-of-line bytes with configLock_, while counters and the CAN and
 * SPI settings are separate atomics.
 */
#include "io/QtxChannels.h"

#include <algorithm>

#include "io/IoTexts.h"
#include "platform/Text.h"

namespace calvex {

namespace {

// A CAN entry (one with an identifier) keeps at most 8 bytes and a byte entry at most 100, so a
// 150-byte UART write logs its first 100. A null pointer or a count of zero or less leaves the
// bytes empty, but the entry is still logged.
TTrafficEntry Entry(bool sent, const uint8_t* bytes, int32_t count, int32_t timeMs,
                    std::optional<uint32_t> identifier) {
    TTrafficEntry entry{sent, {}, timeMs, identifier};
    const int32_t limit = identifier ? TQtxComChannel::kMaxCanLogBytes : TQtxComChannel::kMaxLogBytes;
    if (bytes != nullptr && count > 0) entry.bytes.assign(bytes, bytes + std::min(count, limit));
    return entry;
}

using EolBytes = TQtxSerialChannel::EolBytes;

// Transmit bytes and receive set of a mode; false for an unknown mode.
bool EolOfMode(int32_t mode, EolBytes& tx, EolBytes& rx) {
    // count says how many leading bytes are used. The RxAny modes send one byte but accept both CR
    // and LF on receive.
    const EolBytes none{}, cr{{'\r'}, 1}, lf{{'\n'}, 1}, crLf{{'\r', '\n'}, 2};
    switch (mode) {
        case kEolNone: tx = none; rx = none; return true;
        case kEolCr: tx = cr; rx = cr; return true;
        case kEolCrRxAny: tx = cr; rx = crLf; return true;
        case kEolLf: tx = lf; rx = lf; return true;
        case kEolLfRxAny: tx = lf; rx = crLf; return true;
        case kEolCrLf: tx = crLf; rx = crLf; return true;
        default: return false;
    }
}

}  // namespace

// ---- TQtxComChannel ----

std::u16string TQtxComChannel::TerminalCaption() const {
    // Format takes char strings, so both names go to UTF-8. The temporaries live to the end of the
    // full expression, so the c_str pointers stay valid during the call.
    return IoStrings().Format16(IoText::kTerminalCaption, platform::ToUtf8(InterfaceName()).c_str(),
                                platform::ToUtf8(Label()).c_str());
}

void TQtxComChannel::Append(TTrafficEntry entry) {
    // This is checked before the lock, so disabled logging costs no locking.
    if (!logging_.load()) return;
    std::lock_guard<std::mutex> g(logLock_);
    // Dropping the oldest entry first keeps the deque at most kMaxLogEntries long.
    if (log_.size() >= kMaxLogEntries) log_.pop_front();
    log_.push_back(std::move(entry));
}

void TQtxComChannel::LogTx(const uint8_t* bytes, int32_t count, int32_t timeMs) {
    Append(Entry(true, bytes, count, timeMs, std::nullopt));
}

void TQtxComChannel::LogRx(const uint8_t* bytes, int32_t count, int32_t timeMs) {
    Append(Entry(false, bytes, count, timeMs, std::nullopt));
}

std::deque<TTrafficEntry> TQtxComChannel::TakeLog() {
    std::lock_guard<std::mutex> g(logLock_);
    std::deque<TTrafficEntry> taken;
    // Swapping under the lock hands over every entry in order and leaves an empty log, so
    // appenders can carry on at once.
    taken.swap(log_);
    return taken;
}

// ---- TQtxSerialChannel ----

void TQtxSerialChannel::ResetCounters() {
    packets_.store(0);
    packetErrors_.store(0);
    overflows_.store(0);
}

TQtxSerialChannel::TQtxSerialChannel(int32_t number, TIoBinding binding, TQtxDriver* driver, bool isRs485)
    : TQtxComChannel(number, binding, driver), isRs485_(isRs485) {
    // This runs in the derived constructor, where virtual calls reach this class's overrides such
    // as DefaultLabel.
    MakeDefaultName();
}

std::u16string TQtxSerialChannel::DefaultLabel() const { return NumberedLabel("Serial Channel %d"); }

std::span<const TIoTreeRow> TQtxSerialChannel::TreeRows() const {
    static constexpr TIoTreeRow kUartRows[] = {
        {kBaud, IoText::kBaudRate, u""},
        {kParity, IoText::kParity, u""},
        {kTermMode, IoText::kTerminalMode, u""},
        {kStxMode, IoText::kStxMode, u""},
        {kTxMode, IoText::kTxMode, u""},
        {kRxMode, IoText::kRxMode, u""},
        {kRxThreshold, IoText::kRxThreshold, u"bytes"},
        {kRxTimeout, IoText::kRxTimeout, u"ms"},
    };
    // An RS485 channel has no STX, Tx-mode and Rx-mode rows.
    static constexpr TIoTreeRow kRs485Rows[] = {
        {kBaud, IoText::kBaudRate, u""},         {kParity, IoText::kParity, u""},
        {kTermMode, IoText::kTerminalMode, u""}, {kRxThreshold, IoText::kRxThreshold, u"bytes"},
        {kRxTimeout, IoText::kRxTimeout, u"ms"},
    };
    // isRs485_ is fixed at construction, so a channel's row set never changes. Present likewise
    // skips rows 4 to 6 on RS485.
    if (isRs485_) return kRs485Rows;
    return kUartRows;
}

void TQtxSerialChannel::SetConfig(const Config& config) {
    std::lock_guard<std::mutex> g(configLock_);
    // Config and end-of-line bytes change under one lock, so IsRxEolByte and TxEol never see a
    // mode paired with another mode's bytes.
    config_ = config;
    EolOfMode(config.eolMode, txEol_, rxEol_);
}

TQtxSerialChannel::Config TQtxSerialChannel::GetConfig() const {
    std::lock_guard<std::mutex> g(configLock_);
    return config_;
}

// Each accessor copies the whole Config under the lock, so two calls in a row may see different
// configs if SetConfig runs between them.
int32_t TQtxSerialChannel::TxMode() const { return GetConfig().txMode; }
int32_t TQtxSerialChannel::RxMode() const { return GetConfig().rxMode; }
int32_t TQtxSerialChannel::EolMode() const { return GetConfig().eolMode; }

bool TQtxSerialChannel::IsRxEolByte(uint8_t byte) const {
    std::lock_guard<std::mutex> g(configLock_);
    // Only the first count bytes are compared: in kEolCrRxAny both CR and LF match, and in
    // kEolNone nothing does.
    for (int i = 0; i < rxEol_.count; ++i)
        if (rxEol_.bytes[static_cast<size_t>(i)] == byte) return true;
    return false;
}

TQtxSerialChannel::EolBytes TQtxSerialChannel::TxEol() const {
    std::lock_guard<std::mutex> g(configLock_);
    return txEol_;
}

void TQtxSerialChannel::CountPacket(bool good) {
    lastPacketGood_.store(good);
    // Each counter is its own atomic, so a reader may see packets_ and packetErrors_ from slightly
    // different moments.
    packets_.fetch_add(1);
    if (!good) packetErrors_.fetch_add(1);
}

void TQtxSerialChannel::Present(TQtxIoView& view) {
    if (!InTree()) return;
    // One snapshot feeds all rows, so they show a single Config.
    const Config c = GetConfig();
    view.ShowText(0, u"");
    view.ShowText(kBaud, DecimalText(c.baud));
    view.ShowText(kParity, ParityText(c.parity));
    view.ShowText(kTermMode, TermModeText(c.eolMode));
    if (!isRs485_) {
        view.ShowText(kStxMode, OnOffText(c.stxMode != 0));
        view.ShowText(kTxMode, AutoManualText(c.txMode));
        view.ShowText(kRxMode, AutoManualText(c.rxMode));
    }
    view.ShowText(kRxThreshold, DecimalText(c.rxThreshold));
    view.ShowText(kRxTimeout, DecimalText(c.rxTimeout));
}

// ---- TQtxCanChannel ----

TQtxCanChannel::TQtxCanChannel(int32_t number, TIoBinding binding, TQtxDriver* driver)
    : TQtxComChannel(number, binding, driver) {
    MakeDefaultName();
}

std::u16string TQtxCanChannel::DefaultLabel() const { return NumberedLabel("CAN %d"); }

std::span<const TIoTreeRow> TQtxCanChannel::TreeRows() const {
    static constexpr TIoTreeRow kRows[] = {{kBaud, IoText::kBaudRate, u""}, {kExtendedId, IoText::kExtendedId, u""}};
    return kRows;
}

void TQtxCanChannel::SetConfig(int32_t bitRate, bool extendedId) {
    bitRate_.store(bitRate);
    extendedId_.store(extendedId);
    // Stored last: with the default sequentially consistent ordering, a reader that sees
    // configured_ true and then loads the rate and id mode sees these values or newer ones.
    configured_.store(true);
}

void TQtxCanChannel::LogRxFrame(const uint8_t* bytes, int32_t count, int32_t identifier, int32_t timeMs) {
    // Received frames are counted even while logging is off, since only Append checks the flag.
    // The cast keeps all 32 bits, so identifier -1 is logged as 0xFFFFFFFF.
    rxCount_.fetch_add(1);
    Append(Entry(false, bytes, count, timeMs, static_cast<uint32_t>(identifier)));
}

void TQtxCanChannel::LogTxFrame(const uint8_t* bytes, int32_t count, int32_t identifier, int32_t timeMs) {
    Append(Entry(true, bytes, count, timeMs, static_cast<uint32_t>(identifier)));
}

void TQtxCanChannel::Present(TQtxIoView& view) {
    if (!InTree()) return;
    view.ShowText(0, u"");
    view.ShowText(kBaud, DecimalText(bitRate_.load()));
    view.ShowText(kExtendedId, OnOffText(extendedId_.load()));
}

// ---- TQtxSpiChannel ----

TQtxSpiChannel::TQtxSpiChannel(int32_t number, TIoBinding binding, TQtxDriver* driver)
    : TQtxComChannel(number, binding, driver) {
    MakeDefaultName();
}

std::u16string TQtxSpiChannel::DefaultLabel() const { return NumberedLabel("SPI %d"); }

std::span<const TIoTreeRow> TQtxSpiChannel::TreeRows() const {
    static constexpr TIoTreeRow kRows[] = {
        {kBitRate, IoText::kBaudRate, u""}, {kClockIdle, IoText::kClockIdle, u""}, {kTxEdge, IoText::kTxEdge, u""}};
    return kRows;
}

void TQtxSpiChannel::SetConfig(int32_t bitRate, int32_t clockIdle, int32_t txEdge) {
    bitRate_.store(bitRate);
    clockIdle_.store(clockIdle);
    // These are three independent stores, so a reader between them may see a mix of old and new
    // settings.
    txEdge_.store(txEdge);
}

// A bound SPI channel shows nothing; the board window shows its settings.
void TQtxSpiChannel::Present(TQtxIoView& view) {
    if (!InTree()) return;
    view.ShowText(0, u"");
    // Clock idle and transmit edge show as their raw numbers.
    view.ShowText(kBitRate, DecimalText(bitRate_.load()));
    view.ShowText(kClockIdle, DecimalText(clockIdle_.load()));
    view.ShowText(kTxEdge, DecimalText(txEdge_.load()));
}

}  // namespace calvex
