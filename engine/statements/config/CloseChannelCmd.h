// The CLOSE forms of CONFIG_TCP, CONFIG_COM and CONFIG_VISA: each closes the
// channel of its number and logs "(%3d) CLOSE_<kind> [%d]"; a number with no
// open channel is a bad channel (-2).
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

enum class TChannelKind { kTcp, kCom, kVisa };

class TCloseChannelCmd : public TConfigCmd {
protected:
    TCloseChannelCmd(TInterpreter* interpreter, ExpressionPtr channel, TChannelKind kind);

    bool ExecuteOne(int quiet) final;

private:
    ExpressionPtr channel_;
    TChannelKind kind_;
};

class TCloseTcpCmd final : public TCloseChannelCmd {
public:
    TCloseTcpCmd(TInterpreter* interpreter, ExpressionPtr channel)
        : TCloseChannelCmd(interpreter, std::move(channel), TChannelKind::kTcp) {}
};

class TCloseComCmd final : public TCloseChannelCmd {
public:
    TCloseComCmd(TInterpreter* interpreter, ExpressionPtr channel)
        : TCloseChannelCmd(interpreter, std::move(channel), TChannelKind::kCom) {}
};

class TCloseVisaCmd final : public TCloseChannelCmd {
public:
    TCloseVisaCmd(TInterpreter* interpreter, ExpressionPtr channel)
        : TCloseChannelCmd(interpreter, std::move(channel), TChannelKind::kVisa) {}
};

}  // namespace calvex
