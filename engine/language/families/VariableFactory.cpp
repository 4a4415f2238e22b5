/*
 * Builds the MAP, VAR, assignment and packet-wait commands. Names are converted to UTF-16 for the
 * commands, and expression operands are moved in. Assignment uses one command class in two shapes,
 * from an expression or from a value-giving statement, with the unused slot null. WAITTX and
 * WAITRX share one template that supplies a packet count of 1 when none is given.
 */
#include "language/families/VariableFactory.h"

#include "language/ParseContext.h"
#include "platform/Text.h"
#include "statements/variables/AnalogMapCmd.h"
#include "statements/variables/AssignCmd.h"
#include "statements/variables/DigitalMapCmd.h"
#include "statements/variables/VarCmd.h"
#include "statements/variables/WaitRxCmd.h"
#include "statements/variables/WaitTxCmd.h"

namespace calvex::language {

CmdPtr MakeDigitalMap(TParseContext& ctx, std::string name, int32_t kind, int32_t group, TBitRange bits) {
    return ctx.Build<TDigitalMapCmd>(platform::ToUtf16(name), kind, group, bits.first, bits.last);
}

CmdPtr MakeAnalogMap(TParseContext& ctx, std::string name, int32_t kind, int32_t channel) {
    return ctx.Build<TAnalogMapCmd>(platform::ToUtf16(name), kind, channel);
}

CmdPtr MakeVar(TParseContext& ctx, bool global, std::string name, TExprValue defaultValue, SetPtr defaultValues,
               bool array) {
    // The single default node and the default set are both moved in, along with the global and
    // array flags.
    return ctx.Build<TVarCmd>(platform::ToUtf16(name), std::move(defaultValue.node), std::move(defaultValues), global,
                              array);
}

CmdPtr MakeAssign(TParseContext& ctx, TVarTarget target, TExprValue value) {
    // The statement slot is null here because the value comes from the expression.
    return ctx.Build<TAssignCmd>(platform::ToUtf16(target.name), std::move(target.index.node), nullptr,
                                 std::move(value.node));
}

CmdPtr MakeAssignFrom(TParseContext& ctx, TVarTarget target, CmdPtr statement) {
    // Without its statement (not built) there is nothing to assign.
    if (!statement) return nullptr;
    // The mirror of MakeAssign: the statement fills the third slot and the value slot stays null.
    return ctx.Build<TAssignCmd>(platform::ToUtf16(target.name), std::move(target.index.node), std::move(statement),
                                 nullptr);
}

namespace {

// One builder for both wait directions; only the command class T differs.
template <typename T>
CmdPtr MakeWaitPacket(TParseContext& ctx, TExprValue board, TExprValue timeout, TWaitOptions options) {
    // Without a packet count, a constant 1 stands in, so the wait is for one packet.
    ExpressionPtr count = options.packets ? std::move(options.packets.node) : ctx.Constant(1).node;
    // The reaction's mode passes through, and its message is converted to UTF-16.
    return ctx.Build<T>(std::move(board.node), std::move(timeout.node), std::move(count), options.reaction.mode,
                        platform::ToUtf16(options.reaction.message));
}

}  // namespace

CmdPtr MakeWaitTx(TParseContext& ctx, TExprValue board, TExprValue timeout, TWaitOptions options) {
    return MakeWaitPacket<TWaitTxCmd>(ctx, std::move(board), std::move(timeout), std::move(options));
}

CmdPtr MakeWaitRx(TParseContext& ctx, TExprValue board, TExprValue timeout, TWaitOptions options) {
    return MakeWaitPacket<TWaitRxCmd>(ctx, std::move(board), std::move(timeout), std::move(options));
}

}  // namespace calvex::language
