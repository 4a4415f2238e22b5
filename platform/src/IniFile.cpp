/*
 * Reads, edits and writes INI text while keeping every original line, including comments and blank
 * lines, so a saved file differs only where keys were written. Parse splits the text into Line
 * records, each holding the raw text, the lowercased section it lies in, and, for key lines, the
 * lowercased key and the trimmed value. Read, Write and Keys search these records. Serialize
 * rebuilds the file from the raw text alone, which is why Write sets the text as well as the key
 * and value. Save writes through a temporary file and renames it over the target.
 */
#include "platform/IniFile.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/Text.h"

namespace platform {

namespace {

// Returns a view into `s`, so the result must not outlive that string; an all-blank input gives an
// empty view.
std::string_view Trim(std::string_view s) {
    const char* space = " \t\r\n";
    const size_t first = s.find_first_not_of(space);
    if (first == s.npos) return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

bool IsSectionHeader(std::string_view line, std::string_view& name) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[') return false;
    const size_t close = line.find(']');
    if (close == line.npos) return false;
    // Text after ']' is ignored, so "[ Net ] ; note" names section "Net"; "[]" gives an empty
    // name, and "[a" is not a header.
    name = Trim(line.substr(1, close - 1));
    return true;
}

}  // namespace

bool IniFile::Load(const std::string& path) {
    lines_.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::string content;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
    // A read that fails part way (a folder, an I/O error) is no file read.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    // On failure nothing is parsed, and lines_ stays empty from the clear above.
    if (ok) Parse(content);
    return ok;
}

void IniFile::Parse(std::string_view text) {
    lines_.clear();
    std::string section;
    bool inSection = false;
    size_t start = 0;
    // "a\nb\n" gives two lines, because start reaches the end after the final newline; a last line
    // without a newline is still read. Serialize adds "\n" to every line, so a saved file always
    // ends in one.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == text.npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // Every line is kept with the section current at that point; lines before any header carry
        // the empty section.
        Line line{std::string(raw), section, {}, {}};
        std::string_view name;
        const std::string_view trimmed = Trim(raw);
        if (IsSectionHeader(raw, name)) {
            section = ToLowerAscii(name);
            inSection = true;
            line.section = section;
        } else if (inSection && !trimmed.empty() && trimmed.front() != ';' && trimmed.front() != '#') {
            const size_t eq = raw.find('=');
            // A line like "=v" is kept as text rather than as a key. Only the first '=' splits the
            // line: "a = b=c" gives key "a" and value "b=c".
            if (eq != raw.npos && !Trim(raw.substr(0, eq)).empty()) {
                line.key = ToLowerAscii(Trim(raw.substr(0, eq)));
                line.value = std::string(Trim(raw.substr(eq + 1)));
            }
        }
        lines_.push_back(std::move(line));
        start = end + 1;
    }
}

std::string IniFile::Serialize() const {
    std::string out;
    for (const Line& l : lines_) out += l.text + "\n";
    return out;
}

bool IniFile::Save(const std::string& path) const {
    std::error_code ec;
    const std::filesystem::path target(path);
    // If the directories cannot be made, the error is dropped here, and opening the temporary file
    // below fails instead.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // Short and fixed in length, so that a file whose own name is at the file
    // system's limit still has its temporary beside it.
    static std::atomic<unsigned> saves{0};
    // The name is the process id plus a per-process counter, e.g. ".4711-3.tmp", so saves from two
    // threads or two processes do not collide.
    const std::string temporary =
        (target.parent_path() / ("." + std::to_string(getpid()) + "-" + std::to_string(++saves) + ".tmp")).string();
    // The new file keeps the old one's permissions (a file made private
    // stays private), set before anything is written into it.
    const std::filesystem::file_status old = std::filesystem::status(target, ec);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        if (std::filesystem::exists(old)) std::filesystem::permissions(temporary, old.permissions(), ec);
        out << Serialize();
        if (!out.flush()) return false;
    }
    // A POSIX rename replaces an existing target in one step, so a reader sees either the old file
    // or the new one.
    std::filesystem::rename(temporary, target, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
}

// Both sides are lowercased, so the match ignores ASCII case. The first matching line wins, so a
// repeated key further down is never seen.
int IniFile::FindKey(std::string_view section, std::string_view key) const {
    const std::string s = ToLowerAscii(section), k = ToLowerAscii(key);
    for (size_t i = 0; i < lines_.size(); ++i)
        if (!lines_[i].key.empty() && lines_[i].section == s && lines_[i].key == k) return static_cast<int>(i);
    return -1;
}

// Headers carry their own section, so a section always has at least its header line. For "[a]",
// "x=1", "", "[b]", section a gives 2: the new key goes after x=1 and before the blank line. A
// section that appears in two places counts its later part.
int IniFile::EndOfSection(std::string_view section) const {
    const std::string s = ToLowerAscii(section);
    int end = -1;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].section != s) continue;
        // Place new keys after the last non blank line of the section.
        if (end == -1 || !Trim(lines_[i].text).empty()) end = static_cast<int>(i) + 1;
    }
    return end;
}

std::optional<std::string> IniFile::Read(std::string_view section, std::string_view key) const {
    const int i = FindKey(section, key);
    if (i < 0) return std::nullopt;
    // A line "k=" gives an empty string, not nullopt.
    return lines_[static_cast<size_t>(i)].value;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
    return Read(section, key).value_or(std::string(fallback));
}

void IniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    // Values are single lines: a line break would start a new key.
    std::string clean(value);
    for (char& c : clean)
        if (c == '\n' || c == '\r') c = ' ';
    // The key keeps the caller's spelling in the text; lookups still ignore case.
    const std::string text = std::string(key) + "=" + clean;
    // The value is stored trimmed, matching what Parse would read back from this text.
    const Line line{text, ToLowerAscii(section), ToLowerAscii(key), std::string(Trim(clean))};
    if (const int i = FindKey(section, key); i >= 0) {
        // The whole existing line is replaced, so its old spacing around '=' is lost.
        lines_[static_cast<size_t>(i)] = line;
        return;
    }
    int at = EndOfSection(section);
    if (at < 0) {
        // A blank line is added before a new section unless the file is empty or already ends in a
        // blank line. That blank line takes the previous section, but EndOfSection never places
        // keys after blank lines.
        if (!lines_.empty() && !Trim(lines_.back().text).empty())
            lines_.push_back(Line{"", lines_.back().section, {}, {}});
        // The header uses the caller's spelling, and `at` points just past it, so the key follows
        // its header.
        lines_.push_back(Line{"[" + std::string(section) + "]", ToLowerAscii(section), {}, {}});
        at = static_cast<int>(lines_.size());
    }
    lines_.insert(lines_.begin() + at, line);
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const Line& l : lines_) {
        std::string_view name;
        // Names keep their original case, with one entry per header line, so a section that
        // appears twice is listed twice.
        if (IsSectionHeader(l.text, name)) names.emplace_back(name);
    }
    return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    const std::string s = ToLowerAscii(section);
    std::vector<std::string> names;
    for (const Line& l : lines_)
        if (!l.key.empty() && l.section == s && FindKey(section, l.key) == &l - lines_.data())
            names.emplace_back(Trim(std::string_view(l.text).substr(0, l.text.find('='))));
    return names;
}

}  // namespace platform
