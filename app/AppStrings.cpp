/*
 * Holds the program's user-visible texts as a constant table of id and text pairs, kept in
 * ascending id order, and hands out one shared string table built over it. Texts holding %s are
 * format texts whose blanks the caller fills. The names of the fixture's heads and Jigbox types
 * sit on consecutive ids, so the header's first id plus an index from 0 to 2 reaches each one:
 * kTestHeadNames plus 1 is 51409, "Test Head T2".
 */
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
    {10051, "Marnox Script File|*.tdl"},
    {10200, "Do you want to copy the selected file to the\nscript directory of the PCB?"},
    {10201, "An error occured while copying '%s' to the new directory."},
    {10202, "Please select a script from the script directory of the PCB"},
    {10203, "Description"},
    {10204, "Scripts"},
    {10205, "Preamble"},
    {10206, "Postamble"},
    {10207,
     "The specified script file already exists.\nAre you sure you want to associate the test with this script file?"},
    {10208, "Are you sure you want to rename the script file?"},
    {10209, "Are you sure you want to delete the test?"},
    {10210, "An error occurred while renaming '%s' to '%s'."},
    {10500, "Reasons why no test can be run:"},
    {10501, "No PCB is connected (on chooser screen)"},
    {10502, "The tester(s) is(are) not connected"},
    {10503, "A test is already running"},
    {10504, "The tester(s) is(are) not placed on the PCB"},
    {10505, "No tests are selected"},
    {50016, "none"},
    {50101, "Undo"},
    {50102, "Redo"},
    {50104, "Paste"},
    {50105, "Cut"},
    {50106, "Insert line"},
    {50107, "Toggle comment"},
    {50108, "Move line(s) up"},
    {50109, "Move line(s) down"},
    {50110, "Replace command"},
    {50111, "Delete"},
    {51206, "All tests passed"},
    {51207, "Test(s) failed"},
    {51208, "Test(s) running"},
    {51209, "No test(s) executed"},
    {51400, "Standalone"},
    {51403, "Unknown"},
    {51404, "Scanning Test Controller Cards"},
    {51407, "Local"},
    {51408, "Test Head T1"},
    {51409, "Test Head T2"},
    {51410, "Test Head T3"},
    {51411, "Jigbox Type 1"},
    {51412, "Jigbox Type 2"},
    {51413, "Jigbox Type 3"},
    {62587, "velExecuteTest() failed"},
};

}  // namespace

// Every caller gets the same table; it is built on the first call only.
const platform::StringTable& AppStrings() {
    // A function-local static is initialised exactly once, even when several threads make the
    // first call together, so the table is never built twice.
    static const platform::StringTable table(kStrings);
    return table;
}
