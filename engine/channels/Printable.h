// The loggable text of received or sent bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace calvex {

// Bytes 32..126 as themselves, every other byte as "\x" and two upper-case
// hex digits; with `allHex` every byte in the hex form.
std::u16string ToPrintable(std::span<const uint8_t> bytes, bool allHex);

}  // namespace calvex
