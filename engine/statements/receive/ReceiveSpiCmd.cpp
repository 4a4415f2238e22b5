/*
 * Runs RECEIVE_SPI: evaluates the channel and the log mode, asks the board for the received bytes
 * and stores each byte in its own entry of _IN_. A success passes. A receive timeout sets the
 * error symbols to 1 and is judged as a failed statement. Any other code logs the line and is
 * reported at once with kAbort.
 */
#include "statements/receive/ReceiveSpiCmd.h"

#include "base/ResultCodes.h"
#include "channels/Printable.h"
#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "statements/DataText.h"

namespace calvex {

TReceiveSpiCmd::TReceiveSpiCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr logMode)
    : TCmd(interpreter), channel_(std::move(channel)), logMode_(std::move(logMode)) {}

bool TReceiveSpiCmd::ExecuteOne(int quiet) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t logMode = logMode_ ? logMode_->GetIntValue(kNoIndex) : 0;
    const uint8_t* bytes = nullptr;
    int32_t count = 0;
    const ResultCode code = Sent([&] { return interpreter.GetTesterHardware().SpiReceive(channel, &bytes, &count); });
    // A null pointer or a count of 0 or less gives an empty span, so nothing is stored and the
    // text is empty.
    const std::span<const uint8_t> data =
        bytes && count > 0 ? std::span<const uint8_t>(bytes, static_cast<size_t>(count)) : std::span<const uint8_t>();
    const std::u16string text = ToPrintable(data, logMode == 2);
    // Byte i goes to entry i, so the bytes 0x01 0x02 0x03 fill entries 0, 1 and 2.
    for (size_t i = 0; i < data.size(); ++i) interpreter.SetInInt(data[i], static_cast<int32_t>(i));
    const std::string head = platform::Format("(%3d) RECEIVE_SPI[%d] ", Line(), channel);

    if (code == result::kSuccess) {
        if (logMode != 0)
            LogFormat(kLogTrace, false, "SPI RX[%d] <= %s", channel, ByteList(data, TSpace::kBefore).c_str());
    } else if (code == kHwRxTimeout) {
        interpreter.SetErrorSymbols(1);
    } else {
        // The failure line shows what was received.
        LogLine(QuotedLine(head, text, ""), kLogStatement, false);
        return ReportFailure(kAbort, code);
    }
    const bool passed = code == result::kSuccess;
    LogLine(QuotedLine(head, text, platform::Format("\tSuccess = %d", passed ? 1 : 0)), kLogStatement, false);
    interpreter.SetLastCategory(kCategoryReceive);
    result_ = code;
    if (passed) return true;
    if (quiet) return false;
    // Outside quiet mode a timeout ends the whole run.
    return ReportFailure(kAbortAll, code);
}

}  // namespace calvex
