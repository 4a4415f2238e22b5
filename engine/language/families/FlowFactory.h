// Parse actions of the flow-control statements: WAITMS, WAITWHILE, FOR, IF,
// WHILE.
#pragma once

#include "language/ParseTypes.h"

namespace calvex::language {

class TParseContext;

CmdPtr MakeWaitMs(TParseContext& ctx, TExprValue delay);
CmdPtr MakeWaitWhile(TParseContext& ctx, TExprValue timeout, int32_t mode, std::string message, CmdPtr condition);
// `line` is where the block opened.
CmdPtr MakeFor(TParseContext& ctx, int32_t line, std::string variable, SetPtr values, CmdPtr body);
CmdPtr MakeIf(TParseContext& ctx, int32_t line, TExprValue condition, CmdPtr body, IfBranches elifs,
              CmdPtr elseBody);
CmdPtr MakeWhile(TParseContext& ctx, int32_t line, TExprValue condition, CmdPtr body);

}  // namespace calvex::language
