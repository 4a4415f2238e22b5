// Parse actions of the CONFIG_* statements and their CLOSE forms.
#pragma once

#include "language/ParseTypes.h"
#include "statements/config/ConfigCounterCmd.h"
#include "statements/config/ConfigSerialCmd.h"

namespace calvex::language {

class TParseContext;

CmdPtr MakeConfigSerial(TParseContext& ctx, TExprValue channel, TExprValue baud, TExprValue threshold,
                        TExprValue timeout, TExprValue stxMode, TSerialWords words);
CmdPtr MakeConfigRs485(TParseContext& ctx, TExprValue channel, TExprValue baud, int32_t parity, int32_t threshold,
                       int32_t timeout, int32_t eol);
CmdPtr MakeConfigCan(TParseContext& ctx, TExprValue channel, TExprValue baud, TExprValue extended);
CmdPtr MakeConfigSpi(TParseContext& ctx, TExprValue channel, TExprValue baud, int32_t clockIdle, int32_t txEdge);
CmdPtr MakeConfigDigitalGroup(TParseContext& ctx, TExprValue group, TExprValue millivolts);
CmdPtr MakeConfigCounter(TParseContext& ctx, TExprValue channel, int32_t mode, int32_t edge);
CmdPtr MakeConfigSupply(TParseContext& ctx, TExprValue channel, TExprValue millivolts, TExprValue milliamps);
CmdPtr MakeConfigPwm(TParseContext& ctx, TExprValue channel, TExprValue hertz, TExprValue duty);
// RESET and BOOT are resolved when the statement is built: each must map one
// bit of a digital output.
CmdPtr MakeConfigProgrammer(TParseContext& ctx, int32_t port, const std::string& kind, TProgrammerOptions options);
// Either bound may be absent.
CmdPtr MakeConfigLimits(TParseContext& ctx, TExprValue name, TExprValue low, TExprValue high);
CmdPtr MakeConfigExtIo(TParseContext& ctx, int32_t in, int32_t out);

// Channels: an absent host is the local machine, an absent AUTOCLOSE 1,
// absent DATABITS and STOPBITS 8 and 1. LOG of a boundary-scan controller
// names its log file.
CmdPtr MakeConfigTcp(TParseContext& ctx, TExprValue channel, TExprValue host, TExprValue port, int32_t eol,
                     TExprValue autoClose);
CmdPtr MakeCloseTcp(TParseContext& ctx, TExprValue channel);
CmdPtr MakeConfigCom(TParseContext& ctx, TExprValue channel, TExprValue baud, TExprValue dataBits, int32_t parity,
                     TExprValue stopBits, int32_t eol);
CmdPtr MakeCloseCom(TParseContext& ctx, TExprValue channel);
CmdPtr MakeConfigVisa(TParseContext& ctx, TExprValue channel, TExprValue instrument, TExprValue autoClose);
CmdPtr MakeCloseVisa(TParseContext& ctx, TExprValue channel);
CmdPtr MakeConfigBoundaryScan(TParseContext& ctx, TExprValue channel, TExprValue controller, TExprValue logFile);
CmdPtr MakeCloseBoundaryScan(TParseContext& ctx, TExprValue channel);

}  // namespace calvex::language
