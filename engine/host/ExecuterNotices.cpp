// What reaches the executer from the board driver's threads: status,
// progress and log lines for the host, and the notices that stop a run.
#include "host/TestExecuter.h"

#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {
namespace {

// The host copies both status texts into fields of 40 units.
constexpr size_t kStatusTextMax = 39;

std::u16string StatusText(const std::u16string& text) { return text.substr(0, kStatusTextMax); }

}  // namespace

void TTestExecuter::ReportStatus(int32_t connected, int32_t moduleId, int32_t placed, int32_t cover,
                                 const std::u16string& boardName, int32_t serial, int32_t firmware) {
    lastFirmware_.store(firmware);
    if (!callbacks_.onStatus) return;
    callbacks_.onStatus(connected, moduleId, placed, cover, serial, firmware, StatusText(boardName).c_str(),
                        StatusText(version_).c_str());
}

void TTestExecuter::ReportProgress(const std::u16string& text, int32_t value) {
    if (callbacks_.onProgress) callbacks_.onProgress(text.c_str(), value);
}

void TTestExecuter::ReportFirmwareNotice(const std::vector<std::u16string>& lines) {
    for (const std::u16string& line : lines) WriteLogLine(line, VelLogInfo, 0, 0);
}

void TTestExecuter::WriteLogLine(const std::u16string& text, int32_t kind, int32_t value, uint32_t tick) {
    if (!callbacks_.onLogLine) return;
    if (kind != VelLogDebug) {
        callbacks_.onLogLine(text.c_str(), kind, value);
        return;
    }
    const uint32_t at = tick == 0 ? clock_->Tick() : tick;
    const long elapsed = static_cast<long>(at - testStartTick_.load());
    const std::u16string line = platform::ToUtf16(platform::Format("<%5ld> ", elapsed)) + text;
    callbacks_.onLogLine(line.c_str(), kind, value);
}

// Logged as a notice, counted as an error of the running test, and the run
// stopped: the driver and interpreter aborts run on the GUI thread, unless
// another run has started by then. The
// flag keeps the stop for a wait that begins (and resets the event) later.
void TTestExecuter::HardwareError(const std::u16string& text) {
    if (started_.load()) interpreter_->ReportHardwareError(text);
    noticeRun_.store(runNumber_.load());
    PostToHost(VelRequestAbortBoard);
    aborted_.store(true);
    abort_.Set();
}

void TTestExecuter::OnSupplyOverload(int32_t supply, int32_t milliamperes) {
    HardwareError(EngineStrings().Format16(EngineText::kSupplyOverload, supply, milliamperes));
}

void TTestExecuter::OnUsbVoltageLow(int32_t fixtureType) {
    HardwareError(EngineStrings().Format16(EngineText::kUsbVoltageLow, fixtureType));
}

void TTestExecuter::OnCoverOpened() {
    if (busy_.load() && coverStop_.load()) HardwareError(EngineStrings().Text16(EngineText::kCoverOpened));
}

void TTestExecuter::OnBoardPlaced(bool placed) {
    if (!busy_.load()) return;
    if (placed) {
        WriteLogLine(EngineStrings().Text16(EngineText::kBoardPlaced), VelLogInfo, 0, 0);
        return;
    }
    const std::u16string text = EngineStrings().Text16(EngineText::kBoardRemoved);
    if (started_.load() && interpreter_->BoardDetectionActive()) HardwareError(text);
    else WriteLogLine(text, VelLogInfo, 0, 0);
}

// The board may have lost what the run set on it (a supply switched on, a
// configuration): the scripts go on, but no test may pass on such a board.
void TTestExecuter::OnBoardInterrupted(const std::u16string& text) {
    if (!busy_.load()) return;
    interrupted_.store(true);
    WriteLogLine(text, VelLogFailure, 0, 0);
}

}  // namespace calvex
