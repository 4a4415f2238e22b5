/*
 * Converts the build's CALVEX_VERSION to UTF-16 text.
 */
#include "host/EngineVersion.h"

#include "platform/Text.h"

namespace calvex {

std::u16string EngineVersion() { return platform::ToUtf16(CALVEX_VERSION); }

}  // namespace calvex
