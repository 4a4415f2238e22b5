#include "language/families/ConfigFactory.h"

#include "language/ParseContext.h"

namespace calvex::language {

CmdPtr MakeConfig(TParseContext& ctx, const TSourcePos& where, const char* keyword) {
    return ctx.NotSupported(where, keyword);
}

}  // namespace calvex::language
