#include "language/families/ReceiveFactory.h"

#include "language/ParseContext.h"

namespace calvex::language {

CmdPtr MakeReceive(TParseContext& ctx, const TSourcePos& where, const char* keyword) {
    return ctx.NotSupported(where, keyword);
}

}  // namespace calvex::language
