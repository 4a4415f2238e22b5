/*
 * Holds the engine's user-visible texts as one constant table of numbered entries and hands it out
 * through EngineStrings as a platform::StringTable. Other code never reads the array itself. It
 * looks texts up by their EngineText or resource number and fills any printf-style %s and %d
 * fields through Text16, Format16 or Format, the way ErrorReportPlan does. A compile-time check on
 * the ids keeps the table usable for lookup. A misordered or duplicated entry therefore stops the
 * build.
 */
#include "interpreter/EngineStrings.h"

#include <array>

namespace calvex {
namespace {

// Sorted by id: StringTable looks texts up by binary search.
constexpr std::array kStrings = std::to_array<platform::StringResource>({
    {40100, "The name '%s' is not defined (use a MAP command to do so)"},
    {40101, "The name '%s' is already defined"},
    {40102, "The name '%s' is a %s while the command requires a %s."},
    {40103, "A timeout occured while waiting on the tester hardware"},
    {40104, "Invalid channel or input/output port"},
    {40105, "Command not supported by the tester hardware"},
    {40106, "Command aborted"},
    {40107, "Invalid value"},
    {40108, "Invalid Field value"},
    {40109, "No Hex file specified"},
    {40110, "Error occured near line %d in \"%s\""},
    {40111, "The variable '%s' is unknown (names are case sensitive)"},
    {40112, "Invalid/unknown device"},
    {40113, "The selected device requires that a power supply is specified.\nUse 'Vpp first' mode and specify a powersupply"},
    {40114, "Use CONFIG_PROGRAMMER prior to this command"},
    {40115, "A packet definition must be given before you can use this command\nalternatively, specify a packet string"},
    {40116, "The specified packet is too big"},
    {40117, "SERIAL receive buffer overflow"},
    {40118, "A timeout occured while waiting for a packet from the UUT"},
    {40119, "This command is not allowed when TxMode is AUTO"},
    {40120, "Missing format specifier after the ':' in #%s#"},
    {40121, "Invalid format specifier in #%s#"},
    {40123, "Mismatch in received string"},
    {40126, "Power supply overload"},
    {40128, "Target device not in boot mode"},
    {40129, "Timout during the execution of the command"},
    {40130, "Cannot open the specified file"},
    {40132, "The mapping specified for the %s pin must be single-bit"},
    {40134, "Cannot connect to the specified TCP port"},
    {40135, "Error during TCP transmission"},
    {40136, "Error during TCP reception"},
    {40137, "The specified TCP channel is not configured.\nUse the CONFIG_TCP command to do so"},
    {40138, "A timeout occured while waiting for received data"},
    {40139, "Timeout during programming"},
    {40140, "Verify error"},
    {40141, "Communication error during programming"},
    {40142, "Map name '%s' is not defined"},
    {40145, "Error during COM reception"},
    {40146, "The specified COM port is not configured.\nUse the CONFIG_COM command to do so"},
    {40148, "The specified COM port is already opened"},
    {40149, "The RUN command has failed"},
    {40150, "The RUN command cannot be executed"},
    {40152, "SIZE parameter must be specified and > 0 when configured with no EOL characters"},
    {40153, "'Vpp first' programming mode is not supported by this device"},
    {40154, "'Vdd first' programming mode is not supported by this device"},
    {40155, "Invalid bit number"},
    {40157, "Boundary Scan Controller [%s] is already configured"},
    {40158, "Boundary Scan Controller [%s] is not configured"},
    {40159, "No terminating '#' after '%s'"},
    {40160, "No index specified for array variable '%s'"},
    {40161, "The specified array entry '%s[%d]' has never been initialized"},
    {40162, "All enumerated values must be of the same type as the first value.\nThe value \"%s\" is not an integer."},
    {40163, "All enumerated values must be of the same type as the first value.\nThe value <%d> is not a string."},
    {40164, "Command not found"},
    {40166, "Error during VISA transmission"},
    {40167, "Error during VISA reception"},
    {40168, "The specified VISA instrument is not configured.\nUse the CONFIG_VISA command to do so"},
    {40169, "There is a problem with loading the VISA libraries.\nPlease check whether a VISA Runtime package is installed."},
    {40170, "Command not supported"},
    {40172, "The array index must be an integer value.\n(forgot '#' in front of the index name?)"},
    {40173, "The array index must be a positive value.\n(actual value is %d)"},
    {40174, "The specified index variable '%s' is not defined"},
    {40175, "']' missing in array variable: '%s'"},
    {40176, "The function '%s' is unknown (names are case sensitive)"},
    {40177, "Expecting %d parameters for function '%s' (%d were specified)"},
    {40178, "The key-value pair is not stored in the database"},
    {40179, "The referenced key-value pair '%s' is not defined"},
    {40180, "The specified limit ('%s') is not defined"},
    {40181, "This mode is not supported by the specified counter channel"},
    {40182, "The specified limit ('%s') has no LOW value defined"},
    {40183, "The specified limit ('%s') has no HIGH value defined"},
    {40199, "Out of memory"},
    {40300, "The file '%s' is not found or cannot be opened"},
    {40301, "The file '%s' contains invalid data"},
    {40302, "The file '%s' does not contain an EOF record"},
    {40303, "The file '%s' contains addresses which are not valid for the device to be programmed"},
    {40400, "The answer to the question '%s' is no"},
    {40403, "WaitWhile command has timed out"},
    {40422, "Invalid specification of a hex value ('\\x%s').\n(all values must be 2 digits of 0..9 or A..F)"},
    {40500, "digital input"},
    {40501, "digital output"},
    {40502, "analog input"},
    {40503, "analog output"},
    {40504, "Bit numbering starts at 1"},
    {40505, "Range shall start with lowest bit (specified: %d .. %d)"},
    {40620, "Division by zero"},
    {40621, "The '%s' operator cannot be applied to strings"},
    {40690, "The text '%s' is not an integer value"},
    {40691, "The width in #%s# is too large (at most %d)"},
    {44014, "Error during COM transmission"},
    {65439, "<UNKNOWN>"},
    {65445, "INTERNAL ERROR in %s, line %d. [%d]"},
    {65446, "Cannot open script file '%s'"},
});

// Walks each adjacent pair of entries and needs each id to be strictly greater than the one
// before. A duplicate id fails as well as a reversed pair. An empty or one-entry table passes.
// Gaps between ids, as between 40121 and 40123, are allowed, since only the order is checked.
constexpr bool IsSorted() {
    for (size_t i = 1; i < kStrings.size(); ++i)
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    return true;
}
// Makes the order a build error rather than a runtime fault. A binary search over an unsorted
// table could miss an entry that is present.
static_assert(IsSorted(), "engine strings must be sorted by id");

// Being constexpr, the table is constant-initialized. It is therefore ready before any dynamic
// static initialization runs, even if another object calls EngineStrings during its own
// construction.
constexpr platform::StringTable kTable{kStrings};

}  // namespace

// Each call returns a reference to the same table, so callers may keep the reference.
const platform::StringTable& EngineStrings() { return kTable; }

}  // namespace calvex
