// Parse actions of the TEST_* statements: each receives the head of its
// statement and the tail (EXPECT condition, failure reaction, message,
// key-value name and unit) as parsed.
#pragma once

#include "language/ParseTypes.h"

namespace calvex::language {

class TParseContext;

CmdPtr MakeTestSupplyCurrent(TParseContext& ctx, TExprValue channel, TTestTail tail);
// `last` is absent for one input.
CmdPtr MakeTestDigital(TParseContext& ctx, TExprValue first, TExprValue last, TTestTail tail);
// The map (a digital input) is resolved when the statement is built.
CmdPtr MakeTestDigitalMapped(TParseContext& ctx, std::string map, TTestTail tail);
CmdPtr MakeTestAnalog(TParseContext& ctx, TExprValue channel, TTestTail tail);
// The map (an analog input) is resolved when the statement is built.
CmdPtr MakeTestAnalogMapped(TParseContext& ctx, std::string map, TTestTail tail);
CmdPtr MakeTestCounter(TParseContext& ctx, TExprValue channel, TTestTail tail);
CmdPtr MakeTestSerialField(TParseContext& ctx, TExprValue channel, TFieldRef field, TTestTail tail);
CmdPtr MakeTestTime(TParseContext& ctx, TTestTail tail);
// `limitName` is the operand in brackets, `value` the one after ON; the
// tail carries no condition.
CmdPtr MakeTestLimits(TParseContext& ctx, TExprValue limitName, TExprValue value, TTestTail tail);

}  // namespace calvex::language
