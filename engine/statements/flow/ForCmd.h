// FOR: runs its body once per value of a range or a list, the loop variable
// holding the value.
#pragma once

#include "interpreter/Cmd.h"
#include "values/SetOfValues.h"

namespace calvex {

class TVariable;

class TForCmd final : public TCmd {
public:
    // `line` is where the FOR stands, not where its ENDFOR does.
    TForCmd(TInterpreter* interpreter, int32_t line, std::u16string name, std::unique_ptr<TSetOfValues> values,
            CmdPtr body);

protected:
    bool ExecuteOne(int quiet) override;

private:
    // Runs the body for the value just assigned: false ends the loop.
    bool Pass(bool& ok);
    bool LoopOverTexts(bool& ok);
    bool LoopOverIntegers(bool& ok);
    bool BoundsEvaluate();
    TVariable& LoopVariable();

    std::u16string name_;
    std::string nameUtf8_;
    std::unique_ptr<TSetOfValues> values_;
    CmdPtr body_;
};

}  // namespace calvex
