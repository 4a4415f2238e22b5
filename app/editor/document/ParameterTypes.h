// Type codes of template parameters: the type lines the command editor shows
// for them and the values each code accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// The one-letter codes of a code list, up to and including an "e".
std::vector<char> TypeCodes(std::string_view codes);
// The values after the "e" of a code list, in order; none without an "e".
std::vector<std::string> EnumValues(std::string_view codes);

// One line per code, each ended by a line feed; an "e" gives its values in
// single quotes, separated by one blank.
std::string TypeDescription(std::string_view codes);

// True when at least one code of the list accepts the value.
bool ValueAccepted(std::string_view codes, std::string_view value);

// An integer as scripts write it: optional sign, then decimal, "$" or "0x"
// hexadecimal, or "0b" binary ("0b" alone is 0), within 32 bits; outer
// blanks ignored, nothing else around it.
std::optional<std::int32_t> ParseScriptInteger(std::string_view text);
// A non-negative integer in any form ParseScriptInteger reads, or digits
// "." digits; outer blanks ignored.
bool IsScriptFloat(std::string_view text);

}  // namespace editor
