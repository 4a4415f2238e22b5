// Interpolation of script texts: "$OUT$"/"$IN$", variable references between
// '#' signs with optional index and format, and backslash escapes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace calvex {

class ScriptServices;

// Text mode (raw false): `text` becomes the expanded text; the result is its
// length in UTF-8 bytes. Raw mode: `bytes` receives the expanded bytes, the
// result is their number. On failure the message has been logged and
// reported, the result is 0, and `text` (beyond the "$OUT$"/"$IN$" step) and
// `bytes` are left as they were.
int ExpandString(std::u16string& text, bool raw, std::vector<uint8_t>* bytes, ScriptServices& services);

}  // namespace calvex
