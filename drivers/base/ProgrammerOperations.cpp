// The programmer operations every board model shares: set-up of the
// programmer ports and programming a device from a hex file.
#include <cstdio>
#include <string_view>

#include "PicDeviceTable.h"
#include "base/QtxDriver.h"
#include "link/ErrorBoxService.h"
#include "link/VelPicComm.h"
#include "platform/Text.h"
#include "programmers/Lpc21xxProgrammer.h"
#include "programmers/Pic2ThwError.h"
#include "programmers/PicProgrammer.h"

namespace calvex {

namespace {

// SetupProgrammer checks the port's mode against these: VDD first is refused for a family-16 part
// of variant 2, and VPP first is taken only by family-16 variants 2 and 3 and then needs a supply.
enum ProgrammingMode : int32_t { kVddFirst = 0, kVppFirst = 1 };
constexpr int32_t kPic18Family = 18;
// Index into a device row's flags where a PIC18 row keeps its own programming mode.
constexpr size_t kPic18ModeFlag = 1;
constexpr int32_t kBlocksPerPacket = 2;
constexpr uint8_t kVerifyBySums = 0;
// What GetProgrammerState returns for a port with no programmer set up.
constexpr int32_t kNoPicProgrammer = -1;

// The last progress text logged, for every driver of the process.
std::mutex lastProgressLock;
// Shared by all drivers, so a progress text is logged only when it differs from the last one
// logged by any of them; its percent is still reported each time.
std::u16string lastProgressText;

// For example, Quoted(u"Timeout while", u"writing") gives "Timeout while 'writing'".
std::u16string Quoted(const char16_t* lead, std::u16string_view text) {
    return std::u16string(lead) + u" '" + std::u16string(text) + u"'";
}

// A failed verify logs the programmer's own text unchanged; every other failure wraps it in a
// phrase naming the kind of failure.
std::u16string FinalMessage(int32_t result, std::u16string_view text) {
    switch (result) {
    case PicProgrammer::kOk: return u"Ready";
    case PicProgrammer::kNoReply: return Quoted(u"Timeout while", text);
    case PicProgrammer::kVerifyFailed: return std::u16string(text);
    case PicProgrammer::kBadReply: return Quoted(u"Communication error while", text);
    case PicProgrammer::kAborted: return Quoted(u"Interrupted while", text);
    default: return Quoted(u"Unknown error during", text);
    }
}

// The port's mode is the supply order of a PIC16; a PIC18 row carries its
// own mode instead, which tells whether it is written by panels.
int32_t ProgrammerModeOf(std::string_view device, int32_t portMode) {
    const TPicDeviceRow* row = TPicDeviceTable().Find(device);
    // A device missing from the table, or of another family, keeps the port's mode.
    return row && row->family == kPic18Family ? row->flags[kPic18ModeFlag] : portMode;
}

}  // namespace

ThwError_t Pic2ThwError(int32_t result) {
    // Results -1 to -8 map onto consecutive codes counting down from kHwProgrammingTimeout: -1
    // gives kHwProgrammingTimeout itself, -3 gives kHwProgrammingTimeout - 2. Any other value
    // shows an error box and reads as no reply.
    if (result <= -1 && result >= -8) return kHwProgrammingTimeout - (-1 - result);
    char text[64];
    std::snprintf(text, sizeof text, "Unknown Error in Pic2ThwError: %d", result);
    ShowErrorBox(LinkText::kNone, text);
    return kHwNoReply;
}

void TQtxDriver::SetHexFileKey(std::u16string key) { hexFileKey_ = std::move(key); }

int32_t TQtxDriver::GetProgrammerState(int32_t port) const {
    // The boot-loader programmer's state is where its file was refused.
    if (port == 0) return lpc_ ? lpc_->LoadLine() : kNoPicProgrammer;
    if (port < 1 || port > 2 || !programmerSlots_[port].pic) return kNoPicProgrammer;
    // Set to the line where the last load of the hex file failed, and to 0 after a setup or a load
    // that succeeded.
    return programmerSlots_[port].loadLine;
}

void TQtxDriver::DropProgrammers() {
    // The running pointers are cleared before the programmers are destroyed, so Abort never
    // reaches one that is gone.
    SetRunning(nullptr, nullptr);
    for (ProgrammerSlot& slot : programmerSlots_) slot.pic.reset();
    lpc_.reset();
}

// A programmer starts with its run's abort state: an abort of an earlier
// run is forgotten, one of this run is kept.
void TQtxDriver::SetRunning(PicProgrammer* pic, TLPC21xxProgrammer* lpc) {
    // The same lock as Abort, so the abort state and the running pointers change together.
    std::lock_guard<std::mutex> g(runningLock_);
    runningPic_ = pic;
    runningLpc_ = lpc;
    if (pic) runAborted_ ? pic->Abort() : pic->ClearAbort();
    if (lpc) runAborted_ ? lpc->Abort() : lpc->ClearAbort();
}

ThwError_t TQtxDriver::SetupProgrammer(int32_t port, const std::u16string& kind, int32_t supply,
                                       const std::array<int32_t, 6>& settings, int32_t mode, bool flag, bool) {
    // The kind's prefix picks the programmer: "PIC" takes port 1 or 2, "LPC2" takes port 0, and
    // any other kind is accepted without setting anything up.
    if (kind.starts_with(u"PIC")) {
        if (port < 1 || port > GetProgrammerPortCount() || port > 2) return kHwBadChannel;
        // The supply goes out as a byte naming one of the board's supplies.
        if (supply < 0 || supply > GetSupplyCount()) return kHwBadValue;
        ProgrammerSlot& slot = programmerSlots_[port];
        // The old programmer goes before any check, so a set-up that fails leaves the slot empty.
        slot.pic.reset();
        slot.kind = kind;
        slot.loadLine = 0;
        if (!ProgrammerChannel()) return kHwNoReply;
        bool known = false;
        const std::string device = platform::ToUtf8(kind);
        // The constructor reports through `known` whether the device table has the part; the port
        // is passed zero-based.
        auto pic =
            std::make_unique<PicProgrammer>(device, ProgrammerChannel(), flag ? 1 : 0, ProgrammerModeOf(device, mode),
                                            &known, kVerifyBySums, port - 1, this, &OnProgrammerEvent);
        // A row without a write block size cannot be programmed.
        if (!known || pic->Memory()->GetWriteBlockSize() <= 0) return kHwUnknownDevice;
        pic->SetBlocksPerPacket(kBlocksPerPacket);
        const int32_t family = pic->Memory()->GetFamily();
        const int32_t type = pic->Memory()->GetProgVariant();
        if (mode == kVddFirst && family == 16 && type == 2) return kHwVddFirstUnsupported;
        if (mode == kVppFirst) {
            if (family != 16 || (type != 2 && type != 3)) return kHwVppFirstUnsupported;
            if (supply == 0) return kHwNeedsSupply;
            pic->SetSupply(static_cast<uint8_t>(supply));
        }
        // The slot takes the programmer only once every check has passed.
        slot.pic = std::move(pic);
        return kHwOk;
    }
    if (kind.starts_with(u"LPC2")) {
        if (port != 0) return kHwBadChannel;
        lpc_.reset();
        // settings[1..2] and settings[3..4] each form one output bit.
        auto lpc = std::make_unique<TLPC21xxProgrammer>(port, this, settings[0], TOutputBit{settings[1], settings[2]},
                                                        TOutputBit{settings[3], settings[4]}, settings[5]);
        // The crystal goes out as a decimal text the boot loader runs on.
        if (!lpc->CrystalFits()) return kHwBadValue;
        const int32_t r = lpc->SelectPart(platform::ToUtf8(kind));
        // On a refused part lpc_ stays empty, since it was reset above.
        if (r == kHwOk) lpc_ = std::move(lpc);
        return r;
    }
    return kHwOk;
}

ThwError_t TQtxDriver::Program(int32_t port, std::u16string& fileName, bool useHostFile) {
    const std::u16string hostFile = GetHostHexFile(port);
    // The stored name is cleared first, so a run that fails leaves no file recorded for the port;
    // the caller's fileName shows the file actually used.
    StoreHexFile(port, {});
    if (useHostFile && !hostFile.empty()) fileName = hostFile;
    if (fileName.empty()) return kHwNoHexFile;
    // Port 0 is the boot loader and is checked before the PIC port range.
    if (port == 0) return ProgramLpc(fileName);
    if (port < 1 || port > GetProgrammerPortCount() || port > 2) return kHwBadChannel;
    return ProgramPic(port, fileName);
}

ThwError_t TQtxDriver::ProgramLpc(std::u16string& fileName) {
    if (!lpc_) return kHwNoProgrammer;
    SetRunning(nullptr, lpc_.get());
    const int32_t r = lpc_->Program(platform::ToUtf8(fileName));
    SetRunning(nullptr, nullptr);
    if (r == kHwOk) StoreHexFile(0, fileName);
    return r;
}

ThwError_t TQtxDriver::ProgramPic(int32_t port, std::u16string& fileName) {
    ProgrammerSlot& slot = programmerSlots_[port];
    PicProgrammer* pic = slot.pic.get();
    if (!pic) return kHwNoProgrammer;
    LogLine(u"Reading HEX file", VelLogInfo, 0);
    if (const int32_t r = pic->Load(platform::ToUtf8(fileName), hexFileKey_); r != PicProgrammer::kOk) {
        // Kept for GetProgrammerState.
        slot.loadLine = pic->GetLine();
        return Pic2ThwError(r);
    }
    slot.loadLine = 0;
    // Set only after the file has loaded, so an abort reaches the programmer during the id read
    // and the programming itself; every later return clears it again.
    SetRunning(pic, nullptr);
    int32_t expected = 0, read = 0, revision = 0;
    if (const int32_t r = pic->ReadDeviceId(&expected, &read, &revision); r != PicProgrammer::kOk) {
        SetRunning(nullptr, nullptr);
        return Pic2ThwError(r);
    }
    char text[96];
    if (expected != read) {
        SetRunning(nullptr, nullptr);
        std::snprintf(text, sizeof text, "Invalid target device id (expected=0x%02X, read=0x%02X)", expected, read);
        LogLine(platform::ToUtf16(text), VelLogFailure, 0);
        return kHwAborted;
    }
    std::snprintf(text, sizeof text, "Correct processor detected (0x%03x, rev. %d)", read, revision);
    LogLine(platform::ToUtf16(text), VelLogInfo, 0);
    programmingResult_.store(0);
    // While this is set, the scheduler sends neither commands nor polls; the final event clears it
    // too.
    programmingBusy_.store(true);
    const int32_t r = pic->Start(false);
    // Whatever happened, the scheduler sends again.
    programmingBusy_.store(false);
    SetRunning(nullptr, nullptr);
    // Clears the host's progress display with an empty text and 0.
    ReportProgress({}, 0, true);
    // The final report has logged why a run failed; the script learns only
    // that it did not finish.
    const ThwError_t result = r == PicProgrammer::kOk ? programmingResult_.load() : kHwAborted;
    if (result == kHwOk) StoreHexFile(port, fileName);
    return result;
}

void TQtxDriver::OnProgrammerEvent(int32_t, std::u16string_view text, int32_t percent, int32_t finished, int32_t result,
                                   void* context) {
    // The context is the driver passed to the PicProgrammer constructor as `this`.
    auto* self = static_cast<TQtxDriver*>(context);
    if (finished != 0) {
        self->LogLine(FinalMessage(result, text), result != 0 ? VelLogFailure : VelLogInfo, 0);
        // Any nonzero result is reported to the script as an abort.
        self->programmingResult_.store(result != 0 ? kHwAborted : kHwOk);
        self->programmingBusy_.store(false);
        return;
    }
    bool fresh = false;
    {
        std::lock_guard<std::mutex> g(lastProgressLock);
        if (text != lastProgressText) {
            lastProgressText = text;
            fresh = true;
        }
    }
    // Logged only when new, but the percent goes to the host on every event.
    if (fresh) self->LogLine(text, VelLogInfo, 0);
    self->ReportProgress(text, percent, false);
}

}  // namespace calvex
