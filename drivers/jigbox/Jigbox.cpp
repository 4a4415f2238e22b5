// The Jigbox fixture: its cards, the forwarding by channel number and the
// merging of the cards' reports.
#include "jigbox/Jigbox.h"

#include <algorithm>

#include "jigbox/JigboxCards.h"
#include "jigbox/JigboxStrings.h"
#include "platform/Text.h"

namespace calvex {

namespace {

// The board-type code for each position: an entry of code 8 builds the card at position 0 (card
// 1), 9 at position 1 and 10 at position 2. The array index is the position, so reordering the
// array moves cards between numbers.
constexpr int32_t kCardCodes[TJigbox::kCards] = {8, 9, 10};
// CountEntries reads at most this many entries, even if the list holds more before its code-0 end.
constexpr int32_t kCardsPerEntryWalk = 3;

// The entries read: up to three, until the one of code 0.
int32_t CountEntries(const TesterConfigEntry* entries) {
    // A null list counts 0. Codes {10, 8, 0} give 2, and {8, 9, 10, 9, 0} give 3 with the fourth
    // entry never read. Unknown and repeated codes are counted too, so the result counts entries,
    // not the cards built.
    int32_t count = 0;
    while (entries != nullptr && count < kCardsPerEntryWalk && entries[count].boardType != 0) ++count;
    return count;
}

// 0 based position of a card code, -1 for another code.
int PositionOf(int32_t code) {
    for (int i = 0; i < TJigbox::kCards; ++i)
        if (kCardCodes[i] == code) return i;
    return -1;
}

}  // namespace

TJigbox::TJigbox(const TQtxDriverCallbacks* callbacks, bool fixture, const TesterConfigEntry* entries)
    : TQtxDriver(callbacks, entries, true, fixture), fixture_(fixture), configured_(CountEntries(entries)) {
    // Every position gets its own callback table and context, even one where no card is built. The
    // context holds the fixture and the position, so a static OnCard handler finds both from the
    // one pointer a card hands back.
    for (int i = 0; i < kCards; ++i) {
        contexts_[static_cast<size_t>(i)] = {this, i};
        TQtxDriverCallbacks& c = cardCallbacks_[static_cast<size_t>(i)];
        c.statusChanged = &OnCardStatus;
        c.boardDetectChanged = &OnCardDetect;
        c.firmwareInfo = &OnCardFirmware;
        c.supplyOverload = &OnCardOverload;
        c.usbVoltageLow = &OnCardUsbLow;
        c.canError = &OnCardCanError;
        c.logLine = &OnCardLog;
        c.progress = &OnCardProgress;
        c.statusRecord = &OnCardRecord;
        c.coverState = &OnCardCover;
        c.hexFile = &OnCardHexFile;
        c.engineValue = &OnCardValue;
        c.serialReceived = &OnCardSerialReceived;
        c.serialSent = &OnCardSerialSent;
        c.testRunning = &OnCardTestRunning;
        c.interrupted = &OnCardInterrupted;
        // This points at this fixture's own contexts_ element, so it is only valid while the
        // fixture exists.
        c.context = &contexts_[static_cast<size_t>(i)];
    }
    // Cards are placed by code, not by entry order. Entries {10, 8} put a QTX23 at position 2 and
    // a QTX21 at position 0, and position 1 stays empty. configured_ is set in the initializer
    // list, so it bounds this loop, and entries is non-null whenever it is above 0.
    for (int32_t i = 0; i < configured_; ++i) AddCard(entries[i].boardType, entries[i]);
    // The cards' threads read the card table and the entry count: both are
    // complete before the first card starts.
    for (auto& card : cards_)
        if (card) card->Start();
}

// A second entry of a card code would leave a running card behind: it is
// refused and the first kept.
void TJigbox::AddCard(int32_t code, const TesterConfigEntry& entry) {
    // An unknown code gives -1 and is dropped without a log line, though it still counts in
    // configured_.
    const int position = PositionOf(code);
    if (position < 0) return;
    std::unique_ptr<TQtxCard>& slot = cards_[static_cast<size_t>(position)];
    if (slot) {
        // The failure line carries the code as its value. For example, two entries of code 9 log
        // once, for the second entry, and the QTX22 built from the first stays.
        LogLine(u"Jigbox: card code " + platform::ToUtf16(std::to_string(code)) +
                    u" is configured twice; the first entry is used",
                VelLogFailure, code);
        return;
    }
    // The card gets its position's callback table, so its reports reach the handlers carrying that
    // position's index.
    const TQtxDriverCallbacks* callbacks = &cardCallbacks_[static_cast<size_t>(position)];
    // After the check above, position is 0, 1 or 2, so the default case builds the QTX23 for
    // position 2.
    switch (position) {
    case 0: slot = std::make_unique<TQtx21>(callbacks, fixture_, &entry); break;
    case 1: slot = std::make_unique<TQtx22>(callbacks, fixture_, &entry); break;
    default: slot = std::make_unique<TQtx23>(callbacks, fixture_, &entry); break;
    }
    // AddCard is called only from the constructor, so this runs before any card is started.
    slot->ShareSerialFields(*this);
}

// The window shows the cards' objects and its terminals log their
// channels: it goes before the cards. With it goes the manual screen.
// A card's threads reach the other cards through this fixture (a status
// change resets every card): all of them end before the first card goes.
TJigbox::~TJigbox() {
    AttachWindow(nullptr);
    // Every link is closed in this pass before the next pass destroys any card. Folding the two
    // loops into one would destroy card 1 while card 2's threads may still be running.
    for (auto& card : cards_)
        if (card) card->CloseLink();
    for (auto& card : cards_) card.reset();
}

TQtxCard* TJigbox::GetCard(int32_t card) const {
    // Card numbers start at 1, so 0, negative numbers and 4 or above give null. GetBoardDetect and
    // IsConnected handle 0 themselves before calling this.
    if (card < 1 || card > kCards) return nullptr;
    return cards_[static_cast<size_t>(card - 1)].get();
}

std::u16string TJigbox::RootCaption() const {
    // When fixture_ is set, the test-head name is used; otherwise the Jigbox name.
    return JigboxStrings().Text16(fixture_ ? JigboxText::kTestHeadName : JigboxText::kJigboxName);
}

// Integer division: 205 gives card 2, the QTX22 position, while 99 and -150 give 0 and -1, both
// null. The forwarding methods pass the whole number on to the card, hundreds included.
TQtxCard* TJigbox::Owner(int32_t n) const { return GetCard(n / 100); }

// The argument is ignored. The scan starts at position 0, so with cards at positions 1 and 2 the
// QTX22's type is returned. Each card is asked about its board 0, and no card gives 0.
int32_t TJigbox::GetBoardType(int32_t) {
    for (const auto& card : cards_)
        if (card) return card->GetBoardType(0);
    return 0;
}

// The member pointer calls each card's own override through the base type. Empty positions add
// nothing: cards with 8 and 4 analog inputs give 12, and no cards give 0.
int32_t TJigbox::Sum(int32_t (TQtxDriver::*count)()) const {
    int32_t sum = 0;
    for (const auto& card : cards_)
        if (card) sum += (card.get()->*count)();
    return sum;
}

// Because the start is 0, no cards, or only negative values, give 0. Supply maxima of 12000 and
// 24000 give 24000.
int32_t TJigbox::Highest(int32_t (TQtxDriver::*value)()) const {
    int32_t highest = 0;
    for (const auto& card : cards_)
        if (card) highest = std::max(highest, (card.get()->*value)());
    return highest;
}

bool TJigbox::AllCards(const std::array<std::atomic<bool>, kCards>& values) const {
    // With no configured entries the result is false, not the true of an empty AND.
    if (configured_ == 0) return false;
    for (int i = 0; i < kCards; ++i)
        if (cards_[static_cast<size_t>(i)] && !values[static_cast<size_t>(i)].load()) return false;
    return true;
}

// ---- Every card ----

void TJigbox::BeginRun(int32_t startTick) {
    // Every built card gets the same start tick. Empty positions are skipped here as in all the
    // loops below.
    for (auto& card : cards_)
        if (card) card->BeginRun(startTick);
}

// Each card sends the serial-field packet on its own scheduler.
void TJigbox::OpenRun() {
    for (auto& card : cards_)
        if (card) card->OpenRun();
}

void TJigbox::CloseRun() {
    for (auto& card : cards_)
        if (card) card->CloseRun();
}

bool TJigbox::RunIsOpen() {
    // True as soon as any card has its run open; no cards give false.
    for (auto& card : cards_)
        if (card && card->RunIsOpen()) return true;
    return false;
}

// Every card: each has its own link, and each may have fallen silent.
bool TJigbox::ConfirmAnswered() {
    bool answered = true;
    // The loop never stops early, so each card's check runs even after one fails. No cards give
    // true.
    for (auto& card : cards_)
        if (card && !card->ConfirmAnswered()) answered = false;
    return answered;
}

bool TJigbox::ConfirmNotLost() {
    bool standing = true;
    // As above, every card is checked, and one lost card makes the result false.
    for (auto& card : cards_)
        if (card && !card->ConfirmNotLost()) standing = false;
    return standing;
}

ThwError_t TJigbox::SetRunState(int32_t state) {
    // The cards' own results are discarded and kHwOk is returned regardless. The same holds for
    // the reset and the three flushes below.
    for (auto& card : cards_)
        if (card) card->SetRunState(state);
    return kHwOk;
}

ThwError_t TJigbox::ResetBoard() {
    for (auto& card : cards_)
        if (card) card->ResetBoard();
    return kHwOk;
}

void TJigbox::ClearMappings() {
    for (auto& card : cards_)
        if (card) card->ClearMappings();
}

ThwError_t TJigbox::UartFlushAll() {
    for (auto& card : cards_)
        if (card) card->UartFlushAll();
    return kHwOk;
}

ThwError_t TJigbox::Rs485FlushAll() {
    for (auto& card : cards_)
        if (card) card->Rs485FlushAll();
    return kHwOk;
}

ThwError_t TJigbox::CanFlushAll() {
    for (auto& card : cards_)
        if (card) card->CanFlushAll();
    return kHwOk;
}

// ---- Forwarded by the number's hundreds; a missing card is a bad channel ----

ThwError_t TJigbox::ConfigSupply(int32_t supply, int32_t mv, int32_t currentLimit, bool wait) {
    // A number with no owner, either an empty position or a hundreds value outside 1..3, gives
    // kHwBadChannel without reaching any card.
    TQtxCard* card = Owner(supply);
    return card ? card->ConfigSupply(supply, mv, currentLimit, wait) : kHwBadChannel;
}

ThwError_t TJigbox::ConfigDigitalGroup(int32_t group, int32_t mv, bool wait) {
    TQtxCard* card = Owner(group);
    return card ? card->ConfigDigitalGroup(group, mv, wait) : kHwBadChannel;
}

ThwError_t TJigbox::ConfigPwm(int32_t channel, int32_t hz, int32_t dutyPercent, bool wait) {
    TQtxCard* card = Owner(channel);
    return card ? card->ConfigPwm(channel, hz, dutyPercent, wait) : kHwBadChannel;
}

ThwError_t TJigbox::ConfigSerial(int32_t channel, int32_t baud, int32_t parity, int32_t txMode, int32_t rxMode,
                                 int32_t rxThreshold, int32_t rxTimeout, int32_t stxMode, int32_t eolMode, bool wait) {
    TQtxCard* card = Owner(channel);
    return card ? card->ConfigSerial(channel, baud, parity, txMode, rxMode, rxThreshold, rxTimeout, stxMode, eolMode,
                                     wait)
                : kHwBadChannel;
}

ThwError_t TJigbox::ConfigCan(int32_t channel, int32_t baud, bool extended, bool wait) {
    TQtxCard* card = Owner(channel);
    return card ? card->ConfigCan(channel, baud, extended, wait) : kHwBadChannel;
}

ThwError_t TJigbox::ConfigRs485(int32_t channel, int32_t baud, int32_t parity, int32_t rxThreshold, int32_t rxTimeout,
                                int32_t eolMode, bool wait) {
    TQtxCard* card = Owner(channel);
    return card ? card->ConfigRs485(channel, baud, parity, rxThreshold, rxTimeout, eolMode, wait) : kHwBadChannel;
}

ThwError_t TJigbox::ConfigCounter(int32_t channel, int32_t mode, int32_t edge, bool wait) {
    TQtxCard* card = Owner(channel);
    return card ? card->ConfigCounter(channel, mode, edge, wait) : kHwBadChannel;
}

ThwError_t TJigbox::ConfigProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                     const std::array<int32_t, 6>& settings, int32_t mode, bool flag, bool extra) {
    TQtxCard* card = Owner(port);
    return card ? card->ConfigProgrammer(port, kind, supply, settings, mode, flag, extra) : kHwBadChannel;
}

ThwError_t TJigbox::SetSupply(int32_t supply, bool on, bool wait) {
    TQtxCard* card = Owner(supply);
    return card ? card->SetSupply(supply, on, wait) : kHwBadChannel;
}

ThwError_t TJigbox::SetDigital(int32_t group, int32_t firstBit, int32_t lastBit, int32_t value, bool wait) {
    TQtxCard* card = Owner(group);
    return card ? card->SetDigital(group, firstBit, lastBit, value, wait) : kHwBadChannel;
}

ThwError_t TJigbox::SetAnalog(int32_t channel, int32_t mv, bool wait) {
    TQtxCard* card = Owner(channel);
    return card ? card->SetAnalog(channel, mv, wait) : kHwBadChannel;
}

ThwError_t TJigbox::SetPwm(int32_t channel, bool on, bool wait) {
    TQtxCard* card = Owner(channel);
    return card ? card->SetPwm(channel, on, wait) : kHwBadChannel;
}

ThwError_t TJigbox::ResetCounter(int32_t channel, bool wait) {
    TQtxCard* card = Owner(channel);
    return card ? card->ResetCounter(channel, wait) : kHwBadChannel;
}

ThwError_t TJigbox::I2cStart(int32_t channel, bool wait) {
    TQtxCard* card = Owner(channel);
    return card ? card->I2cStart(channel, wait) : kHwBadChannel;
}

ThwError_t TJigbox::I2cStop(int32_t channel, bool wait) {
    TQtxCard* card = Owner(channel);
    return card ? card->I2cStop(channel, wait) : kHwBadChannel;
}

ThwError_t TJigbox::I2cRead(int32_t channel, uint8_t* byte, bool wait) {
    TQtxCard* card = Owner(channel);
    return card ? card->I2cRead(channel, byte, wait) : kHwBadChannel;
}

ThwError_t TJigbox::I2cWrite(int32_t channel, uint8_t byte, bool* acknowledged, bool wait) {
    TQtxCard* card = Owner(channel);
    return card ? card->I2cWrite(channel, byte, acknowledged, wait) : kHwBadChannel;
}

TReading TJigbox::TestSupplyCurrent(int32_t supply, TSample sample) {
    TQtxCard* card = Owner(supply);
    // A number with no owning card gives a failed reading carrying kHwBadChannel.
    return card ? card->TestSupplyCurrent(supply, sample) : TReading::Failed(kHwBadChannel);
}

TReading TJigbox::GetSupplyState(int32_t supply, TSample sample) {
    TQtxCard* card = Owner(supply);
    return card ? card->GetSupplyState(supply, sample) : TReading::Failed(kHwBadChannel);
}

TReading TJigbox::TestDigital(int32_t input, TSample sample) {
    TQtxCard* card = Owner(input);
    return card ? card->TestDigital(input, sample) : TReading::Failed(kHwBadChannel);
}

TReading TJigbox::TestAnalog(int32_t channel, TSample sample) {
    TQtxCard* card = Owner(channel);
    return card ? card->TestAnalog(channel, sample) : TReading::Failed(kHwBadChannel);
}

TReading TJigbox::TestCounter(int32_t channel, TSample sample) {
    TQtxCard* card = Owner(channel);
    return card ? card->TestCounter(channel, sample) : TReading::Failed(kHwBadChannel);
}

ThwError_t TJigbox::UartWrite(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) {
    TQtxCard* card = Owner(channel);
    return card ? card->UartWrite(channel, bytes, length, timeoutMs) : kHwBadChannel;
}

ThwError_t TJigbox::UartRead(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) {
    TQtxCard* card = Owner(channel);
    return card ? card->UartRead(channel, timeoutMs, buffer, count, size) : kHwBadChannel;
}

ThwError_t TJigbox::UartFlush(int32_t channel) {
    TQtxCard* card = Owner(channel);
    return card ? card->UartFlush(channel) : kHwBadChannel;
}

ThwError_t TJigbox::Rs485Write(int32_t channel, const uint8_t* bytes, int32_t length, int32_t timeoutMs) {
    TQtxCard* card = Owner(channel);
    return card ? card->Rs485Write(channel, bytes, length, timeoutMs) : kHwBadChannel;
}

ThwError_t TJigbox::Rs485Read(int32_t channel, int32_t timeoutMs, uint8_t* buffer, int32_t* count, int32_t size) {
    TQtxCard* card = Owner(channel);
    return card ? card->Rs485Read(channel, timeoutMs, buffer, count, size) : kHwBadChannel;
}

ThwError_t TJigbox::Rs485Flush(int32_t channel) {
    TQtxCard* card = Owner(channel);
    return card ? card->Rs485Flush(channel) : kHwBadChannel;
}

ThwError_t TJigbox::CanSend(int32_t channel, const TCanMessage& message, int32_t timeoutMs) {
    TQtxCard* card = Owner(channel);
    return card ? card->CanSend(channel, message, timeoutMs) : kHwBadChannel;
}

ThwError_t TJigbox::CanReceive(int32_t channel, int32_t timeoutMs, TCanMessage* message) {
    TQtxCard* card = Owner(channel);
    return card ? card->CanReceive(channel, timeoutMs, message) : kHwBadChannel;
}

ThwError_t TJigbox::CanFlush(int32_t channel) {
    TQtxCard* card = Owner(channel);
    return card ? card->CanFlush(channel) : kHwBadChannel;
}

// ---- Forwarded, with the answers of a missing card ----

ThwError_t TJigbox::MapDigitalOut(int32_t group, int32_t bits, const std::u16string& name) {
    TQtxCard* card = Owner(group);
    // Unlike the operations above, a mapping for a number with no card answers kHwOk and changes
    // nothing, so mapping on an empty position never fails.
    return card ? card->MapDigitalOut(group, bits, name) : kHwOk;
}

ThwError_t TJigbox::MapDigitalIn(int32_t input, const std::u16string& name) {
    TQtxCard* card = Owner(input);
    return card ? card->MapDigitalIn(input, name) : kHwOk;
}

ThwError_t TJigbox::MapAnalogOut(int32_t channel, const std::u16string& name) {
    TQtxCard* card = Owner(channel);
    return card ? card->MapAnalogOut(channel, name) : kHwOk;
}

ThwError_t TJigbox::MapAnalogIn(int32_t channel, const std::u16string& name) {
    TQtxCard* card = Owner(channel);
    return card ? card->MapAnalogIn(channel, name) : kHwOk;
}

int32_t TJigbox::GetGroupBitCount(int32_t group) {
    // This is not routed by Owner. Every built card is asked about the same group number, and
    // their answers are added together.
    int32_t sum = 0;
    for (auto& card : cards_)
        if (card) sum += card->GetGroupBitCount(group);
    return sum;
}

int32_t TJigbox::GetSupplyRangeMv(int32_t supply) {
    TQtxCard* card = Owner(supply);
    // No owning card gives a range of 0, and the maximum current below does the same.
    return card ? card->GetSupplyRangeMv(supply) : 0;
}

int32_t TJigbox::GetSupplyMaxCurrent(int32_t supply) {
    TQtxCard* card = Owner(supply);
    return card ? card->GetSupplyMaxCurrent(supply) : 0;
}

bool TJigbox::UartIsEolByte(int32_t channel, uint8_t byte) {
    TQtxCard* card = Owner(channel);
    // For a missing card, every byte counts as an end-of-line byte on UART, while the RS-485 check
    // below answers false.
    return card ? card->UartIsEolByte(channel, byte) : true;
}

int32_t TJigbox::GetUartEolMode(int32_t channel) {
    TQtxCard* card = Owner(channel);
    return card ? card->GetUartEolMode(channel) : 0;
}

bool TJigbox::Rs485IsEolByte(int32_t channel, uint8_t byte) {
    TQtxCard* card = Owner(channel);
    return card ? card->Rs485IsEolByte(channel, byte) : false;
}

int32_t TJigbox::GetRs485EolMode(int32_t channel) {
    TQtxCard* card = Owner(channel);
    return card ? card->GetRs485EolMode(channel) : 0;
}

void TJigbox::ClearCanStatus(int32_t channel) {
    if (TQtxCard* card = Owner(channel)) card->ClearCanStatus(channel);
}

int32_t TJigbox::GetCanStatus(int32_t channel) {
    TQtxCard* card = Owner(channel);
    // No owning card gives kHwNoReply instead of a status, and ClearCanStatus above does nothing
    // in that case.
    return card ? card->GetCanStatus(channel) : kHwNoReply;
}

// ---- By card number ----

std::u16string TJigbox::GetBoardName() {
    // The test counts configured entries, not built cards: two entries give the Jigbox name even
    // when one of them had an unknown code. With one entry, the built card names the fixture; with
    // no card built, the result is kJigboxNoCardName.
    if (configured_ > 1) return JigboxStrings().Text16(JigboxText::kJigboxName);
    for (auto& card : cards_)
        if (card) return card->GetBoardName();
    return kJigboxNoCardName;
}

int32_t TJigbox::GetFirmwareVersion(int32_t card) {
    // The argument selects card 1..3, and that card is asked about its own board 0. A missing card
    // gives 0, as do the serial number and hardware version below.
    TQtxCard* c = GetCard(card);
    return c ? c->GetFirmwareVersion(0) : 0;
}

int32_t TJigbox::GetSerialNumber(int32_t card) {
    TQtxCard* c = GetCard(card);
    return c ? c->GetSerialNumber(0) : 0;
}

int32_t TJigbox::GetHardwareVersion(int32_t card) {
    TQtxCard* c = GetCard(card);
    return c ? c->GetHardwareVersion(0) : 0;
}

bool TJigbox::GetBoardDetect(int32_t card) {
    // Card 0 means the whole fixture. The answer is the AND of the detect marks kept by
    // OnCardDetect and OnCardRecord, not a fresh question to the cards.
    if (card == 0) return AllCards(cardDetect_);
    TQtxCard* c = GetCard(card);
    return c ? c->GetBoardDetect(0) : false;
}

bool TJigbox::IsConnected(int32_t card) {
    // Card 0 merges cardAlive_, which only OnCardRecord sets, so each card counts as not alive
    // until its first record arrives.
    if (card == 0) return AllCards(cardAlive_);
    TQtxCard* c = GetCard(card);
    return c ? c->IsConnected(0) : false;
}

ThwError_t TJigbox::CalibrateSupplyNull(int32_t supply, int32_t card) {
    TQtxCard* c = GetCard(card);
    // A calibration or write aimed at a missing card answers kHwOk and does nothing. The card
    // itself receives 0 as its board number.
    return c ? c->CalibrateSupplyNull(supply, 0) : kHwOk;
}

ThwError_t TJigbox::CalibrateSupplyFullScale(int32_t supply, int32_t current, int32_t card) {
    TQtxCard* c = GetCard(card);
    return c ? c->CalibrateSupplyFullScale(supply, current, 0) : kHwOk;
}

ThwError_t TJigbox::SupplyCalibrationStep5(int32_t supply, int32_t card) {
    TQtxCard* c = GetCard(card);
    return c ? c->SupplyCalibrationStep5(supply, 0) : kHwOk;
}

ThwError_t TJigbox::FactoryCalibrate4(int32_t channel, bool flag, int32_t value, int32_t card) {
    TQtxCard* c = GetCard(card);
    return c ? c->FactoryCalibrate4(channel, flag, value, 0) : kHwOk;
}

ThwError_t TJigbox::FactoryCalibrate5(int32_t channel, bool flag, int32_t value, int32_t card) {
    TQtxCard* c = GetCard(card);
    return c ? c->FactoryCalibrate5(channel, flag, value, 0) : kHwOk;
}

ThwError_t TJigbox::WriteSerialNumber(uint32_t serialNumber, int32_t card) {
    TQtxCard* c = GetCard(card);
    return c ? c->WriteSerialNumber(serialNumber, 0) : kHwOk;
}

ThwError_t TJigbox::WriteVref(uint32_t mv, int32_t card) {
    TQtxCard* c = GetCard(card);
    return c ? c->WriteVref(mv, 0) : kHwOk;
}

// ---- The cards' reports (their receive and scheduler threads) ----

// The card has reset itself already; every card is reset before the host
// hears of the change.
void TJigbox::OnCardStatus(int32_t status, void* context) {
    TJigbox& self = Fixture(context);
    // The status is stored before the host is notified.
    self.statusValue_.store(status);
    self.NotifyStatus(status);
}

void TJigbox::OnCardDetect(bool placed, void* context) {
    TJigbox& self = Fixture(context);
    // This position's mark changes first, then the AND over all built cards is taken. With cards
    // at positions 0 and 2, card 1 placed alone gives false, and card 3 placed as well gives true.
    // boardDetect_ is stored before the host is notified.
    self.cardDetect_[static_cast<size_t>(IndexOf(context))].store(placed);
    const bool all = self.AllCards(self.cardDetect_);
    self.boardDetect_.store(all);
    self.NotifyBoardDetect(all);
}

void TJigbox::OnCardFirmware(int32_t boardType, int32_t hardware, int32_t firmware, void* context) {
    TJigbox& self = Fixture(context);
    // Firmware details pass through only when exactly one entry is configured; with more entries,
    // each card's report is dropped.
    if (self.configured_ == 1) self.NotifyFirmwareInfo(boardType, hardware, firmware);
}

void TJigbox::OnCardOverload(int32_t supply, int32_t ma, void* context) {
    Fixture(context).NotifySupplyOverload(supply, ma);
}

void TJigbox::OnCardUsbLow(int32_t card, void* context) { Fixture(context).NotifyUsbVoltageLow(card); }

void TJigbox::OnCardCanError(int32_t channel, int32_t bits, void* context) {
    Fixture(context).NotifyCanError(channel, bits);
}

void TJigbox::OnCardLog(std::u16string_view text, int32_t kind, int32_t value, void* context) {
    // The card's integer kind is cast back to VelLogKind, and the line goes into the fixture's own
    // log.
    Fixture(context).LogLine(text, static_cast<VelLogKind>(kind), value);
}

void TJigbox::OnCardProgress(std::u16string_view text, int32_t value, void* context) {
    Fixture(context).ReportProgress(text, value, false);
}

void TJigbox::OnCardRecord(bool alive, int32_t status, bool placed, int32_t cover, std::u16string_view name,
                           int32_t serial, int32_t firmware, void* context) {
    TJigbox& self = Fixture(context);
    const size_t i = static_cast<size_t>(IndexOf(context));
    // The lambda runs inside Publish, so this card's two stores and its reads of the other cards'
    // marks form one step before the next record is merged.
    self.records_.Publish([&](TRecord& r) {
        self.cardAlive_[i].store(alive);
        self.cardDetect_[i].store(placed);
        // alive and placed are merged over all built cards, while status and cover are this card's
        // own. With two cards, a record from card 2 before card 1 has reported alive gives alive
        // false.
        r = {self.AllCards(self.cardAlive_),
             status,
             self.AllCards(self.cardDetect_),
             cover,
             std::u16string(name),
             serial,
             firmware};
        // With anything other than exactly one configured entry, the identity fields are replaced,
        // so the host sees the assembly name with serial and firmware 0.
        if (self.configured_ != 1) {
            r.name = kJigboxAssemblyName;
            r.serial = 0;
            r.firmware = 0;
        }
    });
}

void TJigbox::OnCardCover(int32_t state, void* context) { Fixture(context).NotifyCoverState(state); }

// These handlers answer a card's questions by asking the host through the fixture and returning
// the answer to that card.
std::u16string TJigbox::OnCardHexFile(int32_t port, void* context) { return Fixture(context).GetHostHexFile(port); }

int32_t TJigbox::OnCardValue(void* context) { return Fixture(context).GetHostValue(); }

void TJigbox::OnCardSerialReceived(void* context) { Fixture(context).SignalSerialReceived(); }

void TJigbox::OnCardSerialSent(void* context) { Fixture(context).SignalSerialSent(); }

bool TJigbox::OnCardTestRunning(void* context) { return Fixture(context).IsTestRunning(); }

// The card names itself: the host learns which head of the fixture it was.
void TJigbox::OnCardInterrupted(int32_t what, std::u16string_view head, void* context) {
    // The card's integer is cast back to TInterruption before it reaches the host.
    Fixture(context).ReportInterruption(static_cast<TInterruption>(what), head);
}

}  // namespace calvex
