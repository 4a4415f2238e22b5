/*
 * Splits and joins path strings. In every function here, both '/' and '\\' count as separators, so
 * Windows-style paths split the same way as POSIX ones. ToNativeSeparators turns each backslash
 * into '/'.
 */
#include "platform/Path.h"

namespace platform {

bool IsPathSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Scans from the end and returns npos when there is no separator; narrow and UTF-16 strings share
// the code, with each unit widened to char16_t.
template <typename S>
static size_t LastSeparator(const S& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (IsPathSeparator(static_cast<char16_t>(path[i - 1]))) return i - 1;
    return S::npos;
}

std::u16string FileNameOf(std::u16string_view path) {
    const size_t cut = LastSeparator(path);
    // A path that ends in a separator has an empty name: "a/b/" gives "".
    return std::u16string(cut == path.npos ? path : path.substr(cut + 1));
}

std::string FileNameOf(std::string_view path) {
    const size_t cut = LastSeparator(path);
    return std::string(cut == path.npos ? path : path.substr(cut + 1));
}

std::string DirectoryOf(std::string_view path) {
    const size_t cut = LastSeparator(path);
    // "a/b.txt" gives "a"; both "/x" and "x" give "".
    return cut == path.npos ? std::string() : std::string(path.substr(0, cut));
}

std::string ExtensionOf(std::string_view path) {
    const std::string name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    // The dot is included, and only the file name is searched: "v1.2/c.tar.gz" gives ".gz", and
    // ".bashrc" gives ".bashrc".
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string JoinPath(std::string_view directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    std::string joined(directory);
    if (!IsPathSeparator(static_cast<char16_t>(joined.back()))) joined += '/';
    while (!name.empty() && IsPathSeparator(static_cast<char16_t>(name.front()))) name.remove_prefix(1);
    return joined + std::string(name);
}

std::string ToNativeSeparators(std::string_view path) {
    std::string s(path);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

}  // namespace platform
