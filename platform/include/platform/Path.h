// Path names. Scripts and PCB data written on Windows carry '\', so names
// are split at both '/' and '\'; new paths are always built with '/'.
#pragma once

#include <string>
#include <string_view>

namespace platform {

bool IsPathSeparator(char16_t c);

// Text after the last separator ("a\b/c.tdl" -> "c.tdl").
std::u16string FileNameOf(std::u16string_view path);
std::string FileNameOf(std::string_view path);

// Text before the last separator, without it ("" when there is none).
std::string DirectoryOf(std::string_view path);

// Extension with its dot ("x.tar.gz" -> ".gz"; "" when the name has none).
std::string ExtensionOf(std::string_view path);

// `directory` + '/' + `name`, with no doubled separator.
std::string JoinPath(std::string_view directory, std::string_view name);

// Turns every '\' into '/'.
std::string ToNativeSeparators(std::string_view path);

}  // namespace platform
