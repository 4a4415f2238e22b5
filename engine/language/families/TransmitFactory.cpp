#include "language/families/TransmitFactory.h"

#include "language/ParseContext.h"

namespace calvex::language {

CmdPtr MakeTransmit(TParseContext& ctx, const TSourcePos& where, const char* keyword) {
    return ctx.NotSupported(where, keyword);
}

}  // namespace calvex::language
