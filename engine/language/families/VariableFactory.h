// Parse actions of the map and variable statements: MAP, VAR, assignment,
// WAITTX, WAITRX.
#pragma once

#include "language/ParseTypes.h"

namespace calvex::language {

class TParseContext;

CmdPtr MakeDigitalMap(TParseContext& ctx, std::string name, int32_t kind, int32_t group, TBitRange bits);
CmdPtr MakeAnalogMap(TParseContext& ctx, std::string name, int32_t kind, int32_t channel);
CmdPtr MakeVar(TParseContext& ctx, bool global, std::string name, TExprValue defaultValue, SetPtr defaultValues,
               bool array);
CmdPtr MakeAssign(TParseContext& ctx, TVarTarget target, TExprValue value);
// The target takes the result of a value-giving statement.
CmdPtr MakeAssignFrom(TParseContext& ctx, TVarTarget target, CmdPtr statement);
CmdPtr MakeWaitTx(TParseContext& ctx, TExprValue board, TExprValue timeout, TWaitOptions options);
CmdPtr MakeWaitRx(TParseContext& ctx, TExprValue board, TExprValue timeout, TWaitOptions options);

}  // namespace calvex::language
