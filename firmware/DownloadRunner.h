// Programs a firmware image into a head's processor through the
// bootloader library, without dialogs: open, enter boot mode, read the
// device id and board information (the caller judges them), erase, write
// the program blocks, mark the EEPROM, reset, close. Progress goes to a
// callback; an abort from any thread ends the run before its next
// exchange.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "FirmwareImage.h"

namespace firmware {

struct DownloadOptions {
    std::string port;      // "COMn", "VEL<serial number>" or a TCP host
    int32_t rate = 76800;  // baud rate, or the TCP port
    int32_t timeoutMs = 1000;
    // Heads whose bootloader sits low in flash: writing starts no lower
    // than the device's first writable address.
    bool startAtFirstWritable = false;
};

struct TargetIdentity {
    int32_t deviceId = -1;
    bool hasBoardInfo = false;
    int32_t boardType = 0;
    int32_t boardRevision = 0;
};

struct DownloadProgress {
    std::string step;  // "Erasing...", "Writing Program Memory", "Reset"
    int block = 0;     // while writing: block `block` of `blocks`
    int blocks = 0;
};

enum class DownloadStatus { Succeeded, Failed, Aborted };

struct DownloadResult {
    DownloadStatus status = DownloadStatus::Failed;
    // "OK", or what went wrong. A written image whose reset got no answer
    // succeeds with the bootloader's last error as its message.
    std::string message;
};

class DownloadRunner {
public:
    using ProgressCallback = std::function<void(const DownloadProgress&)>;
    // Returns "" to go on, else the message the run fails with.
    using TargetCheck = std::function<std::string(const TargetIdentity&)>;

    DownloadRunner(const FirmwareImage& image, DownloadOptions options);

    void SetProgress(ProgressCallback progress) { progress_ = std::move(progress); }
    void SetTargetCheck(TargetCheck check) { check_ = std::move(check); }
    // Any thread, any time; the run ends as aborted, never as a success.
    void Abort() { abort_ = true; }

    DownloadResult Run();

    // The image bytes one block of the family covers, which is also the
    // step from one block to the next (a wider step would leave gaps).
    static int BlockBytes(int family);

private:
    DownloadResult Program(int32_t handle);
    DownloadResult WriteBlocks(int32_t handle);
    int32_t WriteStart() const;
    int BlockCount() const;
    void Report(const std::string& step, int block = 0, int blocks = 0) const;
    bool Aborted() const { return abort_.load(); }

    const FirmwareImage& image_;
    const DownloadOptions options_;
    ProgressCallback progress_;
    TargetCheck check_;
    std::atomic<bool> abort_{false};
};

}  // namespace firmware
