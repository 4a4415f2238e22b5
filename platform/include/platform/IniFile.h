// INI file with Windows semantics: section and key names compare without
// case, the value is the rest of the line after '=' (trimmed, no quoting),
// the first of duplicate keys wins. Comments and unknown lines are kept
// when the file is written back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
public:
    IniFile() = default;

    // False when the file cannot be opened or read to its end; the object
    // is then empty.
    bool Load(const std::string& path);
    // Writes through a temporary file and a rename, creating the folder.
    bool Save(const std::string& path) const;

    void Parse(std::string_view text);
    std::string Serialize() const;

    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
    void Write(std::string_view section, std::string_view key, std::string_view value);

    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;

private:
    struct Line {
        std::string text;     // as read or as built
        std::string section;  // the section it belongs to (folded)
        std::string key;      // folded key, empty for non key lines
        std::string value;
    };
    int FindKey(std::string_view section, std::string_view key) const;
    int EndOfSection(std::string_view section) const;  // -1 when missing
    std::vector<Line> lines_;
};

}  // namespace platform
