#include "DownloadRunner.h"

#include <algorithm>

#include "FirmwareStrings.h"
#include "bootloader/Bootloader.h"

namespace firmware {

namespace {

// Closes the session however the run ends.
class Session {
public:
    explicit Session(int32_t handle) : handle_(handle) {}
    ~Session() {
        if (handle_ > 0) bootClose(handle_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    int32_t handle_;
};

DownloadResult Failure(std::string message) { return {DownloadStatus::Failed, std::move(message)}; }

DownloadResult Failure(FirmwareText text) { return Failure(FirmwareStrings().Text(text)); }

}  // namespace

int DownloadRunner::BlockBytes(int family) {
    switch (family) {
    case 16: return 8;
    case 18: return 64;
    default: return 256;  // 64 instructions in 4 bytes each
    }
}

DownloadRunner::DownloadRunner(const FirmwareImage& image, DownloadOptions options)
    : image_(image), options_(std::move(options)) {}

void DownloadRunner::Report(const std::string& step, int block, int blocks) const {
    if (progress_) progress_({step, block, blocks});
}

DownloadResult DownloadRunner::Run() {
    if (Aborted()) return {DownloadStatus::Aborted, kAborted};
    // Nothing to write would erase the head and leave it empty: refused
    // before the target is touched.
    if (BlockCount() == 0) return Failure(FirmwareText::kNothingToWrite);
    const int32_t handle = bootOpen(image_.family, options_.port.c_str(), options_.rate, options_.timeoutMs);
    if (handle <= 0) return Failure(FirmwareStrings().Format(FirmwareText::kCannotOpen, options_.port.c_str()));
    Session session(handle);
    DownloadResult result = Program(handle);
    // An abort that came during the last exchange still wins.
    return Aborted() ? DownloadResult{DownloadStatus::Aborted, kAborted} : result;
}

DownloadResult DownloadRunner::Program(int32_t handle) {
    const DownloadResult aborted{DownloadStatus::Aborted, kAborted};
    if (Aborted()) return aborted;
    if (!bootEnterBootMode(handle)) return Failure(FirmwareText::kCannotEnterBootMode);

    if (Aborted()) return aborted;
    TargetIdentity identity;
    identity.deviceId = bootGetDeviceId(handle);
    if (identity.deviceId == -1) return Failure(FirmwareText::kCannotReadCpuId);
    if (Aborted()) return aborted;
    identity.hasBoardInfo = bootGetBoardInfo(handle, &identity.boardType, &identity.boardRevision) != 0;
    if (check_)
        if (std::string refusal = check_(identity); !refusal.empty()) return Failure(std::move(refusal));

    if (Aborted()) return aborted;
    Report(FirmwareStrings().Text(FirmwareText::kErasing));
    const int32_t erased = bootEraseFlash(handle, image_.programSize, image_.firstWritableAddress);
    if (erased < 0) return Failure(FirmwareStrings().Format(FirmwareText::kEraseFailed, erased));

    if (DownloadResult written = WriteBlocks(handle); written.status != DownloadStatus::Succeeded) return written;
    if (image_.lowestEepromAddress != -1) return Failure(kEepromNotImplemented);

    if (image_.eepromSize > 0) {
        if (Aborted()) return aborted;
        // Marks the EEPROM's last byte erased; the firmware takes that as
        // "settings not yet written".
        std::vector<uint8_t> eeprom = image_.eeprom;
        const size_t last = static_cast<size_t>(image_.eepromSize) - 1;
        if (eeprom.size() <= last) eeprom.resize(last + 1, 0xFF);
        eeprom[last] = 0xFF;
        if (bootProgramEepromBlock(handle, image_.eepromSize - 1, eeprom.data(), 1) < 0)
            return Failure(bootGetLastError(handle));
    }

    if (Aborted()) return aborted;
    Report(FirmwareStrings().Text(FirmwareText::kReset));
    // The flash is written: a reset without an answer (some families never
    // answer one) is reported, and the head is taken again all the same.
    if (bootResetTarget(handle) <= 0) return {DownloadStatus::Succeeded, bootGetLastError(handle)};
    return {DownloadStatus::Succeeded, FirmwareStrings().Text(FirmwareText::kOk)};
}

int32_t DownloadRunner::WriteStart() const {
    const int32_t lowest = image_.lowestProgramAddress;
    return options_.startAtFirstWritable ? std::max(lowest, image_.firstWritableAddress) : lowest;
}

int DownloadRunner::BlockCount() const {
    const int32_t start = WriteStart();
    // A start above the highest address (or no program data) leaves nothing.
    if (image_.lowestProgramAddress < 0 || image_.highestProgramAddress < start) return 0;
    return (image_.highestProgramAddress - start) / BlockBytes(image_.family) + 1;
}

DownloadResult DownloadRunner::WriteBlocks(int32_t handle) {
    const int32_t start = WriteStart();
    const int32_t step = BlockBytes(image_.family);
    const int blocks = BlockCount();

    // The library reads a whole block from each start: past the image's
    // end it reads erased flash.
    std::vector<uint8_t> padded = image_.program;
    const size_t needed = static_cast<size_t>(start) + static_cast<size_t>(blocks) * static_cast<size_t>(step);
    if (blocks > 0 && padded.size() < needed) padded.resize(needed, 0xFF);

    const std::string text = FirmwareStrings().Text(FirmwareText::kWritingProgram);
    for (int i = 0; i < blocks; ++i) {
        Report(text, i, blocks);
        if (Aborted()) return {DownloadStatus::Aborted, kAborted};
        if (bootProgramFlashBlock(handle, start + i * step, padded.data(), 1) < 0)
            return Failure(bootGetLastError(handle));
    }
    Report(text, blocks, blocks);
    return {DownloadStatus::Succeeded, ""};
}

}  // namespace firmware
