// SET_ACTIVE_BOARD: tells the host which board of a panel the following
// results belong to; errors are not counted while another board than the
// run's is selected.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TSetActiveBoardCmd final : public TCmd {
public:
    // A null board is the current one (-1).
    TSetActiveBoardCmd(TInterpreter* interpreter, ExpressionPtr board);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr board_;
};

}  // namespace calvex
