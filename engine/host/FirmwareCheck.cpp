/*
 * Decides how a board's delivered firmware stands against the file found for this engine version,
 * board kind and hardware version, and builds the log block that reports it. The checks run in
 * order: below the minimum wins over everything, then a higher available file, then a lower one.
 * For example, with a minimum of 5 and an available file of 7, delivered 4 is too old, 6 has an
 * update available, 9 is newer, and 7 is current.
 */
#include "host/FirmwareCheck.h"

#include "FirmwareFiles.h"
#include "platform/Text.h"

namespace calvex {

std::optional<TFirmwareVerdict> CheckFirmware(const std::u16string& engineVersion, int32_t boardKind,
                                              int32_t hardwareVersion, int32_t delivered) {
    std::u16string file;
    int32_t minimum = 0;
    const int32_t available = GetFirmwareFileName(engineVersion, boardKind, hardwareVersion, file, minimum);
    // A zero from the lookup means no file is known, so no verdict is given.
    if (available == 0) return std::nullopt;
    const auto version = static_cast<uint32_t>(delivered);
    if (version < static_cast<uint32_t>(minimum)) return TFirmwareVerdict{kFirmwareTooOld, available, file};
    if (static_cast<uint32_t>(available) > version) return TFirmwareVerdict{kFirmwareUpdateAvailable, available, file};
    if (static_cast<uint32_t>(available) < version) return TFirmwareVerdict{kFirmwareNewer, available, file};
    return TFirmwareVerdict{kFirmwareCurrent, available, file};
}

std::vector<std::u16string> FirmwareNoticeLines(TFirmwareNotice kind, const std::u16string& file) {
    // Indexed by the notice kind, whose values 0 to 2 match these rows; some texts carry an
    // embedded line break, so one entry can span two printed lines.
    static const char* const kWhat[] = {
        "* Current controller board firmware is too old\n* for this version of the Calvex.",
        "* Current controller board firmware is newer than the\n* version that is required by this version of the Calvex.",
        "* a newer version of the controller board firmware is available",
    };
    const std::u16string stars(59, u'*');
    // The block is an empty line, a row of 59 stars, the text, two lines holding a single star,
    // the file line and the stars again.
    return {u"",
            stars,
            platform::ToUtf16(kWhat[kind]),
            u"*",
            u"*",
            platform::ToUtf16(platform::Format("* Use file '%s' for the update.\n* (via menu 'Settings->Firmware Update')",
                                               platform::ToUtf8(file).c_str())),
            stars};
}

}  // namespace calvex
