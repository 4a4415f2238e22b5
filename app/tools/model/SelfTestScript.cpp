#include "tools/model/SelfTestScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Encrypt.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "tools/model/HeadTree.h"

namespace tools {

namespace {

// An empty file that only its owner may read or write; the cipher then
// writes into it and the mode stays, so the plain script is never open to
// other users, not even for a moment.
bool CreateForOwner(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    const bool restricted = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    return ::close(fd) == 0 && restricted;
}

}  // namespace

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
        CreateForOwner(temporary) &&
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
