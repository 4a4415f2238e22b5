#include "jigbox/JigboxStrings.h"

namespace calvex {

namespace {

constexpr platform::StringResource kEntries[] = {
    {kJigboxName, "Jigbox"},         {kCardLongLabel1, "Type 1"},  {kCardLongLabel1 + 1, "Type 2"},
    {kCardLongLabel1 + 2, "Type 3"}, {kTestHeadName, "Test Head"}, {kCardShortLabel1, "T1"},
    {kCardShortLabel1 + 1, "T2"},    {kCardShortLabel1 + 2, "T3"},
};

constexpr platform::StringTable kTable{kEntries};

}  // namespace

const platform::StringTable& JigboxStrings() { return kTable; }

}  // namespace calvex
