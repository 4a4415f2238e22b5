/*
 * Turns parsed RUN, BOUNDARY_SCAN, PLAY_SOUND, board-detection and internal-command statements
 * into command objects through the context's Build. Each action moves its parsed expression nodes
 * into the new command and adds nothing but a default for RUN's hide option.
 */
#include "language/families/ProcessFactory.h"

#include "language/ParseContext.h"
#include "statements/process/BoundaryScanCmd.h"
#include "statements/process/DisableBoardDetectCmd.h"
#include "statements/process/EnableBoardDetectCmd.h"
#include "statements/process/InternalCmd.h"
#include "statements/process/PlaySoundCmd.h"
#include "statements/process/RunCmd.h"

namespace calvex::language {

CmdPtr MakeRun(TParseContext& ctx, TExprValue commandLine, TRunOptions options, TExprValue condition, int32_t mode) {
    // A RUN without a hide option gets a constant 0 in its place, so the command always receives a
    // hide node; a given one is kept as parsed.
    if (!options.hide) options.hide = ctx.Constant(0);
    return ctx.Build<TRunCmd>(std::move(commandLine.node), options.wait, std::move(options.hide.node),
                              std::move(condition.node), mode);
}

CmdPtr MakeBoundaryScan(TParseContext& ctx, TExprValue controller, TExprValue uut, TExprValue test) {
    return ctx.Build<TBoundaryScanCmd>(std::move(controller.node), std::move(uut.node), std::move(test.node));
}

CmdPtr MakePlaySound(TParseContext& ctx, TExprValue fileName, bool wait) {
    return ctx.Build<TPlaySoundCmd>(std::move(fileName.node), wait);
}

CmdPtr MakeBoardDetect(TParseContext& ctx, bool enable) {
    // Enabling and disabling are two separate command classes rather than one command with a flag.
    if (enable) return ctx.Build<TEnableBoardDetectCmd>();
    return ctx.Build<TDisableBoardDetectCmd>();
}

CmdPtr MakeInternal(TParseContext& ctx, TExprValue command, TExprValue argument) {
    return ctx.Build<TInternalCmd>(std::move(command.node), std::move(argument.node));
}

}  // namespace calvex::language
