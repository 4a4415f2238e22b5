#include "language/families/OperatorFactory.h"

#include "language/ParseContext.h"
#include "platform/Text.h"
#include "statements/messages/FailCmd.h"
#include "statements/messages/LogCmd.h"

namespace calvex::language {

CmdPtr MakeLog(TParseContext& ctx, TExprValue message, TLogOptions options) {
    if (ctx.Stopped()) return nullptr;
    // RECORD is read once, when the statement is built.
    const int level = options.record && ctx.EvaluateNow(std::move(options.record)) != 0 ? kLogRecord : kLogTrace;
    return ctx.Build<TLogCmd>(std::move(message.node), level, options.indent);
}

CmdPtr MakeFail(TParseContext& ctx, TExprValue message, int32_t mode, int32_t indent) {
    return ctx.Build<TFailCmd>(std::move(message.node), mode, indent);
}

CmdPtr MakeRepair(TParseContext& ctx, const std::string& text, int32_t repairClass, int32_t mode) {
    return ctx.Build<TRepairCmd>(platform::ToUtf16(text), repairClass, mode);
}

CmdPtr MakeOperator(TParseContext& ctx, const TSourcePos& where, const char* keyword) {
    return ctx.NotSupported(where, keyword);
}

}  // namespace calvex::language
