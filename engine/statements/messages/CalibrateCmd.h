// CALIBRATE: the operator adjusts the board while a dialog shows a reading
// between limits. ANALOG shows an analog input and waits for OK or Cancel;
// VAR runs its body about every 100 ms and shows the variable it sets,
// until the operator closes the dialog. The value goes to _IN_ and, with
// KVP, to the host's results.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TVariable;

// The limits as a range or by the name of CONFIG_LIMITS / TEST_LIMITS.
struct TCalibrateLimits {
    ExpressionPtr low, high;  // null with a name
    ExpressionPtr name;       // null with a range
};

struct TCalibrateResult {
    ExpressionPtr kvpName;  // may be null
    ExpressionPtr kvpUnit;  // may be null
};

class TCalibrateCmd final : public TCmd {
public:
    // ANALOG: `channel` is the input; the variable is empty and the body null.
    TCalibrateCmd(TInterpreter* interpreter, ExpressionPtr channel, TCalibrateLimits limits, std::u16string caption,
                  int32_t mode, TCalibrateResult kvp);
    // VAR, built when its block closes (its line is where it opened).
    TCalibrateCmd(TInterpreter* interpreter, int32_t line, std::u16string variable, TCalibrateLimits limits,
                  std::u16string caption, ExpressionPtr unit, ExpressionPtr decimals, int32_t mode,
                  TCalibrateResult kvp, CmdPtr body);

protected:
    bool ExecuteOne(int quiet) override;

private:
    bool ReadLimits(int32_t& low, int32_t& high);
    bool RunAnalog(int32_t channel, int32_t low, int32_t high, int32_t& value, bool& cancelled);
    bool RunVariable(TVariable& variable, int32_t low, int32_t high, int32_t& value, bool& cancelled,
                     bool& breakpointStop);
    // The key-value pair's name and unit, read before the dialog opens.
    struct TResultKey {
        std::u16string name, unit;
    };
    TResultKey ReadResultKey() const;
    bool Conclude(int quiet, bool ok, bool cancelled, int32_t value, const TResultKey& key);

    ExpressionPtr channel_;  // null for VAR
    std::u16string variable_;
    TCalibrateLimits limits_;
    std::u16string caption_;
    ExpressionPtr unit_;
    ExpressionPtr decimals_;
    int32_t mode_;
    TCalibrateResult kvp_;
    CmdPtr body_;
};

}  // namespace calvex
