// The boot... interface. No exception leaves an export; 0, closed and
// unknown handles do nothing. Blocks and counts outside 1..255 (the
// commands carry them in one byte), negative addresses and null pointers
// are refused with -1 before anything is sent.
#include <exception>

#include "SessionTable.h"
#include "bootloader/Bootloader.h"

namespace bootloader {

namespace {

constexpr int32_t kFailed = -1;
constexpr int kMaxCount = 255;

bool ValidBlock(int32_t address, const uint8_t* data, int32_t count) {
    return address >= 0 && data != nullptr && count >= 1 && count <= kMaxCount;
}

// Runs `operation` on the session of `handle`; `none` for no session or
// when the operation throws.
template <typename Result, typename Operation>
Result WithSession(int32_t handle, Result none, Operation operation) noexcept {
    try {
        auto session = SessionTable::Instance().Find(handle);
        return session ? operation(*session) : none;
    } catch (...) {
        return none;
    }
}

}  // namespace

}  // namespace bootloader

using bootloader::TPicBootLoader;
using bootloader::WithSession;

extern "C" {

int32_t bootOpenEx(int32_t family, const char* port, int32_t rate, int32_t timeoutMs, int32_t address) {
    try {
        std::shared_ptr<TPicBootLoader> session = bootloader::MakeBootLoader(family, address);
        if (!session || !port || !session->OpenPort(port, rate, timeoutMs)) return bootloader::kFailed;
        return bootloader::SessionTable::Instance().Add(std::move(session));
    } catch (...) {
        return bootloader::kFailed;
    }
}

int32_t bootOpen(int32_t family, const char* port, int32_t rate, int32_t timeoutMs) {
    return bootOpenEx(family, port, rate, timeoutMs, bootloader::kNoAddress);
}

void bootClose(int32_t handle) {
    try {
        // A call may still run on another thread: its wait ends now, and the
        // session goes when that call lets go of it.
        if (auto session = bootloader::SessionTable::Instance().Remove(handle)) session->Close();
    } catch (...) {}
}

int32_t bootEnterBootMode(int32_t handle) {
    return WithSession(handle, 0, [](TPicBootLoader& s) { return s.EnterBootMode() ? 1 : 0; });
}

int32_t bootIsInBootMode(int32_t handle) {
    return WithSession(handle, 0, [](TPicBootLoader& s) { return s.IsInBootMode() ? 1 : 0; });
}

int32_t bootGetDeviceId(int32_t handle) {
    return WithSession(handle, 0, [](TPicBootLoader& s) { return s.GetDeviceId(); });
}

int32_t bootGetBoardInfo(int32_t handle, int32_t* first, int32_t* second) {
    if (!first || !second) return 0;
    return WithSession(handle, 0, [&](TPicBootLoader& s) { return s.GetBoardInfo(first, second) ? 1 : 0; });
}

int32_t bootEraseFlash(int32_t handle, int32_t endAddress, int32_t startAddress) {
    return WithSession(handle, 0, [&](TPicBootLoader& s) {
        return endAddress < 0 || startAddress < 0 ? bootloader::kFailed : s.EraseFlash(endAddress, startAddress);
    });
}

int32_t bootProgramFlashBlock(int32_t handle, int32_t address, const uint8_t* image, int32_t blocks) {
    return WithSession(handle, 0, [&](TPicBootLoader& s) {
        return bootloader::ValidBlock(address, image, blocks) ? s.ProgramFlashBlock(address, image, blocks)
                                                              : bootloader::kFailed;
    });
}

int32_t bootProgramConfigBlock(int32_t handle, int32_t offset, const uint8_t* data, int32_t count) {
    return WithSession(handle, 0, [&](TPicBootLoader& s) {
        return bootloader::ValidBlock(offset, data, count) ? s.ProgramConfigBlock(offset, data, count)
                                                           : bootloader::kFailed;
    });
}

int32_t bootProgramEepromBlock(int32_t handle, int32_t address, const uint8_t* data, int32_t count) {
    return WithSession(handle, 0, [&](TPicBootLoader& s) {
        return bootloader::ValidBlock(address, data, count) ? s.ProgramEepromBlock(address, data, count)
                                                            : bootloader::kFailed;
    });
}

int32_t bootResetTarget(int32_t handle) {
    return WithSession(handle, 0, [](TPicBootLoader& s) { return s.ResetTarget(); });
}

const char* bootGetLastError(int32_t handle) {
    return WithSession<const char*>(handle, "", [](TPicBootLoader& s) { return s.GetLastErrorText(); });
}

}  // extern "C"
