/*
 * Opens a PC serial port as a script COM channel. It evaluates the port, the baud rate and the
 * optional data and stop bits, which default to 8 and 1. The line settings are checked before any
 * existing channel of that number is closed. A new TComPort is then opened under
 * OpenWhereAbortReaches and added to the interpreter only when it opened. A kComOpenFailed result
 * logs the cannot-open text, which names the port.
 */
#include "statements/config/ConfigComCmd.h"

#include <new>

#include "channels/ChannelResults.h"
#include "channels/ComPort.h"
#include "interpreter/Interpreter.h"
#include "texts/EngineStrings.h"

namespace calvex {

namespace {
constexpr int32_t kDefaultDataBits = 8;
constexpr int32_t kDefaultStopBits = 1;
}  // namespace

TConfigComCmd::TConfigComCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr baud,
                             ExpressionPtr dataBits, int32_t parity, ExpressionPtr stopBits, int32_t eol)
    : TConfigCmd(interpreter),
      channel_(std::move(channel)),
      baud_(std::move(baud)),
      dataBits_(std::move(dataBits)),
      parity_(parity),
      stopBits_(std::move(stopBits)),
      eol_(eol) {}

bool TConfigComCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t port = channel_->GetIntValue(kNoIndex);
    const int32_t baud = baud_->GetIntValue(kNoIndex);
    // A null expression means the script left the value out, so CONFIG_COM without data bits opens
    // the port with 8.
    const int32_t dataBits = dataBits_ ? dataBits_->GetIntValue(kNoIndex) : kDefaultDataBits;
    const int32_t stopBits = stopBits_ ? stopBits_->GetIntValue(kNoIndex) : kDefaultStopBits;
    const ResultCode code = Sent([&]() -> ResultCode {
        // Refused before the number's channel is closed: the script keeps what it had.
        if (!TComPort::LineFits(baud, dataBits, stopBits)) return channel::kBadValue;
        // The close result is ignored, so a number with no open channel does not fail the
        // statement.
        interpreter.CloseComChannel(port);
        std::unique_ptr<TComPort> com(new (std::nothrow) TComPort);
        if (!com) return channel::kOutOfMemory;
        const ResultCode opened = OpenWhereAbortReaches(
            interpreter.ComChannels(), *com, [&] { return com->Open(port, baud, dataBits, parity_, stopBits, eol_); });
        // After a failed open, `com` still owns the port, which is freed when the lambda returns.
        return opened == result::kSuccess ? interpreter.AddComChannel(port, std::move(com)) : opened;
    });
    LogFormat(kLogStatement, true,
              "(%3d) CONFIG_COM [%d] Channel = COM%d, BaudRate = %d, Parity = %d, Eol = %d\tSuccess = %d", Line(), port,
              port, baud, parity_, eol_, Succeeded(code));
    // The explanation is formatted on every run, but ConcludeOpen uses it only when `code` is
    // kComOpenFailed.
    return ConcludeOpen(code, channel::kComOpenFailed, EngineStrings().Format16(EngineText::kCannotOpenCom, port));
}

}  // namespace calvex
