/*
 * Parse actions for the I2C statements. START and STOP share one statement type and differ only in
 * the condition passed to it. Each action moves its expression nodes into Build, which gives null
 * after a stop.
 */
#include "language/families/I2cFactory.h"

#include "language/ParseContext.h"
#include "statements/i2c/I2cBusCmd.h"
#include "statements/i2c/I2cReadCmd.h"
#include "statements/i2c/I2cWriteCmd.h"

namespace calvex::language {

CmdPtr MakeI2cStart(TParseContext& ctx, TExprValue channel) {
    return ctx.Build<TI2cBusCmd>(TI2cBusCmd::TCondition::kStart, std::move(channel.node));
}

CmdPtr MakeI2cStop(TParseContext& ctx, TExprValue channel) {
    return ctx.Build<TI2cBusCmd>(TI2cBusCmd::TCondition::kStop, std::move(channel.node));
}

CmdPtr MakeI2cRead(TParseContext& ctx, TExprValue channel) { return ctx.Build<TI2cReadCmd>(std::move(channel.node)); }

// The write mode is a fixed integer from the grammar; channel and value are expressions.
CmdPtr MakeI2cWrite(TParseContext& ctx, TExprValue channel, TExprValue value, int32_t mode) {
    return ctx.Build<TI2cWriteCmd>(std::move(channel.node), std::move(value.node), mode);
}

}  // namespace calvex::language
