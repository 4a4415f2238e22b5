#include "AppStrings.h"

namespace {

// Sorted by id.
constexpr platform::StringResource kStrings[] = {
    {10010, "PCB Manager"},
    {10011, "Add/modify PCBs"},
    {10012, "Test"},
    {10013, "Testing environment"},
    {10014, "Edit & Debug"},
    {10015, "Script Editing & Debugging"},
    {10016, "Tools"},
    {10017, "Self-test & Firmware update"},
    {10018, "User data"},
    {10040, "Abort the currently running test and close %s?"},
    {10041, "There is an unsaved script in the editor.\nDiscard the changes and close %s?"},
    {10042, "%s is already running....."},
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
