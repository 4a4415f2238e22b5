// CONFIG_BOUNDARY_SCAN and its CLOSE form: a boundary-scan controller under
// the script's channel number. Configuring a number that is taken fails
// (28) and leaves the first controller.
#pragma once

#include "statements/config/ConfigCmd.h"

namespace calvex {

class TConfigBoundaryScanCmd final : public TConfigCmd {
public:
    TConfigBoundaryScanCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr controller,
                           ExpressionPtr logFile);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_, controller_, logFile_;
};

class TCloseBoundaryScanCmd final : public TConfigCmd {
public:
    TCloseBoundaryScanCmd(TInterpreter* interpreter, ExpressionPtr channel);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr channel_;
};

}  // namespace calvex
