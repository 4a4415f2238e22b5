// Parse actions of RUN, BOUNDARY_SCAN, PLAY_SOUND, VEL_CMD and the board-detection statements.
#pragma once

#include "language/ParseTypes.h"

namespace calvex::language {

class TParseContext;

// The classes of this family are not built yet: each form reports itself
// by its keyword.
CmdPtr MakeProcess(TParseContext& ctx, const TSourcePos& where, const char* keyword);

}  // namespace calvex::language
