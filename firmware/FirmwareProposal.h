// Which firmware file the Tools screen proposes for a head, whether a file
// is meant for it, and whether the processor behind the link is the one it
// expects: rules as pure functions over names and numbers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "DownloadRunner.h"

namespace firmware {

// The processor of a fixture test head (board types 8 to 10); "" for any
// other type.
std::string_view HeadProcessor(int32_t boardType);

// "<model>-<RR> V<major>.<minor>.hex"
std::string FirmwareFileName(std::string_view model, int32_t revision, int32_t version);

// Of `names` (file names in the firmware folder), those of the model and
// revision that compare greater (ordinally, as text) than the running
// version's name; the greatest of them, or "" when none is newer. An
// enciphered file's extension starts with ".hex".
std::string FindNewestFirmware(const std::vector<std::string>& names, std::string_view model, int32_t revision,
                               int32_t version);
// The same over the regular files of `folder`.
std::string FindNewestFirmware(const std::filesystem::path& folder, std::string_view model, int32_t revision,
                               int32_t version);

// Whether the file's comment lines name the model ("MODEL=", optionally in
// double quotes) and the revision ("HW_REV=0x" and two upper-case hex
// digits). A value ends at a line break or at the end; a missing one is a
// mismatch.
bool CommentsMatch(std::string_view comments, std::string_view model, int32_t revision);

// "" when the target may be programmed, else the message the run stops
// with: another board type, another revision (found, expected), or a
// processor id the head's model does not accept. `modelName` names a
// board-type code.
std::string JudgeTarget(const TargetIdentity& target, int32_t headType, int32_t headRevision,
                        const std::function<std::string(int32_t)>& modelName);

// A 0x9D processor carries half the program memory: the image must fit.
bool FitsHalfMemory(const TargetIdentity& target, const FirmwareImage& image);

}  // namespace firmware
