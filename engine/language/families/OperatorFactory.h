// Parse actions of the operator, message and verdict statements: LOG, ASK,
// CALIBRATE, SHOW_MESSAGE, HIDE_MESSAGE, FAIL, REPAIR. SET_KVP and
// SET_ACTIVE_BOARD are in the stimulus family, where the grammar lists them.
#pragma once

#include "language/ParseTypes.h"
#include "statements/messages/RepairCmd.h"

namespace calvex::language {

class TParseContext;

CmdPtr MakeLog(TParseContext& ctx, TExprValue message, TLogOptions options);
// `mode` is CONTINUE when the script gives no reaction, `indent` 0 without
// INDENT.
CmdPtr MakeFail(TParseContext& ctx, TExprValue message, int32_t mode, int32_t indent);
// `repairClass` is a TRepairClass; `mode` is CONTINUE without a reaction.
CmdPtr MakeRepair(TParseContext& ctx, const std::string& text, int32_t repairClass, int32_t mode);
// Statements of this family whose classes are not built yet.
CmdPtr MakeOperator(TParseContext& ctx, const TSourcePos& where, const char* keyword);

}  // namespace calvex::language
