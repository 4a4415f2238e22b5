// Thread naming for debuggers and process listings.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Names the calling thread. Linux keeps 15 bytes: longer names are cut at
// a UTF-8 character boundary. Returns the name as applied.
std::string SetThreadName(std::string_view name);

// Name of the calling thread as the system holds it.
std::string ThreadName();

}  // namespace platform
