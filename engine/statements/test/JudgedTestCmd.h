// The common road of the TEST_* statements after the measurement: publish
// the value, judge it against the EXPECT condition, report it as a
// key-value pair, log the verdict line and apply the failure reaction.
#pragma once

#include <functional>
#include <string>

#include "base/Reading.h"
#include "interpreter/Cmd.h"
#include "texts/EngineStrings.h"

namespace calvex {

class IScriptHardware;

class TJudgedTestCmd : public TTestCmd {
protected:
    // The statement's line for a verdict (1 passed, 0 failed).
    using VerdictLineFn = std::function<std::string(int verdict)>;

    // `message` is the script's failure message (empty for none), `kvp` and
    // `unit` the key-value name and unit (either may be null).
    TJudgedTestCmd(TInterpreter* interpreter, ExpressionPtr expectation, int32_t mode, const std::string& message,
                   ExpressionPtr kvp, ExpressionPtr unit);

    IScriptHardware& Hardware() const;
    // A test right after another test reads the board's current sample;
    // after any other statement the driver waits for a fresh one.
    TSample SampleToTake() const;
    // True when the value meets the expectation (or there is none); false
    // when an operand, the key-value name and unit included, could not be
    // evaluated.
    bool Passes(int32_t value);
    // Reads the key-value name and unit, so that they are evaluated before
    // the verdict is logged.
    void ReadReport();

    // The board failed: `line` is logged and the code stops the script,
    // whatever the statement's reaction, in quiet mode too.
    bool HardwareFailed(ResultCode code, const std::string& line);
    // Steps after the judgement; `line` gives the statement's line for the
    // verdict, which a value the host did not store turns into a failure;
    // `failureResource` is the text used when the script gives none.
    bool Conclude(int quiet, int32_t value, bool passed, const VerdictLineFn& line, int32_t category,
                  EngineText failureResource);
    // The end of a test whose operand could not be evaluated: `line` (with
    // Success = 0) is logged, no value is reported, the script stops.
    bool ConcludeUnevaluated(const std::string& line, int32_t category);
    // The key-value report of the value, when the script names a key; the
    // name and unit are those ReadReport read. False when the host refused it.
    bool ReportValue(int32_t value, bool passed, const std::u16string& limitName);
    // The end of a test whose value the host refused to store: the result
    // is lost, so the statement fails and the script stops.
    bool NotStored();
    // The unit of the key-value report: the UNIT operand unless the
    // statement has its own.
    virtual std::u16string ReportUnit();

    const std::u16string& Message() const { return testName_; }
    int32_t Mode() const { return mode_; }

private:
    std::u16string reportName_;
    std::u16string reportUnit_;
};

}  // namespace calvex
