/*
 * Names a single digital bit, or a range of bits in a group, as an input or an output. ExecuteOne
 * first refuses an invalid range, then adds an entry to the map table. It logs a line whose form
 * depends on whether the range is one bit, and refuses a duplicate name only after logging. Only a
 * single-bit mapping is passed on to the board, and only when the board has a driver.
 */
#include "statements/variables/DigitalMapCmd.h"

#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "statements/BitRange.h"
#include "texts/EngineStrings.h"
#include "values/MapTable.h"

namespace calvex {

TDigitalMapCmd::TDigitalMapCmd(TInterpreter* interpreter, std::u16string name, int32_t kind, int32_t group,
                               int32_t firstBit, int32_t lastBit)
    : TCmd(interpreter), name_(std::move(name)), kind_(kind), group_(group), firstBit_(firstBit), lastBit_(lastBit) {}

// MAP runs even on a breakpoint's line: it only names things.
bool TDigitalMapCmd::ExecuteOne(int) {
    // A nonempty text from BitRangeError is the refusal itself. Nothing is added or logged in that
    // case.
    if (const std::u16string error = BitRangeError(firstBit_, lastBit_); !error.empty()) return Refuse(error);
    auto entry = std::make_unique<TMapEntry>(name_, kind_, group_, firstBit_, lastBit_);
    const bool added = MapTable().Add(entry);
    const std::string name = platform::ToUtf8(name_);
    const char* direction = kind_ == kDigitalOutput ? "OUT" : "IN";
    // For example, bits 3..3 log as "BIT 3" and bits 0..7 log as "BIT 0 .. 7".
    if (firstBit_ == lastBit_)
        LogFormat(kLogStatement, false, "(%3d) MAP %s ON DIGITAL %s GROUP %d BIT %d\tSuccess = %d", Line(),
                  name.c_str(), direction, group_, firstBit_, added ? 1 : 0);
    else
        LogFormat(kLogStatement, false, "(%3d) MAP %s ON DIGITAL %s GROUP %d BIT %d .. %d\tSuccess = %d", Line(),
                  name.c_str(), direction, group_, firstBit_, lastBit_, added ? 1 : 0);
    Interpreter()->SetLastCategory(kCategoryOther);
    if (!added) return Refuse(EngineStrings().Format16(EngineText::kNameDefined, name.c_str()));
    // Only a single bit is known to the board by name; a range lives in the
    // map table alone.
    IScriptHardware& hardware = Interpreter()->GetTesterHardware();
    if (firstBit_ == lastBit_ && hardware.HasDriver()) {
        // Outputs are registered with their group, while inputs are registered by bit alone.
        if (kind_ == kDigitalOutput)
            hardware.MapDigitalOut(name_, group_, firstBit_);
        else
            hardware.MapDigitalIn(name_, firstBit_);
    }
    return true;
}

}  // namespace calvex
