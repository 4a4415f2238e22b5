// Texts of the bootloader's error codes.
#pragma once

namespace bootloader {

// The fixed text of a known code; nullptr for any other code, whose text
// the session formats itself ("unknown error code: %d").
const char* KnownErrorText(int code);

}  // namespace bootloader
