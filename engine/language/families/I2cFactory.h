// Parse actions of the I2C statements.
#pragma once

#include "language/ParseTypes.h"

namespace calvex::language {

class TParseContext;

CmdPtr MakeI2cStart(TParseContext& ctx, TExprValue channel);
CmdPtr MakeI2cStop(TParseContext& ctx, TExprValue channel);
CmdPtr MakeI2cRead(TParseContext& ctx, TExprValue channel);
CmdPtr MakeI2cWrite(TParseContext& ctx, TExprValue channel, TExprValue value, int32_t mode);

}  // namespace calvex::language
