#include "shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/Path.h"
#include "platform/Text.h"

namespace {

std::string LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime && *runtime && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) return runtime;
    return "/tmp";
}

// An X display written the ways that name one server: "unix:0", ":0" and
// ":0.0" (a screen of it) are all ":0". Another host stays as written,
// "localhost:10" included, which is a forwarded server and not ":10".
std::string XServerName(std::string display) {
    if (const auto slash = display.find('/'); slash != std::string::npos && display.compare(0, slash, "unix") == 0)
        display.erase(0, slash + 1);
    const auto colon = display.rfind(':');
    if (colon == std::string::npos) return display;
    std::string host = display.substr(0, colon);
    if (host == "unix") host.clear();
    std::string number = display.substr(colon + 1);
    if (const auto dot = number.find('.'); dot != std::string::npos) number.erase(dot);
    return host + ":" + number;
}

// A Wayland socket named by its path in the runtime folder is the one named
// by its bare name.
std::string WaylandName(std::string display) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        const std::string folder = std::string(runtime) + "/";
        if (display.rfind(folder, 0) == 0 && display.find('/', folder.size()) == std::string::npos)
            display.erase(0, folder.size());
    }
    return display;
}

// The desktop the program shows on: the Wayland display when there is one,
// else the X display; "" without either. Made fit for a file name.
std::string DesktopName() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x = std::getenv("DISPLAY");
    std::string name;
    if (wayland && *wayland)
        name = WaylandName(wayland);
    else if (x && *x)
        name = XServerName(x);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    return name;
}

}  // namespace

std::string TSingleInstance::LockPath(const std::string& programName) {
    // Module names compare without case, as the program was always found.
    std::string file = platform::ToLowerAscii(programName) + "-" + std::to_string(getuid());
    if (const std::string desktop = DesktopName(); !desktop.empty()) file += "-" + desktop;
    return platform::JoinPath(LockFolder(), file + ".lock");
}

TSingleInstance::TSingleInstance(const std::string& programName) {
    fd_ = open(LockPath(programName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    // In a shared /tmp another user could plant the file and hold it; a lock
    // that is not ours does not count.
    struct stat info {};
    if (fstat(fd_, &info) != 0 || info.st_uid != getuid()) return;
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
        state_ = State::First;
    else if (errno == EWOULDBLOCK)
        state_ = State::AlreadyRunning;
}

TSingleInstance::~TSingleInstance() {
    if (fd_ >= 0) close(fd_);
}
