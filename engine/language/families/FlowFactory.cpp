/*
 * Parse actions for the flow-control statements. Each one moves expression nodes and bodies that
 * have already been built into a statement through TParseContext::Build, which returns null after
 * the interpreter has stopped. IF first gathers its own branch and any ELIF branches into one
 * list. WAITWHILE gives nothing when its condition statement is missing.
 */
#include "language/families/FlowFactory.h"

#include "language/ParseContext.h"
#include "platform/Text.h"
#include "statements/flow/ForCmd.h"
#include "statements/flow/IfCmd.h"
#include "statements/flow/WaitMsCmd.h"
#include "statements/flow/WaitWhileCmd.h"
#include "statements/flow/WhileCmd.h"

namespace calvex::language {

CmdPtr MakeWaitMs(TParseContext& ctx, TExprValue delay) { return ctx.Build<TWaitMsCmd>(std::move(delay.node)); }

CmdPtr MakeWaitWhile(TParseContext& ctx, TExprValue timeout, int32_t mode, std::string message, CmdPtr condition) {
    // Without its condition statement (not built) there is nothing to poll.
    if (!condition) return nullptr;
    return ctx.Build<TWaitWhileCmd>(std::move(timeout.node), mode, platform::ToUtf16(message), std::move(condition));
}

// The value set and body are handed over; `line` is the line CloseBlock returned.
CmdPtr MakeFor(TParseContext& ctx, int32_t line, std::string variable, SetPtr values, CmdPtr body) {
    return ctx.Build<TForCmd>(line, platform::ToUtf16(variable), std::move(values), std::move(body));
}

CmdPtr MakeIf(TParseContext& ctx, int32_t line, TExprValue condition, CmdPtr body, IfBranches elifs,
              CmdPtr elseBody) {
    // This checks for a stop before building the branch list, so no work is done that Build would
    // then throw away.
    if (ctx.Stopped()) return nullptr;
    IfBranches branches;
    // With two ELIFs the list is reserved for exactly three: the IF branch, then each ELIF in
    // source order.
    branches.reserve(elifs.size() + 1);
    branches.push_back(TIfBranch{line, std::move(condition.node), std::move(body)});
    for (TIfBranch& branch : elifs) branches.push_back(std::move(branch));
    return ctx.Build<TIfCmd>(std::move(branches), std::move(elseBody));
}

CmdPtr MakeWhile(TParseContext& ctx, int32_t line, TExprValue condition, CmdPtr body) {
    return ctx.Build<TWhileCmd>(line, std::move(condition.node), std::move(body));
}

}  // namespace calvex::language
