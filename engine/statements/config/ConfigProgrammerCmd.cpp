/*
 * Sets up the device programmer of a port. It packs the setup's pins into a six-value array and
 * calls the hardware. The success flag is stored as the script's IN value, and the line is logged
 * in the form that matches the setup. A name starting with "PIC" that the device table lists but
 * that fails with kHwUnknownDevice gets the data-not-included message instead of the generic
 * report.
 */
#include "statements/config/ConfigProgrammerCmd.h"

#include <array>

#include "PicDeviceTable.h"
#include "base/ResultCodes.h"
#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "texts/EngineStrings.h"

namespace calvex {

TConfigProgrammerCmd::TConfigProgrammerCmd(TInterpreter* interpreter, int32_t port, std::u16string kind,
                                           TProgrammerSetup setup)
    : TConfigCmd(interpreter), port_(port), kind_(std::move(kind)), setup_(setup) {}

bool TConfigProgrammerCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const TProgrammerSetup& s = setup_;
    // The driver takes these values by position: serial channel, reset group and bit, boot group
    // and bit, and crystal frequency.
    const std::array<int32_t, 6> pins = {s.serial, s.reset.group, s.reset.bit, s.boot.group, s.boot.bit, s.xtal};
    const ResultCode code = Hardware().ConfigProgrammer(port_, kind_, s.supply, pins, s.mode, s.slow);
    // The flag (1 or 0) is stored before the statement concludes, so IN is set even when a failure
    // stops the script.
    Interpreter()->SetInInt(Succeeded(code), kNoIndex);
    LogStatement(code);
    // A device the table names without its data is no misspelt name.
    if (kind_.starts_with(u"PIC") && TPicDeviceTable().IsListed(platform::ToUtf8(kind_)))
        return ConcludeOpen(code, kHwUnknownDevice,
                            EngineStrings().Format16(EngineText::kPicDataNotIncluded, platform::ToUtf8(kind_).c_str()));
    return Conclude(code);
}

// The line names what the script set up: the supply of a PIC programmer, the
// pins of a boot-loader programmer, or the device alone.
void TConfigProgrammerCmd::LogStatement(ResultCode code) const {
    const std::string kind = platform::ToUtf8(kind_);
    const TProgrammerSetup& s = setup_;
    // The supply form takes precedence, so a setup with both a supply and a serial channel of 1 or
    // more logs only SUPPLY.
    if (s.supply >= 1)
        LogFormat(kLogStatement, true, "(%3d) CONFIG_PROGRAMMER[%d] \"%s\", SUPPLY = %d\t Success = %d", Line(), port_,
                  kind.c_str(), s.supply, Succeeded(code));
    else if (s.serial >= 1)
        LogFormat(kLogStatement, true,
                  "(%3d) CONFIG_PROGRAMMER[%d] \"%s\"\t SERIAL = %d, RESET = %d.%d, BOOT = %d.%d, Success = %d", Line(),
                  port_, kind.c_str(), s.serial, s.reset.group, s.reset.bit, s.boot.group, s.boot.bit, Succeeded(code));
    else
        LogFormat(kLogStatement, true, "(%3d) CONFIG_PROGRAMMER[%d] \"%s\"\t Success = %d", Line(), port_, kind.c_str(),
                  Succeeded(code));
}

}  // namespace calvex
