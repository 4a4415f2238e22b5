/*
 * Decides which firmware file the Tools screen offers a head and whether the processor behind the
 * link may take it. FirmwareFileName's prefix also drives FindNewestFirmware, whose folder
 * overload only gathers names for the list overload. JudgeTarget and FitsHalfMemory check the
 * reported identity against the fixed data below.
 */
#include "FirmwareProposal.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "FirmwareStrings.h"

namespace firmware {

namespace {

// FitsHalfMemory holds only this processor id to half the image's program size; every other id
// passes that check.
constexpr int32_t kHalfMemoryDevice = 0x9D;

struct AcceptedIds {
    std::string_view model;
    std::vector<int32_t> ids;
};

// A model missing from this list accepts any processor id in JudgeTarget; a listed model accepts
// only its own ids.
const AcceptedIds kAcceptedIds[] = {
    {"QTX80B", {0x9D, 0xA1}},
    {"QTX80U", {0xA1}},
    {"QTX80E", {0x7B, 0x77B}},
};

// Gives at least two upper-case digits, so revision 10 gives "0A" and 0x1A2 gives "1A2"; file
// names and comments are compared against this exact form.
std::string Hex2(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
}

// The text after `key` up to the next line break or the end; nothing when
// the key is missing.
std::optional<std::string_view> ValueAfter(std::string_view text, std::string_view key) {
    const size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view value = text.substr(at + key.size());
    // When no line break follows, find_first_of returns npos and substr keeps the rest; only the
    // key's first occurrence is read.
    value = value.substr(0, value.find_first_of("\r\n"));
    return value;
}

std::string_view Unquoted(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

}  // namespace

std::string_view HeadProcessor(int32_t boardType) {
    switch (boardType) {
    case 8:
    case 9: return "PIC24HJ128GP504";
    case 10: return "PIC24HJ128GP202";
    default: return "";
    }
}

// Example: model "AB", revision 10 and version 0x0203 give "AB-0A V2.3.hex"; only the low 16 bits
// of version count.
std::string FirmwareFileName(std::string_view model, int32_t revision, int32_t version) {
    return std::string(model) + "-" + Hex2(revision) + " V" + std::to_string((version >> 8) & 0xFF) + "." +
           std::to_string(version & 0xFF) + ".hex";
}

std::string FindNewestFirmware(const std::vector<std::string>& names, std::string_view model, int32_t revision,
                               int32_t version) {
    const std::string prefix = std::string(model) + "-" + Hex2(revision) + " V";
    const std::string running = FirmwareFileName(model, revision, version);
    std::string newest;
    for (const std::string& name : names) {
        const size_t extension = name.rfind(".hex");
        // "AB-0A V2.4.hex" matches, and so does a longer extension that starts with ".hex",
        // because only a further dot after the last ".hex" rejects a name.
        const bool matches = name.rfind(prefix, 0) == 0 && extension != std::string::npos &&
                             extension >= prefix.size() && name.find('.', extension + 1) == std::string::npos;
        // newest starts empty, so the first match newer than the running name takes it, and later
        // matches replace it only when greater as text.
        if (matches && name > running && name > newest) newest = name;
    }
    return newest;
}

std::string FindNewestFirmware(const std::filesystem::path& folder, std::string_view model, int32_t revision,
                               int32_t version) {
    std::vector<std::string> names;
    // With an error code neither the iterator nor is_regular_file throws, so an unreadable folder
    // yields no names and the result is "".
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    }
    return FindNewestFirmware(names, model, revision, version);
}

bool CommentsMatch(std::string_view comments, std::string_view model, int32_t revision) {
    const auto foundModel = ValueAfter(comments, "MODEL=");
    const auto foundRevision = ValueAfter(comments, "HW_REV=0x");
    // Hex2 is upper case, so a file saying "HW_REV=0x0a" fails for revision 10, and trailing
    // spaces after a value also fail.
    return foundModel && foundRevision && Unquoted(*foundModel) == model && *foundRevision == Hex2(revision);
}

std::string JudgeTarget(const TargetIdentity& target, int32_t headType, int32_t headRevision,
                        const std::function<std::string(int32_t)>& modelName) {
    const std::string model = modelName(headType);
    // Board type is judged before revision, and both are skipped when the target reported no board
    // info; the processor id is always checked.
    if (target.hasBoardInfo && target.boardType != headType)
        return FirmwareStrings().Format(FirmwareText::kOtherBoardType, modelName(target.boardType).c_str(),
                                        model.c_str());
    if (target.hasBoardInfo && target.boardRevision != headRevision)
        return FirmwareStrings().Format(FirmwareText::kOtherRevision, static_cast<unsigned>(headRevision),
                                        static_cast<unsigned>(target.boardRevision));
    for (const AcceptedIds& accepted : kAcceptedIds) {
        if (accepted.model == model &&
            std::find(accepted.ids.begin(), accepted.ids.end(), target.deviceId) == accepted.ids.end())
            return FirmwareStrings().Format(FirmwareText::kInvalidCpuId, static_cast<unsigned>(target.deviceId));
    }
    return {};
}

bool FitsHalfMemory(const TargetIdentity& target, const FirmwareImage& image) {
    // Example: programSize 0x2000 leaves 0x1000, so a highest address of 0x1200 fails.
    return target.deviceId != kHalfMemoryDevice || image.programSize / 2 >= image.highestProgramAddress;
}

}  // namespace firmware
