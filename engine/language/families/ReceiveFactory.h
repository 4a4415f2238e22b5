// Parse actions of the RECEIVE_* statements.
#pragma once

#include "language/ParseTypes.h"
#include "statements/receive/ReceiveTextCmd.h"

namespace calvex::language {

class TParseContext;

// RECEIVE_SERIAL, _RS485, _TCP, _COM and _VISA; `size` and `logMode` are
// empty when not given.
CmdPtr MakeReceiveText(TParseContext& ctx, TReceiveTextCmd::TSource source, TExprValue channel, TExprValue expected,
                       TExprValue size, TExprValue timeout, int32_t mode, TExprValue logMode);
// `id` is empty when any identifier is accepted.
CmdPtr MakeReceiveCan(TParseContext& ctx, TExprValue channel, TExprValue expected, TExprValue id, TExprValue timeout,
                      int32_t mode, TExprValue logMode);
CmdPtr MakeReceiveSpi(TParseContext& ctx, TExprValue channel, TExprValue logMode);

}  // namespace calvex::language
