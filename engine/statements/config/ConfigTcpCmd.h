// CONFIG_TCP: opens a TCP channel under the script's channel number; an
// open channel of that number is closed first, so the peer sees the old
// connection end before the new one begins.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

class TConfigTcpCmd final : public TConfigCmd {
public:
    // `host` may be null (the local machine); `autoClose` may be null (1).
    TConfigTcpCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr host, ExpressionPtr port, int32_t eol,
                  ExpressionPtr autoClose);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_, host_, port_;
    int32_t eol_;
    ExpressionPtr autoClose_;
};

}  // namespace calvex
