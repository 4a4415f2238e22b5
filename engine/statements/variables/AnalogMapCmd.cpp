/*
 * Records a name for an analog input or output channel in the map table and, when the board has a
 * driver, registers it with the board as well. The statement line, carrying whether the entry was
 * added, is logged before a rejected name is refused, so a duplicate still leaves its line with
 * Success = 0.
 */
#include "statements/variables/AnalogMapCmd.h"

#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"
#include "values/MapTable.h"

namespace calvex {

TAnalogMapCmd::TAnalogMapCmd(TInterpreter* interpreter, std::u16string name, int32_t kind, int32_t channel)
    : TCmd(interpreter), name_(std::move(name)), kind_(kind), channel_(channel) {}

bool TAnalogMapCmd::ExecuteOne(int) {
    auto entry = std::make_unique<TMapEntry>(name_, kind_, channel_);
    // Add takes the entry by reference. A false result leads to the name-defined refusal below.
    const bool added = MapTable().Add(entry);
    const std::string name = platform::ToUtf8(name_);
    LogFormat(kLogStatement, false, "(%3d) MAP %s ON ANALOG %s %d\tSuccess = %d", Line(), name.c_str(),
              kind_ == kAnalogOutput ? "OUT" : "IN", channel_, added ? 1 : 0);
    Interpreter()->SetLastCategory(kCategoryOther);
    if (!added) return Refuse(EngineStrings().Format16(EngineText::kNameDefined, name.c_str()));
    IScriptHardware& hardware = Interpreter()->GetTesterHardware();
    // Without a driver the mapping exists only in the map table.
    if (hardware.HasDriver()) {
        if (kind_ == kAnalogOutput)
            hardware.MapAnalogOut(name_, channel_);
        else
            hardware.MapAnalogIn(name_, channel_);
    }
    return true;
}

}  // namespace calvex
