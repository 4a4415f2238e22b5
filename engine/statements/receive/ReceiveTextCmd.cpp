/*
 * Serves five receive statements, one table row each. A row chooses either a board read, with the
 * board's end-of-line mode, or a script channel looked up on the interpreter. ExecuteOne evaluates
 * the operands, calls Read under Sent, publishes the captured text in _IN_ and matches it against
 * the template before logging the judged line. A row's soft timeout is judged as a failed
 * statement, any other read error is reported with kAbort, and a failed match follows the
 * statement's mode unless quiet.
 */
#include "statements/receive/ReceiveTextCmd.h"

#include <algorithm>

#include "base/ResultCodes.h"
#include "channels/PortCommunication.h"
#include "channels/Printable.h"
#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "statements/DataText.h"
#include "statements/receive/ScriptCaptures.h"

namespace calvex {

struct TReceiveTextCmd::TRow {
    const char* keyword;
    const char* trace;
    const char* judgedEnd;  // after the verdict
    // Passed to TReceiveCmd when the statement is built.
    size_t capacity;
    // The code that is judged as a failed receive instead of aborting the statement.
    ResultCode softTimeout;
    // The script channel of a slot; null for the board's lines.
    TPortCommunication* (TInterpreter::*channel)(int32_t) const;
    // Returned when the row's channel getter gives no port; the board rows never reach it, since
    // their getter is null.
    ResultCode notConfigured;
    // A line without end-of-line bytes needs SIZE (VISA messages end by
    // themselves).
    bool needsLineEnd;
    // The board's read and end-of-line mode; null for the script channels.
    ThwError_t (IScriptHardware::*read)(int32_t, int32_t, uint8_t*, int32_t*, int32_t);
    // Nonzero when the board line reads up to end-of-line bytes.
    int32_t (IScriptHardware::*lineEnd)(int32_t);
};

const TReceiveTextCmd::TRow& TReceiveTextCmd::RowOf(TSource source) {
    static const TRow kRows[] = {
        {"RECEIVE_SERIAL", "SERIAL RX <= ", "", 100, kHwRxTimeout, nullptr, result::kSuccess, true,
         &IScriptHardware::UartRead, &IScriptHardware::UartGetMode},
        {"RECEIVE_RS485", "RS485 RX <= ", "", 100, kHwRxTimeout, nullptr, result::kSuccess, true,
         &IScriptHardware::Rs485Read, &IScriptHardware::Rs485GetMode},
        {"RECEIVE_TCP", "TCP RX <= ", "", TPortCommunication::kRingSize, result::kReceiveTimeout,
         &TInterpreter::GetTcpChannel, result::kTcpNotConfigured, true, nullptr, nullptr},
        {"RECEIVE_COM", "COM RX <= ", "", TPortCommunication::kRingSize, result::kReceiveTimeout,
         &TInterpreter::GetComChannel, result::kComNotConfigured, true, nullptr, nullptr},
        {"RECEIVE_VISA", "VISA RX <= ", ")", TPortCommunication::kRingSize, result::kReceiveTimeout,
         &TInterpreter::GetVisaChannel, result::kVisaNotConfigured, false, nullptr, nullptr},
    };
    // The enumerator's value indexes the table, so the rows must stay in the order of TSource:
    // kSerial, kRs485, kTcp, kCom, kVisa.
    return kRows[static_cast<int>(source)];
}

// A block read (a line without end-of-line bytes) needs a SIZE the buffer
// holds: a larger block would be captured cut, and a size below 1 would take
// whatever fills the buffer.
ResultCode TReceiveTextCmd::BlockRefusal(bool lines, int32_t size, int32_t capacity) {
    if (lines) return result::kSuccess;
    // With a capacity of 99, a size of 0 gives kHwNoEolMode, a size of 120 gives kHwBadValue and a
    // size of 50 passes.
    if (size <= 0) return kHwNoEolMode;
    return size > capacity ? kHwBadValue : result::kSuccess;
}

TReceiveTextCmd::TReceiveTextCmd(TInterpreter* interpreter, TSource source, ExpressionPtr channel,
                                 ExpressionPtr expected, ExpressionPtr size, ExpressionPtr timeout, int32_t mode,
                                 ExpressionPtr logMode)
    : TReceiveCmd(interpreter, std::move(channel), std::move(expected), std::move(size), std::move(timeout), mode,
                  std::move(logMode), RowOf(source).capacity),
      row_(RowOf(source)) {}

ResultCode TReceiveTextCmd::Read(int32_t channel, int32_t timeout, int32_t size, int32_t& count) {
    // Stays -1 on a refusal or a missing port, which ExecuteOne reads as no read made.
    count = -1;
    // One byte of the buffer stays spare.
    const int32_t capacity = static_cast<int32_t>(buffer_.size()) - 1;
    if (!row_.channel) {
        IScriptHardware& hardware = Interpreter()->GetTesterHardware();
        const bool lines = (hardware.*row_.lineEnd)(channel) != 0;
        if (const ResultCode refused = BlockRefusal(lines, size, capacity); refused != result::kSuccess) return refused;
        // On entry count is the room in the buffer; the read leaves the count of bytes received in
        // it.
        count = capacity;
        return (hardware.*row_.read)(channel, timeout, buffer_.data(), &count, size);
    }
    TPortCommunication* port = (Interpreter()->*row_.channel)(channel);
    if (!port) return row_.notConfigured;
    // VISA rows never need end-of-line bytes, so they count as line reads and pass any SIZE; the
    // other channels follow the port's end-of-line mode.
    const bool lines = !row_.needsLineEnd || port->GetEolMode() != 0;
    if (const ResultCode refused = BlockRefusal(lines, size, capacity); refused != result::kSuccess) return refused;
    count = capacity;
    // SIZE reaches the port only for rows that need line ends; VISA reads get 0.
    return port->Read(static_cast<uint32_t>(timeout), buffer_.data(), count, row_.needsLineEnd ? size : 0);
}

bool TReceiveTextCmd::ExecuteOne(int quiet) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t timeout = number2_->GetIntValue(kNoIndex);
    const std::u16string expected = expected_->GetStringValue(kNoIndex);
    const int32_t logMode = logMode_ ? logMode_->GetIntValue(kNoIndex) : 0;
    const int32_t size = number1_ ? number1_->GetIntValue(kNoIndex) : 0;
    const std::string head = platform::Format("(%3d) %s[%d] ", Line(), row_.keyword, channel);

    int32_t count = -1;
    ResultCode code = Sent([&] { return Read(channel, timeout, size, count); });
    const int32_t capacity = static_cast<int32_t>(buffer_.size()) - 1;
    // A capture that would cross a drop is no capture.
    const bool readMade = count >= 0 && code != kHwRxOverflow;
    // The count is clamped to 0..capacity, so a count of -1 gives an empty span.
    const std::span<const uint8_t> received(buffer_.data(), static_cast<size_t>(std::clamp(count, 0, capacity)));
    const std::u16string text = ToPrintable(received, logMode == 2);
    // _IN_ is left unchanged when no read was made or the buffer overflowed.
    if (readMade) interpreter.SetInText(text, kNoIndex);
    if (code == result::kSuccess) {
        // The match's result replaces the read's success, so a template mismatch fails the
        // statement.
        code = MatchForStatement(*this, expected, received);
        // Received data may hold '#' or '$': it is logged as it stands.
        if (logMode != 0) LogLine(platform::ToUtf16(row_.trace) + text, kLogTrace, false);
        // The error symbols are 0 on a match and kErrorTestFailed otherwise.
        interpreter.SetErrorSymbols(code == result::kSuccess ? 0 : kErrorTestFailed);
    } else if (code == row_.softTimeout) {
        interpreter.SetErrorSymbols(1);
    } else {
        // Before the abort, the line shows the template rather than the received text.
        LogLine(QuotedLine(head, expected, ""), kLogStatement, false);
        return ReportFailure(kAbort, code);
    }
    const bool passed = code == result::kSuccess;
    LogLine(QuotedLine(head, text, platform::Format("\tSuccess = %d%s", passed ? 1 : 0, row_.judgedEnd)), kLogStatement,
            false);
    interpreter.SetLastCategory(kCategoryReceive);
    result_ = code;
    if (passed) return true;
    if (quiet) return false;
    // A failed match or a soft timeout ends as mode_ says.
    return ReportFailure(mode_, code);
}

}  // namespace calvex
