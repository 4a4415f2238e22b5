// Parse actions of the operator, message and verdict statements: LOG, ASK,
// CALIBRATE, SHOW_MESSAGE, HIDE_MESSAGE, FAIL, REPAIR. SET_KVP and
// SET_ACTIVE_BOARD are in the stimulus family, where the grammar lists them.
#pragma once

#include "interpreter/ScriptDialogs.h"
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
// `kind` is a TAskKind.
CmdPtr MakeAsk(TParseContext& ctx, TExprValue message, int32_t kind, TAskOptions options);
CmdPtr MakeCalibrateAnalog(TParseContext& ctx, TExprValue channel, TCalibrateRange range, const std::string& caption,
                           int32_t mode, TCalibrateKvp kvp);
// The analog input a MAP names.
CmdPtr MakeCalibrateAnalogMapped(TParseContext& ctx, const std::string& map, TCalibrateRange range,
                                 const std::string& caption, int32_t mode, TCalibrateKvp kvp);
// Built when the block closes; `line` is where it opened.
CmdPtr MakeCalibrateVar(TParseContext& ctx, int32_t line, TCalibrateHead head, CmdPtr body);
// `picture` is absent without PICTURE.
CmdPtr MakeShowMessage(TParseContext& ctx, const std::string& message, TExprValue picture);
CmdPtr MakeHideMessage(TParseContext& ctx);

}  // namespace calvex::language
