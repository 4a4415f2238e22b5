// RECEIVE_SERIAL and RECEIVE_RS485 (the board's serial lines) and
// RECEIVE_TCP, RECEIVE_COM and RECEIVE_VISA (the script's channels): rows of
// one class. Each reads one line (or SIZE bytes), publishes it in _IN_,
// matches it against the template and judges it.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TReceiveTextCmd final : public TReceiveCmd {
public:
    enum class TSource { kSerial, kRs485, kTcp, kCom, kVisa };

    // `size` null is 0 (read up to the line end); `logMode` null is 0.
    TReceiveTextCmd(TInterpreter* interpreter, TSource source, ExpressionPtr channel, ExpressionPtr expected,
                    ExpressionPtr size, ExpressionPtr timeout, int32_t mode, ExpressionPtr logMode);

protected:
    bool ExecuteOne(int quiet) override;

private:
    struct TRow;
    static const TRow& RowOf(TSource source);

    // Reads into the buffer: the result and the count of bytes received,
    // -1 when no read was made.
    ResultCode Read(int32_t channel, int32_t timeout, int32_t size, int32_t& count);
    static ResultCode BlockRefusal(bool lines, int32_t size, int32_t capacity);

    const TRow& row_;
};

}  // namespace calvex
