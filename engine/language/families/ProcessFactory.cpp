#include "language/families/ProcessFactory.h"

#include "language/ParseContext.h"

namespace calvex::language {

CmdPtr MakeProcess(TParseContext& ctx, const TSourcePos& where, const char* keyword) {
    return ctx.NotSupported(where, keyword);
}

}  // namespace calvex::language
