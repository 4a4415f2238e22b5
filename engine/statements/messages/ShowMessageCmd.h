// SHOW_MESSAGE: puts up a message box (text and an optional picture beside
// the script) that stays while the script runs on.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TShowMessageCmd final : public TCmd {
public:
    // `picture` may be null.
    TShowMessageCmd(TInterpreter* interpreter, std::u16string message, ExpressionPtr picture);

protected:
    bool ExecuteOne(int quiet) override;

private:
    std::u16string message_;
    ExpressionPtr picture_;
};

}  // namespace calvex
