// Texts of the Jigbox fixture and its cards, keyed by the engine's
// resource numbers.
#pragma once

#include "platform/StringTable.h"

namespace calvex {

enum JigboxStringId : int {
    kJigboxName = 41300,
    kCardLongLabel1 = 41301,  // "Type 1".."Type 3"
    kTestHeadName = 41304,
    kCardShortLabel1 = 41305,  // "T1".."T3"
};

const platform::StringTable& JigboxStrings();

}  // namespace calvex
