// The engine's user-visible texts, keyed by resource number.
#pragma once

#include "platform/StringTable.h"

namespace calvex {

const platform::StringTable& EngineStrings();

}  // namespace calvex
