#include "tools/model/SelfTestScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Encrypt.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "tools/model/HeadTree.h"

namespace tools {

namespace {

// The plain script, deciphered in memory; none when the source cannot be read.
std::optional<std::string> Decipher(const std::filesystem::path& source, const std::string& key,
                                    const std::optional<std::string>& keyFiller) {
    TEncrypt cipher = keyFiller ? TEncrypt(*keyFiller) : TEncrypt();
    if (!cipher.LoadFile(source.string())) return std::nullopt;
    cipher.Decipher(platform::ToUtf16(key));
    std::string plain;
    for (int byte = cipher.GetByte(); byte >= 0; byte = cipher.GetByte()) plain.push_back(static_cast<char>(byte));
    return plain;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// A new file that only its owner may read or write, filled through the
// descriptor that created it: a name planted in the folder (a link to
// another file) is never followed, and the plain script is never open to
// other users, not even for a moment. A file that could not be filled
// whole is removed.
bool WriteForOwner(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, bytes);
    const bool closed = ::close(fd) == 0;
    if (written && closed) return true;
    std::filesystem::remove(file, ignored);
    return false;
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
    const std::optional<std::string> plain = Decipher(folder / head->script, keyText, keyFiller);
    return plain && WriteForOwner(folder / kSelfTestScript, *plain);
}

void DeleteSelfTestScript(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove(folder / kSelfTestScript, ignored);
}

}  // namespace tools
