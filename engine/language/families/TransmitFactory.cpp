/*
 * Builds the TRANSMIT_* commands from their parsed operands. The text forms share one command told
 * apart by `target`, and CAN has its own. SPI uses one command class with two constructors: one
 * for a message expression, one for an array variable with a count.
 */
#include "language/families/TransmitFactory.h"

#include "language/ParseContext.h"
#include "platform/Text.h"
#include "statements/transmit/TransmitCanCmd.h"
#include "statements/transmit/TransmitSpiCmd.h"

namespace calvex::language {

CmdPtr MakeTransmitText(TParseContext& ctx, TTransmitTextCmd::TTarget target, TExprValue channel, TExprValue message,
                        TExprValue logMode) {
    // The command takes the log mode before the message, the reverse of this action's parameters;
    // swapping them would pass each node into the other's slot.
    return ctx.Build<TTransmitTextCmd>(target, std::move(channel.node), std::move(logMode.node),
                                       std::move(message.node));
}

CmdPtr MakeTransmitCan(TParseContext& ctx, TExprValue channel, TExprValue message, TExprValue id, TExprValue logMode) {
    return ctx.Build<TTransmitCanCmd>(std::move(channel.node), std::move(logMode.node), std::move(message.node),
                                      std::move(id.node));
}

CmdPtr MakeTransmitSpi(TParseContext& ctx, TExprValue channel, TExprValue message, TExprValue logMode) {
    return ctx.Build<TTransmitSpiCmd>(std::move(channel.node), std::move(logMode.node), std::move(message.node));
}

CmdPtr MakeTransmitSpiArray(TParseContext& ctx, TExprValue channel, const std::string& array, TExprValue count,
                            TExprValue logMode) {
    // The array is passed by its UTF-16 name, not as an expression, and `count` fills the
    // message's place.
    return ctx.Build<TTransmitSpiCmd>(std::move(channel.node), std::move(logMode.node), std::move(count.node),
                                      platform::ToUtf16(array));
}

}  // namespace calvex::language
