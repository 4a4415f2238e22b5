// Parse actions of the I2C statements. Their classes are not built yet: each
// action receives the arguments as parsed and reports the statement as not
// supported.
#pragma once

#include "language/ParseTypes.h"

namespace calvex::language {

class TParseContext;

CmdPtr MakeI2cStart(TParseContext& ctx, const TSourcePos& where, TExprValue channel);
CmdPtr MakeI2cStop(TParseContext& ctx, const TSourcePos& where, TExprValue channel);
CmdPtr MakeI2cRead(TParseContext& ctx, const TSourcePos& where, TExprValue channel);
CmdPtr MakeI2cWrite(TParseContext& ctx, const TSourcePos& where, TExprValue channel, TExprValue value, int32_t mode);

}  // namespace calvex::language
