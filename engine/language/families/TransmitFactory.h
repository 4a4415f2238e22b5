// Parse actions of the TRANSMIT_* statements.
#pragma once

#include <string>

#include "language/ParseTypes.h"
#include "statements/transmit/TransmitTextCmd.h"

namespace calvex::language {

class TParseContext;

// TRANSMIT_SERIAL, _RS485, _TCP, _COM and _VISA; `message` is empty for
// TRANSMIT_SERIAL without one, `logMode` when LOG is not given.
CmdPtr MakeTransmitText(TParseContext& ctx, TTransmitTextCmd::TTarget target, TExprValue channel, TExprValue message,
                        TExprValue logMode);
CmdPtr MakeTransmitCan(TParseContext& ctx, TExprValue channel, TExprValue message, TExprValue id, TExprValue logMode);
CmdPtr MakeTransmitSpi(TParseContext& ctx, TExprValue channel, TExprValue message, TExprValue logMode);
// TRANSMIT_SPI of the first `count` entries of an array variable.
CmdPtr MakeTransmitSpiArray(TParseContext& ctx, TExprValue channel, const std::string& array, TExprValue count,
                            TExprValue logMode);

}  // namespace calvex::language
