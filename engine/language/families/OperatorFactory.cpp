/*
 * Parse actions for the operator and message statements: LOG, FAIL, REPAIR, ASK, CALIBRATE, and
 * showing or hiding a message. Two local helpers turn the grammar's CALIBRATE limits and key-value
 * parts into the statement's structs by moving out their nodes. LOG evaluates its RECORD option
 * once, while it is being parsed. The mapped CALIBRATE form resolves the map to an analog input
 * channel and then takes the same path as the direct form.
 */
#include "language/families/OperatorFactory.h"

#include "language/ParseContext.h"
#include "language/families/StimulusFactory.h"
#include "platform/Text.h"
#include "statements/messages/AskCmd.h"
#include "statements/messages/CalibrateCmd.h"
#include "statements/messages/FailCmd.h"
#include "statements/messages/HideMessageCmd.h"
#include "statements/messages/LogCmd.h"
#include "statements/messages/ShowMessageCmd.h"

namespace calvex::language {
namespace {

// Both the bounds and the limits name are moved; whichever form was not written has a null node.
TCalibrateLimits Limits(TCalibrateRange range) {
    return {std::move(range.low.node), std::move(range.high.node), std::move(range.name.node)};
}

TCalibrateResult Result(TCalibrateKvp kvp) { return {std::move(kvp.name.node), std::move(kvp.unit.node)}; }

}  // namespace

CmdPtr MakeLog(TParseContext& ctx, TExprValue message, TLogOptions options) {
    // This checks for a stop first, so RECORD is not evaluated after the interpreter has stopped.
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

CmdPtr MakeAsk(TParseContext& ctx, TExprValue message, int32_t kind, TAskOptions options) {
    return ctx.Build<TAskCmd>(std::move(message.node), kind, std::move(options.picture.node),
                              std::move(options.timeout.node), options.mode);
}

CmdPtr MakeCalibrateAnalog(TParseContext& ctx, TExprValue channel, TCalibrateRange range, const std::string& caption,
                           int32_t mode, TCalibrateKvp kvp) {
    return ctx.Build<TCalibrateCmd>(std::move(channel.node), Limits(std::move(range)), platform::ToUtf16(caption), mode,
                                    Result(std::move(kvp)));
}

CmdPtr MakeCalibrateAnalogMapped(TParseContext& ctx, const std::string& map, TCalibrateRange range,
                                 const std::string& caption, int32_t mode, TCalibrateKvp kvp) {
    // The map must name an analog input; if it does not, no entry comes back and no statement is
    // built.
    const std::optional<TMapEntry> entry = ResolveMap(ctx, map, kAnalogInput);
    if (!entry) return nullptr;
    // The resolved channel number becomes a constant expression, so the statement is the same as
    // one that named the channel directly.
    return MakeCalibrateAnalog(ctx, ctx.Constant(entry->channel), std::move(range), caption, mode, std::move(kvp));
}

CmdPtr MakeCalibrateVar(TParseContext& ctx, int32_t line, TCalibrateHead head, CmdPtr body) {
    // `line` is where the CALIBRATE VAR block opened; the block's body is moved in last.
    return ctx.Build<TCalibrateCmd>(line, platform::ToUtf16(head.variable), Limits(std::move(head.range)),
                                    platform::ToUtf16(head.caption), std::move(head.tail.unit.node),
                                    std::move(head.tail.decimals.node), head.tail.mode,
                                    Result(std::move(head.tail.kvp)), std::move(body));
}

CmdPtr MakeShowMessage(TParseContext& ctx, const std::string& message, TExprValue picture) {
    return ctx.Build<TShowMessageCmd>(platform::ToUtf16(message), std::move(picture.node));
}

// HIDE takes no arguments, and like every other action it gives null after a stop.
CmdPtr MakeHideMessage(TParseContext& ctx) { return ctx.Build<THideMessageCmd>(); }

}  // namespace calvex::language
