/*
 * Keeps the station's hardware state in a few flags and owns the engine binding and the USB server
 * binding. An action that touches hardware first asks MayUseHardware or MayCloseEngine, and
 * returns a Refusal instead of acting. The engine's status reports and the PCB changes reach the
 * listeners in the order they were added. To take a head, the station goes through the boards
 * object, which closes the engine and opens it again through this station. The result is then
 * checked on the engine the station holds afterwards.
 */
#include "station/Station.h"

#include <algorithm>

#include "controllers/usbserver/UsbServerBinding.h"
#include "station/EngineMaker.h"
#include "station/StationBoards.h"
#include "station/StationListener.h"
#include "station/StationSession.h"

namespace {

// The engine numbers the test heads of types 8 to 10 from 1.
constexpr int kHeadTypeOffset = 7;

}  // namespace

// Returns readable state names for logs and messages.
const char* StationStateName(StationState state) {
    switch (state) {
    case StationState::kNothingActive: return "nothing active";
    case StationState::kPcbActive: return "PCB active";
    case StationState::kHeadTaken: return "head taken";
    case StationState::kDownloadRunning: return "download running";
    }
    // Reached only by a value outside the four enumerators.
    return "";
}

TStation::TStation(IEngineMaker& maker) : maker_(maker) {}

// The engine's threads end before the screens that receive its reports.
TStation::~TStation() { CloseEngine(); }

// No duplicate check: a listener added twice is told twice.
void TStation::AddListener(IStationListener* listener) { listeners_.push_back(listener); }

void TStation::RemoveListener(IStationListener* listener) {
    // Erase-remove drops every copy of the listener, and does nothing when it is absent.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

template <typename Call>
void TStation::Tell(Call call) {
    for (IStationListener* listener : listeners_) call(*listener);
}

StationState TStation::State() const {
    // The checks run in priority order: a download outranks a taken head, and a taken head
    // outranks a PCB. With takenHead_ 9 and downloading_ true, the state is kDownloadRunning.
    if (downloading_) return StationState::kDownloadRunning;
    if (takenHead_ != 0) return StationState::kHeadTaken;
    if (pcbActive_) return StationState::kPcbActive;
    return StationState::kNothingActive;
}

Refusal TStation::MayUseHardware() const {
    if (downloading_) return StationRefusal::kDownloadRunning;
    return std::nullopt;
}

bool TStation::TestRunning() const { return session_ && session_->TestRunning(); }

const TRunEndNotice* TStation::RunEnds() const { return session_ ? session_->RunEnds() : nullptr; }

Refusal TStation::MayCloseEngine() const {
    if (Refusal refusal = MayUseHardware()) return refusal;
    // A download is refused before a running test, so the user sees the download message first.
    if (TestRunning()) return StationRefusal::kTestRunning;
    return std::nullopt;
}

void TStation::EndRunningTest() {
    if (session_) session_->AbortAndAwaitEnd();
}

EngineEvents TStation::EventsFor(std::function<void()> onFirstPlaced) {
    EngineEvents events;
    events.onFirstPlaced = std::move(onFirstPlaced);
    // The lambda captures this, so the binding must go before the station does; the destructor's
    // CloseEngine sees to that.
    events.onStatusChanged = [this] { EngineStatusChanged(); };
    return events;
}

void TStation::EngineStatusChanged() {
    Tell([](IStationListener& listener) { listener.EngineStatusChanged(); });
}

Refusal TStation::OpenEngine(const TesterConfigEntry* configuration, std::function<void()> onFirstPlaced) {
    if (Refusal refusal = MayUseHardware()) return refusal;
    // The old binding is closed before the new one opens, so two engines never live at once. This
    // also clears pcbActive_ and takenHead_.
    CloseEngine();
    // The binding is stored even when its engine did not open; callers check Engine() for null.
    engine_ = maker_.Open(configuration, EventsFor(std::move(onFirstPlaced)));
    return std::nullopt;
}

void TStation::AttachUsbServer(std::unique_ptr<IUsbServerBinding> server) { usbServer_ = std::move(server); }

void TStation::PcbActivated(const TActivePcb& pcb) {
    pcbActive_ = true;
    SetActivePcb(pcb);
}

void TStation::CloseEngine() {
    // Closing is called while the binding is still alive, so the maker can take back what it lent.
    if (engine_) maker_.Closing(*engine_);
    engine_.reset();
    // The engine binding is freed before the device server binding.
    usbServer_.reset();
    pcbActive_ = false;
    takenHead_ = 0;
}

void TStation::Deactivate() {
    CloseEngine();
    Tell([](IStationListener& listener) { listener.Deactivated(); });
}

void TStation::SetActivePcb(const TActivePcb& pcb) {
    pcb_ = pcb;
    Tell([&pcb](IStationListener& listener) { listener.ActivePcbChanged(pcb); });
}

bool TStation::LetGoOfPcb(const QString& name) {
    // Stops at the first listener that refuses, so later listeners are never asked.
    for (IStationListener* listener : listeners_)
        if (!listener->LetGoOfPcb(name)) return false;
    return true;
}

void TStation::PcbFolderMoved(const QString& oldFolder, const QString& newFolder) {
    Tell([&](IStationListener& listener) { listener.PcbFolderMoved(oldFolder, newFolder); });
}

void TStation::ReportControllersChanged() {
    Tell([](IStationListener& listener) { listener.ControllersChanged(); });
}

bool TStation::HasControllerOfType(int type) const { return boards_ && boards_->HasControllerOfType(type); }

Refusal TStation::TakeHead(int type) {
    // A download or a running test refuses before anything is deactivated.
    if (Refusal refusal = MayCloseEngine()) return refusal;
    if (!boards_) return StationRefusal::kHeadNotTaken;
    boards_->Deactivate();
    // Each of the three must hold: a controller of the type, a successful activation, and an
    // engine handle on the binding that the activation opened.
    const bool taken =
        boards_->HasControllerOfType(type) && boards_->ActivateType(type) && engine_ && engine_->Engine() != nullptr;
    // The controllers are scanned again whether the head was taken or not.
    boards_->Rescan();
    if (!taken) return StationRefusal::kHeadNotTaken;
    // The head is recorded only on success; a failure leaves takenHead_ as the deactivation left
    // it.
    takenHead_ = type;
    return std::nullopt;
}

void TStation::ReleaseHead() {
    if (!boards_) return;
    boards_->Deactivate();
    boards_->Rescan();
}

void TStation::ReleaseHeadForDownload() {
    // takenHead_ is not cleared, so the head stays taken through the download and State reports
    // the download.
    ReleaseHead();
    downloading_ = true;
}

// The head stays taken; GiveBackHead frees it afterwards.
void TStation::DownloadEnded() { downloading_ = false; }

void TStation::GiveBackHead() {
    // Does nothing when no head is taken or while a download holds it.
    if (takenHead_ == 0 || downloading_) return;
    ReleaseHead();
    takenHead_ = 0;
}

Refusal TStation::Rescan() {
    if (Refusal refusal = MayUseHardware()) return refusal;
    if (boards_) boards_->Rescan();
    return std::nullopt;
}

// Type 8 maps to board 1 and type 10 to board 3.
bool TStation::HeadConnected(int type) const { return engine_ && engine_->HeadConnected(type - kHeadTypeOffset); }

THeadValues TStation::ReadHead(int type) const {
    THeadValues values;
    // With no binding, the versions are 0 and the serial number is empty.
    if (!engine_) return values;
    const int board = type - kHeadTypeOffset;
    values.hardwareVersion = engine_->GetHardwareVersion(board);
    values.firmwareVersion = engine_->GetFirmwareVersion(board);
    values.serialNumber = engine_->GetSerialNumberText(board);
    return values;
}
