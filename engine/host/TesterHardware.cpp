/*
 * Wraps the board driver for the interpreter and the host. The constructor settles a board-type
 * code (probing the board when the code is 0) and builds the driver with a callback record whose
 * context is this object. The driver's threads enter through captureless lambdas that route to the
 * On* handlers. Those handlers update atomic caches and send status to the listener through
 * status_. Script operations are forwarded to the driver, and WaitPacket blocks on events that the
 * serial callbacks set or that Abort sets.
 */
#include "host/TesterHardware.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "host/BoardProbe.h"
#include "host/DriverFactory.h"
#include "host/EngineVersion.h"
#include "host/FirmwareCheck.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {
namespace {

// Only a board-type code written in the configuration sets standalone_, because the comparison
// runs before any probe; a code found by the probe never does.
constexpr int32_t kStandaloneCode = 6;

// Each callback gets back the context pointer FillCallbacks stored, which is this object, so the
// cast recovers the instance the driver reports to.
TTesterHardware& Self(void* context) { return *static_cast<TTesterHardware*>(context); }

}  // namespace

TTesterHardware::TTesterHardware(IHardwareListener& listener, TesterConfigEntry* configuration, bool fixture,
                                 void* owner)
    : listener_(listener) {
    // The record must be complete before CreateDriver receives its address, because the driver's
    // threads may call back while the driver is still being built.
    FillCallbacks();
    // A null configuration leaves the code at 0 and skips the probe, so CreateDriver is asked for
    // code 0.
    int32_t code = configuration ? configuration->boardType : 0;
    standalone_ = (code == kStandaloneCode);
    if (code == 0 && configuration) {
        // A probe that returns 0 leaves the entry untouched, so only a detected code is written
        // back for later constructions.
        code = ProbeBoardType(*configuration);
        if (code != 0) configuration->boardType = code;
    }
    // The driver may come back null, which every later use checks or reports as HasDriver false.
    driver_ = CreateDriver(code, &callbacks_, configuration, fixture, owner);
    // Enciphered hex files are read with the machine's key, which is never logged.
    if (driver_) driver_->SetHexFileKey(platform::ToUtf16(platform::Settings::Instance().Secret("HexFileKey")));
    // The release store pairs with the acquire loads in ReportStatus and PublishedFirmware. Until
    // it runs, reports carry an empty name, serial -1 and firmware 0 rather than touching a
    // half-built driver.
    published_.store(driver_.get(), std::memory_order_release);
}

// The driver goes first: its threads call back into this object.
TTesterHardware::~TTesterHardware() {
    // Clearing the published pointer first means reports that load it during the driver's shutdown
    // skip the driver.
    published_.store(nullptr);
    // Reset explicitly because status_ and the events are declared after driver_ and so would be
    // destroyed before it. The driver's threads could then still call into them.
    driver_.reset();
}

void TTesterHardware::FillCallbacks() {
    // Each lambda is captureless and reaches the instance only through its context argument c via
    // Self.
    callbacks_.statusChanged = [](int32_t id, void* c) { Self(c).OnModuleIdChanged(id); };
    callbacks_.boardDetectChanged = [](bool placed, void* c) { Self(c).OnBoardDetect(placed); };
    callbacks_.firmwareInfo = [](int32_t kind, int32_t variant, int32_t firmware, void* c) {
        Self(c).OnFirmwareInfo(kind, variant, firmware);
    };
    callbacks_.supplyOverload = [](int32_t supply, int32_t ma, void* c) { Self(c).listener_.OnSupplyOverload(supply, ma); };
    callbacks_.usbVoltageLow = [](int32_t type, void* c) { Self(c).listener_.OnUsbVoltageLow(type); };
    // CAN errors the driver reports are dropped here.
    callbacks_.canError = [](int32_t, int32_t, void*) {};
    callbacks_.logLine = [](std::u16string_view text, int32_t kind, int32_t value, void* c) {
        // The view is copied into an owned string before it leaves the callback, since the
        // driver's text need not outlive the call.
        Self(c).listener_.WriteLogLine(std::u16string(text), kind, value, 0);
    };
    callbacks_.progress = [](std::u16string_view text, int32_t value, void* c) {
        Self(c).listener_.ReportProgress(std::u16string(text), value);
    };
    callbacks_.statusRecord = [](bool connected, int32_t moduleId, bool placed, int32_t cover, std::u16string_view name,
                                 int32_t serial, int32_t firmware, void* c) {
        Self(c).OnStatusRecord(connected, moduleId, placed, cover, name, serial, firmware);
    };
    callbacks_.coverState = [](int32_t state, void* c) { Self(c).OnCoverState(state); };
    // The listener's answer is returned to the driver, which asks for the host's hex file of a
    // slot.
    callbacks_.hexFile = [](int32_t slot, void* c) { return Self(c).listener_.GetHexFileOfSlot(slot); };
    callbacks_.serialReceived = [](void* c) { Self(c).OnPacketReceived(); };
    callbacks_.serialSent = [](void* c) { Self(c).OnPacketSent(); };
    callbacks_.testRunning = [](void* c) { return Self(c).listener_.IsBusy(); };
    callbacks_.interrupted = [](int32_t what, std::u16string_view head, void* c) {
        // The driver passes a plain integer; it is cast to TInterruption, and OnInterrupted treats
        // any value other than BoardReset as a lost link.
        Self(c).OnInterrupted(static_cast<TInterruption>(what), head);
    };
    callbacks_.context = this;
}

// abort_ stays set until Abort(false), so every WaitPacket in between ends at once with
// kHwAborted.
void TTesterHardware::Abort(bool set) {
    if (set) abort_.Set();
    else abort_.Reset();
    if (driver_) driver_->Abort(set);
}

// Only the cache changes: no status report is made, unlike OnModuleIdChanged, and the result is
// always 1.
int32_t TTesterHardware::SetModuleId(int32_t id) {
    moduleId_.store(id);
    return 1;
}

// Only channel 1 waits. Without a driver, or when board 0's type is 0, it returns kHwOk at once
// without waiting.
int32_t TTesterHardware::WaitPacket(platform::Event& event, int32_t channel, uint32_t timeoutMs) {
    if (channel != 1) return kHwBadChannel;
    if (!driver_ || driver_->GetBoardType(0) == 0) return kHwOk;
    // Resetting first means a packet signalled before this call is not counted; only one after it
    // ends the wait.
    event.Reset();
    // WaitAny's index follows the list order: 0 is the packet event and 1 is abort_. Any other
    // result, such as a timeout, becomes kHwNoReply.
    switch (platform::Event::WaitAny({&event, &abort_}, timeoutMs)) {
    case 0: return kHwOk;
    case 1: return kHwAborted;
    default: return kHwNoReply;
    }
}

int32_t TTesterHardware::WaitPacketReceived(int32_t channel, uint32_t timeoutMs) {
    return WaitPacket(received_, channel, timeoutMs);
}

int32_t TTesterHardware::WaitPacketSent(int32_t channel, uint32_t timeoutMs) {
    return WaitPacket(sent_, channel, timeoutMs);
}

void TTesterHardware::ShowBoard() {
    if (driver_) driver_->ShowManualScreen();
}

ThwError_t TTesterHardware::I2cWrite(int32_t channel, int32_t value, bool* acknowledged) {
    // The bus moves one byte: a larger value would reach the device as its low byte.
    if (value < 0 || value > UINT8_MAX) return kHwBadValue;
    return driver_->I2cWrite(channel, static_cast<uint8_t>(value), acknowledged, true);
}

ThwError_t TTesterHardware::CanSend(int32_t channel, uint32_t id, const uint8_t* data, int32_t length,
                                    int32_t timeoutMs) {
    TCanMessage message;
    // For example, with an 8-byte data field a length of 9 or -1 returns kHwBadValue before
    // anything is copied.
    if (length < 0 || length > static_cast<int32_t>(sizeof message.data)) return kHwBadValue;
    message.identifier = id;
    message.length = static_cast<uint32_t>(length);
    // With length 0 the copy is skipped, so data is not read and may be null.
    if (length > 0) std::memcpy(message.data, data, static_cast<size_t>(length));
    return driver_->CanSend(channel, message, timeoutMs);
}

ThwError_t TTesterHardware::CanReceive(int32_t channel, int32_t timeoutMs, uint8_t* data, int32_t capacity,
                                       int32_t* length, uint32_t* id) {
    TCanMessage message;
    // *length is cleared before the result is checked, so a failure leaves it 0 while *id is left
    // as it was.
    const ThwError_t code = driver_->CanReceive(channel, timeoutMs, &message);
    *length = 0;
    if (code != kHwOk) return code;
    // For example, an 8-byte message with capacity 5 copies 5 bytes, and a negative capacity
    // clamps to 0 so nothing is copied. The sizeof term also bounds a message.length larger than
    // the data field.
    const uint32_t copied = std::min<uint32_t>({message.length, sizeof message.data,
                                                static_cast<uint32_t>(std::max(capacity, 0))});
    if (copied > 0) std::memcpy(data, message.data, copied);
    *length = static_cast<int32_t>(copied);
    *id = message.identifier;
    return code;
}

// Without a driver the getters answer defaults: an empty name, -1 for port count and serial, and 0
// for the rest.
std::u16string TTesterHardware::GetBoardName() { return driver_ ? driver_->GetBoardName() : std::u16string(); }

int32_t TTesterHardware::GetProgrammerPortCount() { return driver_ ? driver_->GetProgrammerPortCount() : -1; }

int32_t TTesterHardware::GetFirmwareVersion(int32_t board) { return driver_ ? driver_->GetFirmwareVersion(board) : 0; }

int32_t TTesterHardware::GetSerialNumber(int32_t board) { return driver_ ? driver_->GetSerialNumber(board) : -1; }

int32_t TTesterHardware::GetHardwareVersion(int32_t board) { return driver_ ? driver_->GetHardwareVersion(board) : 0; }

int32_t TTesterHardware::GetExpansionBoardId() { return driver_ ? driver_->GetExpansionBoardId(0) : 0; }

int32_t TTesterHardware::GetBoardDetect(int32_t board) {
    if (!driver_) return 0;
    // Board 0 answers from placed_, which OnBoardDetect keeps; other boards ask the driver.
    if (board == 0) return placed_.load() ? 1 : 0;
    return driver_->GetBoardDetect(board) ? 1 : 0;
}

int32_t TTesterHardware::GetConnected(int32_t board) {
    return driver_ ? static_cast<uint8_t>(driver_->IsConnected(board)) : 0;
}

// The receive thread's reports read the link state the scheduler's record
// changes: both go through one publisher, so a report that read the link
// as down cannot reach the host after the record that brought it up.
void TTesterHardware::ReportStatus(int32_t firmware) {
    // The acquire pairs with the constructor's release store, so a non-null pointer refers to a
    // fully built driver.
    TQtxDriver* driver = published_.load(std::memory_order_acquire);
    // The whole status is rebuilt from the cached atomics under the publisher's lock; board name
    // and serial come from board 0 of the published driver.
    status_.Publish([&](TStatus& s) {
        s = {connected_.load() ? 1 : 0,
             moduleId_.load(),
             placed_.load() ? 1 : 0,
             cover_.load(),
             driver ? driver->GetBoardName() : std::u16string(),
             driver ? driver->GetSerialNumber(0) : -1,
             firmware};
    });
}

void TTesterHardware::OnStatusRecord(bool connected, int32_t moduleId, bool placed, int32_t cover,
                                     std::u16string_view name, int32_t serial, int32_t firmware) {
    // Storing connected_ inside the publish lambda keeps the flag and the posted record in one
    // step under the publisher's lock. Here name and serial come from the driver's record, not
    // from the published driver.
    status_.Publish([&](TStatus& s) {
        connected_.store(connected);
        s = {connected ? 1 : 0, moduleId, placed ? 1 : 0, cover, std::u16string(name), serial, firmware};
    });
}

// This returns board 0's version, or 0 before the driver is published or after the destructor
// clears it.
int32_t TTesterHardware::PublishedFirmware() const {
    TQtxDriver* driver = published_.load(std::memory_order_acquire);
    return driver ? driver->GetFirmwareVersion(0) : 0;
}

void TTesterHardware::OnModuleIdChanged(int32_t moduleId) {
    moduleId_.store(moduleId);
    ReportStatus(PublishedFirmware());
}

void TTesterHardware::OnBoardDetect(bool placed) {
    // exchange tells the listener only when the state actually flips, while the status report goes
    // out on every call.
    if (placed_.exchange(placed) != placed) listener_.OnBoardPlaced(placed);
    ReportStatus(PublishedFirmware());
}

// The firmware check runs once per process, whichever engine or board
// reports first with a version the file table knows.
void TTesterHardware::OnFirmwareInfo(int32_t boardKind, int32_t hardwareVersion, int32_t firmware) {
    // The status report always carries the firmware just received, before the once-only check
    // below.
    ReportStatus(firmware);
    // Function-static, so one flag is shared by every instance in the process.
    static std::atomic<bool> checked{false};
    if (checked.load()) return;
    const auto verdict = CheckFirmware(EngineVersion(), boardKind, hardwareVersion, firmware);
    // If there is no verdict, checked stays false so a later report can try again. Of threads that
    // got a verdict, exchange lets only the first go on, and current firmware sets the flag
    // without any notice.
    if (!verdict || checked.exchange(true) || verdict->kind == kFirmwareCurrent) return;
    listener_.ReportFirmwareNotice(FirmwareNoticeLines(verdict->kind, verdict->file));
}

void TTesterHardware::OnCoverState(int32_t state) {
    cover_.store(state);
    // State 0 calls OnCoverOpened each time it arrives, not only when the state changes, and the
    // cache and report are updated for every state.
    if (state == 0) listener_.OnCoverOpened();
    ReportStatus(PublishedFirmware());
}

void TTesterHardware::OnInterrupted(TInterruption what, std::u16string_view head) {
    // BoardReset picks the reset text; any other interruption picks the link-lost text.
    const EngineText text = what == TInterruption::BoardReset ? EngineText::kHeadReset : EngineText::kHeadLinkLost;
    // The head name is converted to a UTF-8 C string because it is passed as Format16's formatting
    // argument.
    listener_.OnBoardInterrupted(EngineStrings().Format16(text, platform::ToUtf8(std::u16string(head)).c_str()));
}

}  // namespace calvex
