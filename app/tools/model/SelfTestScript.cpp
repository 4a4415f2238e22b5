#include "tools/model/SelfTestScript.h"

#include <unistd.h>

#include "Encrypt.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "tools/model/HeadTree.h"

namespace tools {

std::filesystem::path SelfTestFolder(const std::string& dataDir) {
    return std::filesystem::path(dataDir) / "PCBs" / "SelfTest";
}

std::string SelfTestKeyName(int type) { return "SelfTestKey" + std::to_string(type); }

bool WriteSelfTestScript(const std::filesystem::path& folder, int type, const std::optional<std::string>& key,
                         const std::optional<std::string>& keyFiller) {
    DeleteSelfTestScript(folder);
    const TestHead* head = FindTestHead(type);
    if (!head) return false;
    const std::string keyText = key ? *key : platform::Settings::Instance().Secret(SelfTestKeyName(type));
    if (keyText.empty()) return false;

    const std::filesystem::path target = folder / kSelfTestScript;
    const std::filesystem::path temporary =
        folder / (std::string(".") + kSelfTestScript + "." + std::to_string(getpid()));
    TEncrypt cipher = keyFiller ? TEncrypt(*keyFiller) : TEncrypt();
    std::error_code error;
    const bool written =
        cipher.DecipherFile((folder / head->script).string(), temporary.string(), platform::ToUtf16(keyText));
    if (written) std::filesystem::rename(temporary, target, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

void DeleteSelfTestScript(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove(folder / kSelfTestScript, ignored);
}

}  // namespace tools
