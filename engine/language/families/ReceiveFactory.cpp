/*
 * Builds the RECEIVE_* commands from their parsed operands. One text command serves the serial,
 * RS485, TCP, COM and VISA forms, told apart by `source`; CAN and SPI have their own commands.
 */
#include "language/families/ReceiveFactory.h"

#include "language/ParseContext.h"
#include "statements/receive/ReceiveCanCmd.h"
#include "statements/receive/ReceiveSpiCmd.h"

namespace calvex::language {

CmdPtr MakeReceiveText(TParseContext& ctx, TReceiveTextCmd::TSource source, TExprValue channel, TExprValue expected,
                       TExprValue size, TExprValue timeout, int32_t mode, TExprValue logMode) {
    // Operands the script leaves out arrive as empty nodes and are moved on as they are; nothing
    // is checked or defaulted here.
    return ctx.Build<TReceiveTextCmd>(source, std::move(channel.node), std::move(expected.node), std::move(size.node),
                                      std::move(timeout.node), mode, std::move(logMode.node));
}

CmdPtr MakeReceiveCan(TParseContext& ctx, TExprValue channel, TExprValue expected, TExprValue id, TExprValue timeout,
                      int32_t mode, TExprValue logMode) {
    return ctx.Build<TReceiveCanCmd>(std::move(channel.node), std::move(expected.node), std::move(id.node),
                                     std::move(timeout.node), mode, std::move(logMode.node));
}

// SPI gets no expected data, identifier or timeout, only the channel and log mode.
CmdPtr MakeReceiveSpi(TParseContext& ctx, TExprValue channel, TExprValue logMode) {
    return ctx.Build<TReceiveSpiCmd>(std::move(channel.node), std::move(logMode.node));
}

}  // namespace calvex::language
