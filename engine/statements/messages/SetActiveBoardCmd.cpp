#include "statements/messages/SetActiveBoardCmd.h"

#include "interpreter/Interpreter.h"

namespace calvex {

TSetActiveBoardCmd::TSetActiveBoardCmd(TInterpreter* interpreter, ExpressionPtr board)
    : TCmd(interpreter), board_(std::move(board)) {}

bool TSetActiveBoardCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t board = board_ ? board_->GetIntValue(kNoIndex) : -1;
    LogFormat(kLogStatement, false, "(%3d) SET_ACTIVE_BOARD[%d]", Line(), board);
    if (OperandFailed()) return Unevaluated();
    // A refusal stops the chain without a message of its own.
    return Interpreter()->SetActiveBoard(board);
}

}  // namespace calvex
