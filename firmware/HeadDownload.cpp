/*
 * Builds the link options for a test head and merges the target checks into the single message a
 * download stops with.
 */
#include "HeadDownload.h"

#include "FirmwareProposal.h"
#include "FirmwareStrings.h"

namespace firmware {

DownloadOptions HeadDownloadOptions(std::string_view model, std::string_view serialNumber) {
    DownloadOptions options;
    options.port = "VEL" + std::string(serialNumber);
    options.rate = model == "QTX80E" ? 64000 : 76800;
    options.startAtFirstWritable = model == "QTX80E" || model == "QTX80U";
    return options;
}

std::string RefuseTarget(const TargetIdentity& target, int32_t headType, int32_t headRevision,
                         const FirmwareImage& image, const std::function<std::string(int32_t)>& modelName) {
    std::string refusal = JudgeTarget(target, headType, headRevision, modelName);
    // The memory check runs only after every identity check has passed, so a wrong board, revision
    // or id is reported in place of kTooBig.
    if (refusal.empty() && !FitsHalfMemory(target, image)) refusal = FirmwareStrings().Text(FirmwareText::kTooBig);
    return refusal;
}

}  // namespace firmware
