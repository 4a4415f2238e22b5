// Parse actions of the stimulus statements: SET_SUPPLY, SET_DIGITAL,
// SET_ANALOG, SET_PWM, SET_USB, PROGRAM, RESET_COUNTER, SET_SERIALFIELD,
// SET_KVP, SET_ACTIVE_BOARD. SET_KVP and SET_ACTIVE_BOARD have no class yet:
// their actions report the statement as not supported.
#pragma once

#include <optional>

#include "language/ParseTypes.h"
#include "values/MapTable.h"

namespace calvex::language {

class TParseContext;

// The MAP entry a statement names, looked up when the statement is built; a
// name that is not there, or maps another kind of I/O, is reported and
// gives none. A syntax check, which runs no MAP, takes a missing name
// silently (the name check has seen its MAP).
std::optional<TMapEntry> ResolveMap(TParseContext& ctx, const std::string& map, MapKind required);

CmdPtr MakeSetSupply(TParseContext& ctx, TExprValue channel, TExprValue value);
// `lastBit` is absent for a single bit.
CmdPtr MakeSetDigital(TParseContext& ctx, TExprValue group, TExprValue firstBit, TExprValue lastBit, TExprValue value);
// The map (a digital output) is resolved when the statement is built.
CmdPtr MakeSetDigitalMapped(TParseContext& ctx, std::string map, TExprValue value);
CmdPtr MakeSetAnalog(TParseContext& ctx, TExprValue channel, TExprValue value);
// The map (an analog output) is resolved when the statement is built.
CmdPtr MakeSetAnalogMapped(TParseContext& ctx, std::string map, TExprValue value);
CmdPtr MakeSetPwm(TParseContext& ctx, TExprValue channel, TExprValue value);
CmdPtr MakeSetUsb(TParseContext& ctx, TExprValue channel, TExprValue value);
// `image` is absent without "= text"; `type` is -1 without TYPE, 1 PRODUCTION,
// 0 TEST.
CmdPtr MakeProgram(TParseContext& ctx, int32_t channel, TExprValue image, int32_t type);
CmdPtr MakeResetCounter(TParseContext& ctx, TExprValue channel);
CmdPtr MakeSetSerialField(TParseContext& ctx, TExprValue channel, TFieldRef field, TExprValue value);
// `tag`: NONE 0, PASSED 1, FAILED 2, LIMIT 3.
CmdPtr MakeSetKvp(TParseContext& ctx, TExprValue key, TExprValue value, TExprValue unit, int32_t tag);
// `board` is absent for CURRENT.
CmdPtr MakeSetActiveBoard(TParseContext& ctx, TExprValue board);

}  // namespace calvex::language
