/*
 * Carries reports from the engine's threads to the GUI thread. The static callbacks copy their
 * arguments into heap records and post each one, with the registered message id and a kind, to a
 * hidden window whose handle sits in two atomics. WindowProc hands every message to velWndProc
 * first, then dispatches the record to StatusUpdate or the events and frees it. The constructor
 * publishes the window before opening the engine. The destructor closes the engine, delivers what
 * is still queued, then only frees late records and clears the handle; every wrapper returns a
 * neutral value when the engine did not open.
 */
#include "sessions/model/CalvexBinding.h"

#include <QCoreApplication>
#include <atomic>

#include "base/QtMessageWindow.h"
#include "base/Utilities.h"
#include "platform/Text.h"
#include "sessions/model/StatusLights.h"

namespace {

// Written before the engine is opened and cleared after it is closed, so
// the callbacks on engine threads read a stable value.
std::atomic<platform::WindowHandle> gHiddenWindow{0};
// Zero until the first binding is built; the callbacks post with it together with the window
// handle.
std::atomic<uint32_t> gPonquilMessage{0};

constexpr int kFirstHead = 8;  // board-type codes 8, 9, 10 are test heads 1 to 3

template <class Record>
void Post(PonquilKind kind, Record* record) {
    // Ownership passes to the window only when the post succeeds, and WindowProc then frees it; a
    // failed post, as once the handle is cleared, deletes the record here.
    if (!platform::PostMessage(gHiddenWindow.load(), gPonquilMessage.load(), kind, reinterpret_cast<intptr_t>(record)))
        delete record;
}

// lParam is only an integer, so each kind is deleted as the exact type Post created for it; the
// kind must be the one the record was posted with.
void ReleaseRecord(int kind, intptr_t record) {
    switch (kind) {
    case kPonquilStatus: delete reinterpret_cast<VelStatusRecord*>(record); break;
    case kPonquilLog: delete reinterpret_cast<LogMsg_t*>(record); break;
    case kPonquilProgress: delete reinterpret_cast<ProgressMsg_t*>(record); break;
    case kPonquilScriptStatus: delete reinterpret_cast<ScriptStatusMsg_t*>(record); break;
    case kPonquilFinished: delete reinterpret_cast<FinishedMsg_t*>(record); break;
    default: break;
    }
}

// Valid kinds are 0 to 4; because the test is unsigned, a negative wParam wraps to a huge value
// and is rejected too.
bool IsRecordKind(uintptr_t kind) { return kind <= kPonquilFinished; }

std::u16string Utf16(const QString& text) { return text.toStdU16String(); }

QString FromUtf16(const char16_t* text) { return QString::fromStdU16String(platform::FromNullable(text)); }

}  // namespace

uint32_t TCalvex::PonquilMessage() {
    // A function-local static is initialised once and thread-safely, so every caller gets the same
    // registered id.
    static const uint32_t id = platform::RegisterWindowMessage("Wm_Ponquil");
    return id;
}

TCalvex::TCalvex(const TesterConfigEntry* configuration, void* ioPanel, VelDebugFn debug, Events events,
                 IStatusLights* lights, bool fixture)
    : lights_(lights), events_(std::move(events)) {
    if (configuration) {
        // The push comes before the break check, so the terminating code-0 entry is copied too and
        // the engine gets a terminated array.
        for (const TesterConfigEntry* entry = configuration;; ++entry) {
            configuration_.push_back(*entry);
            // The terminator is converted as well; the raw code is still read from `entry` below.
            configuration_.back().boardType = EngineBoardType(entry->boardType);
            if (entry->boardType == 0) break;
            // Code 8 gives head 0 and code 10 gives head 2; any other code marks no head.
            const int head = entry->boardType - kFirstHead;
            if (head >= 0 && head < kTestHeads) headPresent_[head] = true;
        }
    }
    // The window must exist before velOpenLight, which receives its handle.
    window_ = std::make_unique<QtMessageWindow>([this](const platform::WindowMsg& msg) { WindowProc(msg); });
    // Both globals are set before the engine opens, so callbacks fired while it opens can already
    // post.
    gPonquilMessage.store(PonquilMessage());
    gHiddenWindow.store(window_->Handle());

    engine_ = velOpenLight(window_->Handle(), EngineFinishedCallback, EngineScriptStatusCallback, EngineLogCallback,
                           EngineStatusCallback, EngineProgressCallback,
                           configuration_.empty() ? nullptr : configuration_.data(), ioPanel, fixture ? 1 : 0);
    // On failure the window stays, no debug function is set and Engine() returns null.
    if (!engine_) return;
    velSetDebugFn(engine_, debug);
}

TCalvex::~TCalvex() {
    // Taken before engine_ is cleared, because the idle lights below depend on it.
    const bool opened = engine_ != nullptr;
    if (opened) {
        velClose(engine_);
        engine_ = nullptr;
    }
    // No callback runs once velClose has returned. What the engine reported
    // until then (a run's last lines, its end) still reaches the session and
    // its log file; then no post can reach the window any more.
    QCoreApplication::sendPostedEvents(window_.get());
    // Set only after the drain, so the drained records are still dispatched; records arriving
    // later are just freed.
    closing_ = true;
    if (opened) ShowIdleLights();
    // From here on every Post fails and deletes its own record.
    gHiddenWindow.store(0);
    window_.reset();
}

// Returns 0 once the destructor has reset the window.
platform::WindowHandle TCalvex::HiddenWindow() const { return window_ ? window_->Handle() : 0; }

void TCalvex::ShowIdleLights() {
    if (!lights_) return;
    lights_->SetConnected(kLightOff, kLightOff, kLightOff);
    lights_->SetPlaced(kLightNotApplicable, kLightNotApplicable, kLightNotApplicable);
    // All heads off, placement not applicable, verdict not executed with the flag false.
    lights_->SetVerdict(kVerdictNotExecuted, false);
}

void TCalvex::WindowProc(const platform::WindowMsg& msg) {
    // Only the registered id with a kind from 0 to 4 carries a record in lParam.
    const bool ours = msg.message == PonquilMessage() && IsRecordKind(msg.wParam);
    if (closing_) {
        if (ours) ReleaseRecord(static_cast<int>(msg.wParam), msg.lParam);
        return;
    }
    if (engine_) {
        // Every message, ours or not, goes to the engine first; the last field is passed as 0.
        VelWindowMessage message{msg.message, msg.wParam, msg.lParam, 0};
        velWndProc(engine_, &message);
    }
    if (!ours) return;
    // A closed engine has no state left to ask about.
    if (engine_ || msg.wParam != kPonquilStatus) Dispatch(static_cast<int>(msg.wParam), msg.lParam);
    // Freed right after dispatch, so no handler may keep the pointer.
    ReleaseRecord(static_cast<int>(msg.wParam), msg.lParam);
}

void TCalvex::Dispatch(int kind, intptr_t record) {
    switch (kind) {
    case kPonquilStatus: StatusUpdate(*reinterpret_cast<const VelStatusRecord*>(record)); break;
    case kPonquilLog: {
        const auto* line = reinterpret_cast<const LogMsg_t*>(record);
        if (events_.onLogLine) events_.onLogLine(QString::fromStdU16String(line->text), line->kind, line->value);
        break;
    }
    case kPonquilProgress: break;  // progress is not shown
    case kPonquilScriptStatus: {
        const auto* status = reinterpret_cast<const ScriptStatusMsg_t*>(record);
        if (events_.onScriptStatus) events_.onScriptStatus(status->index, status->status);
        break;
    }
    case kPonquilFinished: {
        const auto* finished = reinterpret_cast<const FinishedMsg_t*>(record);
        if (events_.onSessionFinished) events_.onSessionFinished(finished->result, finished->count);
        break;
    }
    default: break;
    }
}

void TCalvex::StatusUpdate(const VelStatusRecord& record) {
    const bool wasConnected = connected_;
    const bool wasPlaced = placed_;
    // The previous values above allow edge detection, such as the first placement below.
    connected_ = record.connected != 0;
    engineVersion_ = FromUtf16(record.engineVersion);
    if (connected_) {
        placed_ = record.placed != 0;
        cover_ = record.cover;
        serialNumber_ = record.serialNumber;
        firmwareVersion_ = record.firmwareVersion;
        boardName_ = FromUtf16(record.boardName);
        // Fires on the change into placed. For example, connected with placed 0 does nothing, and
        // the next record with placed 1 fires; the handler is moved out and cleared first, so it
        // runs at most once even if it re-enters.
        if ((!wasConnected || !wasPlaced) && placed_ && events_.onFirstPlaced) {
            auto firstPlaced = std::move(events_.onFirstPlaced);
            events_.onFirstPlaced = nullptr;
            firstPlaced();
        }
    } else {
        // A disconnect resets the unit fields, with serial number -1 meaning no unit.
        placed_ = false;
        cover_ = 0;
        firmwareVersion_ = 0;
        serialNumber_ = -1;
        // Before any session was accepted, a disconnect shows the not-executed verdict with the
        // flag set; afterwards the verdict light is left as it is.
        if (lights_ && !sessionStarted_) lights_->SetVerdict(kVerdictNotExecuted, true);
    }
    // The connected and placed lights come from the present heads and per-head engine queries.
    const TestHeadLights heads = HeadLightTable(
        headPresent_, [this](int head) { return velGetQtxConnectedEx(engine_, head) != 0; },
        [this](int head) { return velGetQtxBoardDetectEx(engine_, head) != 0; });
    if (lights_) {
        lights_->SetConnected(heads.connected[0], heads.connected[1], heads.connected[2]);
        lights_->SetPlaced(heads.placed[0], heads.placed[1], heads.placed[2]);
    }
    // Raised after the lights are set, for every dispatched status record.
    if (events_.onStatusChanged) events_.onStatusChanged();
}

// ---- wrappers ----

int TCalvex::ExecuteTests(const QString& preparation, const QString& preamble, const QString& postamble,
                          const std::vector<QString>& tests, int count, int rerunFailedOnly, int flag2) {
    if (!engine_) return 0;
    // The converted names live in `names` for the whole call, and `pointers` is filled only after
    // them, so no c_str pointer is invalidated by a reallocation.
    std::vector<std::u16string> names;
    names.reserve(tests.size());
    for (const QString& test : tests) names.push_back(Utf16(test));
    std::vector<const char16_t*> pointers;
    pointers.reserve(names.size());
    for (const std::u16string& name : names) pointers.push_back(name.c_str());
    // The Utf16 temporaries last until the end of this full expression, so their pointers stay
    // valid during the call.
    const int accepted = velExecuteTests(engine_, Utf16(preparation).c_str(), Utf16(preamble).c_str(),
                                         Utf16(postamble).c_str(), pointers.data(), count, rerunFailedOnly, flag2);
    // Only a nonzero result counts as a started session, which changes how StatusUpdate treats the
    // verdict light.
    if (accepted != 0) sessionStarted_ = true;
    return accepted;
}

void TCalvex::Abort() {
    if (engine_) velAbort(engine_);
}

int TCalvex::ExecuteMapCommands(const QString& first, const QString& second) {
    return engine_ ? velExecuteMapCommands(engine_, Utf16(first).c_str(), Utf16(second).c_str()) : 0;
}

void TCalvex::SetHexFile(int slot, const QString& path) {
    if (engine_) velSetHexFile(engine_, slot, Utf16(path).c_str());
}

void TCalvex::SetBoard(const QString& name, const QString& text2, const QString& text3, const QString& text4,
                       int value1, int value2, int value3) {
    if (!engine_) return;
    velSetBoard(engine_, Utf16(name).c_str(), Utf16(text2).c_str(), Utf16(text3).c_str(), Utf16(text4).c_str(), value1,
                value2, value3);
}

bool TCalvex::ControllerConnected() { return engine_ && velGetQtxConnected(engine_) != 0; }

bool TCalvex::UnitPlaced() { return engine_ && velGetQtxBoardDetect(engine_) != 0; }

void TCalvex::ShowManualScreen() {
    if (engine_) velShowManualScreen(engine_);
}

void TCalvex::NewInput(char16_t character) {
    if (engine_) velNewInput(engine_, character);
}

int TCalvex::GetHardwareVersion(int board) { return engine_ ? velGetQtxHardwareVersionEx(engine_, board) : 0; }

int TCalvex::GetFirmwareVersion(int board) { return engine_ ? velGetQtxFirmwareVersionEx(engine_, board) : 0; }

bool TCalvex::HeadConnected(int board) { return engine_ && velGetQtxConnectedEx(engine_, board) != 0; }

QString TCalvex::GetSerialNumberText(int board) {
    // The serial number as decimal text; empty when no engine is open.
    return engine_ ? QString::asprintf("%i", velGetQtxSerialNumberEx(engine_, board)) : QString();
}

// ---- callbacks, on engine threads ----

void TCalvex::EngineFinishedCallback(int result, int count) {
    // Like every callback below, it only builds a record and posts it; delivery happens later on
    // the GUI thread.
    Post(kPonquilFinished, new FinishedMsg_t{result, count});
}

void TCalvex::EngineScriptStatusCallback(int index, int status) {
    Post(kPonquilScriptStatus, new ScriptStatusMsg_t{index, status});
}

void TCalvex::EngineLogCallback(const char16_t* text, int kind, int value) {
    Post(kPonquilLog, new LogMsg_t{platform::FromNullable(text), kind, value});
}

void TCalvex::EngineStatusCallback(int connected, int status, int placed, int cover, int serialNumber,
                                   int firmwareVersion, const char16_t* boardName, const char16_t* engineVersion) {
    auto* record = new VelStatusRecord{connected, status, placed, cover, serialNumber, firmwareVersion, {}, {}};
    // The strings are copied into the record's fixed arrays, sized by std::size, so the record
    // does not point into engine memory.
    platform::CopyTerminated(record->boardName, std::size(record->boardName), platform::FromNullable(boardName));
    platform::CopyTerminated(record->engineVersion, std::size(record->engineVersion),
                             platform::FromNullable(engineVersion));
    Post(kPonquilStatus, record);
}

void TCalvex::EngineProgressCallback(const char16_t* text, int value) {
    Post(kPonquilProgress, new ProgressMsg_t{platform::FromNullable(text), value});
}
