// The firmware check a board's first firmware report triggers: compares the
// delivered version with the file that belongs to this engine and with the
// lowest version the engine needs. Versions compare unsigned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace calvex {

enum TFirmwareNotice : int32_t { kFirmwareCurrent = -1, kFirmwareTooOld = 0, kFirmwareNewer = 1, kFirmwareUpdateAvailable = 2 };

struct TFirmwareVerdict {
    TFirmwareNotice kind;
    int32_t available;
    std::u16string file;
};

// How `delivered` compares for a board of `boardKind`/`hardwareVersion`;
// nothing when no file is known for the board.
std::optional<TFirmwareVerdict> CheckFirmware(const std::u16string& engineVersion, int32_t boardKind,
                                              int32_t hardwareVersion, int32_t delivered);

// The log lines of a notice, in order.
std::vector<std::u16string> FirmwareNoticeLines(TFirmwareNotice kind, const std::u16string& file);

}  // namespace calvex
