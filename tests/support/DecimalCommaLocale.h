// The C library's locale switched to a German one, which writes "1,500",
// as Qt leaves it at start-up on such a desktop (setlocale(LC_ALL, "") from
// LANG and LC_ALL). The locale is compiled by localedef into a temporary
// folder named by LOCPATH, so the machine needs none installed. Made before
// the threads under test start and gone after they stop; the locale and
// environment the test started with come back.
#pragma once

#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

class DecimalCommaLocale {
public:
    DecimalCommaLocale()
        : locpath_(Saved("LOCPATH")),
          all_(Saved("LC_ALL")),
          lang_(Saved("LANG")),
          previous_(setlocale(LC_ALL, nullptr)) {
        setenv("LOCPATH", Folder().Path().c_str(), 1);
        setenv("LC_ALL", kName, 1);
        setenv("LANG", kName, 1);
        setlocale(LC_ALL, "");
    }
    ~DecimalCommaLocale() {
        Restore("LOCPATH", locpath_);
        Restore("LC_ALL", all_);
        Restore("LANG", lang_);
        setlocale(LC_ALL, previous_.c_str());
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // Whether the C library now writes a decimal comma.
    static bool Active() { return std::string(localeconv()->decimal_point) == ","; }

private:
    static constexpr const char* kName = "de_DE.UTF-8";

    // Compiled once per test program, removed when it ends.
    class CompiledFolder {
    public:
        CompiledFolder()
            : path_(std::filesystem::temp_directory_path() / ("decimal_comma_" + std::to_string(getpid()))) {
            std::filesystem::create_directories(path_);
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + (path_ / kName).string() + "' >/dev/null 2>&1";
            compiled_ = std::system(command.c_str()) == 0;
        }
        ~CompiledFolder() { std::filesystem::remove_all(path_); }
        std::string Path() const { return compiled_ ? path_.string() : std::string(); }

    private:
        std::filesystem::path path_;
        bool compiled_ = false;
    };
    static const CompiledFolder& Folder() {
        static const CompiledFolder folder;
        return folder;
    }
    static std::optional<std::string> Saved(const char* name) {
        const char* value = getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    std::optional<std::string> locpath_, all_, lang_;
    std::string previous_;
};

}  // namespace testsupport
