// Parse actions of RUN, BOUNDARY_SCAN, PLAY_SOUND, VEL_CMD and the board-detection statements.
#pragma once

#include "language/ParseTypes.h"

namespace calvex::language {

class TParseContext;

// `condition` is absent without EXPECT; `mode` is CONTINUE without ELSE.
CmdPtr MakeRun(TParseContext& ctx, TExprValue commandLine, TRunOptions options, TExprValue condition, int32_t mode);
CmdPtr MakeBoundaryScan(TParseContext& ctx, TExprValue controller, TExprValue uut, TExprValue test);
// `fileName` is absent for STOP.
CmdPtr MakePlaySound(TParseContext& ctx, TExprValue fileName, bool wait);
CmdPtr MakeBoardDetect(TParseContext& ctx, bool enable);
CmdPtr MakeInternal(TParseContext& ctx, TExprValue command, TExprValue argument);

}  // namespace calvex::language
