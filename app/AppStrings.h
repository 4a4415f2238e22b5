// The program's user-visible texts, keyed by resource number.
#pragma once

#include "platform/StringTable.h"

const platform::StringTable& AppStrings();
