// The self-test script of a test head: its enciphered source lies in the
// data directory's SelfTest folder and is deciphered, with the head's key
// from the keys file, into the plain script the self-test suite runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tools {

inline constexpr const char* kSelfTestScript = "SelfTest.tdl";

// <data directory>/PCBs/SelfTest
std::filesystem::path SelfTestFolder(const std::string& dataDir);

// Name of the head's key in the keys file: "SelfTestKey8" to "SelfTestKey10".
std::string SelfTestKeyName(int type);

// Deciphers the head's script in memory and writes it into a new
// SelfTest.tdl of `folder`, readable by its owner only (0600), through the
// descriptor that created it; false (no key, no source, nothing written)
// leaves no SelfTest.tdl at all, so that an earlier head's script can
// never run in its place. `keyFiller`: the
// cipher's key filler; none takes the machine's setting. `key`: none takes
// the head's key from the keys file.
bool WriteSelfTestScript(const std::filesystem::path& folder, int type,
                         const std::optional<std::string>& key = std::nullopt,
                         const std::optional<std::string>& keyFiller = std::nullopt);

// Removes SelfTest.tdl of `folder`; a missing file is no error.
void DeleteSelfTestScript(const std::filesystem::path& folder);

}  // namespace tools
