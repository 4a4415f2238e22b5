/*
 * Reads the support endpoint from machine-wide settings and a stored secret, and gives a file
 * owner-only permissions, creating the file and its folders first when they are missing.
 */
#include "support/model/SupportSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>

#include "platform/Settings.h"

namespace {

std::string MachineValue(std::string_view keyPath, std::string_view name) {
    // value starts empty, so whatever Read leaves in it is returned, empty included.
    std::string value;
    platform::Settings::Instance().Read(platform::SettingsScope::Machine, keyPath, name, value);
    return value;
}

int PortOf(const std::string& text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    const bool whole = error == std::errc() && end == text.data() + text.size();
    // The whole text must parse and lie in 1..65535, otherwise 587 is used: "25" gives 25, while
    // "25x", " 25", "" and "70000" all give 587.
    return whole && port > 0 && port <= 65535 ? port : 587;
}

}  // namespace

SupportEndpoint ReadSupportEndpoint(std::string_view keyPath) {
    SupportEndpoint endpoint;
    endpoint.smtpHost = MachineValue(keyPath, "SupportSmtpHost");
    endpoint.smtpPort = PortOf(MachineValue(keyPath, "SupportSmtpPort"));
    endpoint.helpdeskAddress = MachineValue(keyPath, "SupportHelpdeskAddress");
    endpoint.ticketAddressTemplate = MachineValue(keyPath, "SupportTicketAddress");
    endpoint.password = platform::Settings::Instance().Secret("SupportMailPassword");
    return endpoint;
}

bool RestrictToOwner(const std::string& file) {
    std::error_code ec;
    const std::filesystem::path path(file);
    // A failure to create the folders lands in ec and is not looked at; open then fails and
    // returns false.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // Without O_TRUNC an existing file keeps its contents; the mode argument only applies when the
    // file is created, so fchmod sets the mode for an existing file too.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    const bool restricted = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return restricted;
}
