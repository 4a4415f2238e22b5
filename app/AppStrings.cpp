#include "AppStrings.h"

namespace {

// Sorted by id.
constexpr platform::StringResource kStrings[] = {
    {51408, "Test Head T1"},
    {51409, "Test Head T2"},
    {51410, "Test Head T3"},
    {51411, "Jigbox Type 1"},
    {51412, "Jigbox Type 2"},
    {51413, "Jigbox Type 3"},
    {62587, "velExecuteTest() failed"},
};

}  // namespace

const platform::StringTable& AppStrings() {
    static const platform::StringTable table(kStrings);
    return table;
}
