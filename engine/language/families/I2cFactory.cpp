#include "language/families/I2cFactory.h"

#include "language/ParseContext.h"

namespace calvex::language {

CmdPtr MakeI2cStart(TParseContext& ctx, const TSourcePos& where, TExprValue) {
    return ctx.NotSupported(where, "I2C_START");
}

CmdPtr MakeI2cStop(TParseContext& ctx, const TSourcePos& where, TExprValue) {
    return ctx.NotSupported(where, "I2C_STOP");
}

CmdPtr MakeI2cRead(TParseContext& ctx, const TSourcePos& where, TExprValue) {
    return ctx.NotSupported(where, "I2C_READ");
}

CmdPtr MakeI2cWrite(TParseContext& ctx, const TSourcePos& where, TExprValue, TExprValue, int32_t) {
    return ctx.NotSupported(where, "I2C_WRITE");
}

}  // namespace calvex::language
