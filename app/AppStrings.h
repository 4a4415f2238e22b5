// The program's user-visible texts, keyed by resource number.
#pragma once

#include "platform/StringTable.h"

const platform::StringTable& AppStrings();

// First of the three names of the fixture's test heads, one per head, and
// of the Jigbox types that stand for them.
inline constexpr int kTestHeadNames = 51408;
inline constexpr int kJigboxNames = 51411;
