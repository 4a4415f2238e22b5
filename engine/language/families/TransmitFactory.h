// Parse actions of the TRANSMIT_* statements.
#pragma once

#include "language/ParseTypes.h"

namespace calvex::language {

class TParseContext;

// The classes of this family are not built yet: each form reports itself
// by its keyword.
CmdPtr MakeTransmit(TParseContext& ctx, const TSourcePos& where, const char* keyword);

}  // namespace calvex::language
