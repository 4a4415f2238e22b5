// ASK: shows the operator a question (OK, YES/NO or a text input, with an
// optional picture and count-down) and waits for the answer, which goes to
// _IN_. An abort while it waits stops the run whatever the ELSE says.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TAskCmd final : public TCmd {
public:
    // `picture` and `timeout` may be null; `mode` is ABORT_ALL without ELSE.
    TAskCmd(TInterpreter* interpreter, ExpressionPtr message, int32_t kind, ExpressionPtr picture,
            ExpressionPtr timeout, int32_t mode);

    std::u16string ReportText() const override { return question_; }

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr message_;
    int32_t kind_;
    ExpressionPtr picture_;
    ExpressionPtr timeout_;
    int32_t mode_;
    std::u16string question_;
};

}  // namespace calvex
