// Parse actions of the CONFIG_* statements and their CLOSE forms.
#pragma once

#include "language/ParseTypes.h"

namespace calvex::language {

class TParseContext;

// The classes of this family are not built yet: each form reports itself
// by its keyword.
CmdPtr MakeConfig(TParseContext& ctx, const TSourcePos& where, const char* keyword);

}  // namespace calvex::language
