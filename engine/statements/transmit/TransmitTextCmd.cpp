/*
 * One command class serves five transmit statements. A static row table, chosen by the target at
 * construction, holds each statement's keyword and trace prefix, plus either a channel getter on
 * the interpreter or a board write function. ExecuteOne resolves the script channel first and
 * aborts with the row's not-configured code if it is absent. It then sends the message bytes
 * through the port or the board and records the printable rendering as output text. Trace and
 * statement lines are logged before any failure is reported, and a missing message takes the
 * WriteNothing path.
 */
#include "statements/transmit/TransmitTextCmd.h"

#include "channels/PortCommunication.h"
#include "channels/Printable.h"
#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "statements/DataText.h"

namespace calvex {

namespace {
// How long the board may take to acknowledge a write.
constexpr int32_t kWriteTimeoutMs = 1000;
}  // namespace

// One row per target. In every row exactly one of `channel` and `write` is set.
struct TTransmitTextCmd::TRow {
    const char* keyword;
    const char* trace;
    // The script channel of a slot; null for the board's lines.
    TPortCommunication* (TInterpreter::*channel)(int32_t) const;
    ResultCode notConfigured;
    // The board's write; null for the script channels.
    ThwError_t (IScriptHardware::*write)(int32_t, const uint8_t*, int32_t, int32_t);
    bool flushFirst;
};

// The table is indexed by the enum value, so the row order must follow TTarget: kSerial is 0 and
// kVisa is 4. The returned reference points into static storage, which is why `row_` can hold it
// as a reference.
const TTransmitTextCmd::TRow& TTransmitTextCmd::RowOf(TTarget target) {
    static const TRow kRows[] = {
        {"TRANSMIT_SERIAL", "SERIAL TX => ", nullptr, result::kSuccess, &IScriptHardware::UartWrite, true},
        {"TRANSMIT_RS485", "RS485 TX => ", nullptr, result::kSuccess, &IScriptHardware::Rs485Write, false},
        {"TRANSMIT_TCP", "TCP TX => ", &TInterpreter::GetTcpChannel, result::kTcpNotConfigured, nullptr, false},
        {"TRANSMIT_COM", "COM TX => ", &TInterpreter::GetComChannel, result::kComNotConfigured, nullptr, false},
        {"TRANSMIT_VISA", "VISA TX => ", &TInterpreter::GetVisaChannel, result::kVisaNotConfigured, nullptr, false},
    };
    return kRows[static_cast<int>(target)];
}

TTransmitTextCmd::TTransmitTextCmd(TInterpreter* interpreter, TTarget target, ExpressionPtr channel,
                                   ExpressionPtr logMode, ExpressionPtr message)
    : TTransmitCmd(interpreter, std::move(channel), std::move(logMode), std::move(message)), row_(RowOf(target)) {}

bool TTransmitTextCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t logMode = logMode_ ? logMode_->GetIntValue(kNoIndex) : 0;
    TPortCommunication* port = nullptr;
    // Only the TCP, COM and VISA rows have a getter, so only their `notConfigured` codes are ever
    // reported. The serial rows' kSuccess is never read.
    if (row_.channel) {
        port = (interpreter.*row_.channel)(channel);
        if (!port) return ReportFailure(kAbort, row_.notConfigured);
    }
    // This runs after the port lookup, so a target whose channel is missing fails before any empty
    // write.
    if (!message_) return WriteNothing(channel);

    const std::vector<uint8_t> bytes = MessageBytes(interpreter, *message_);
    const auto count = static_cast<int32_t>(bytes.size());
    const ResultCode code = Sent([&] {
        if (port) return port->Send(bytes.data(), count);
        IScriptHardware& hardware = interpreter.GetTesterHardware();
        // Of all the rows, only TRANSMIT_SERIAL flushes the UART before writing.
        if (row_.flushFirst) hardware.UartFlush(channel);
        return (hardware.*row_.write)(channel, bytes.data(), count, kWriteTimeoutMs);
    });
    const std::u16string rendering = ToPrintable(bytes, logMode == 2);
    interpreter.SetOutText(rendering, kNoIndex);
    // Sent data may hold '#' or '$': it is logged as it stands.
    if (logMode != 0) LogLine(platform::ToUtf16(row_.trace) + rendering, kLogTrace, false);
    // The statement line is written whether or not the send succeeded. Success is 1 only for
    // kSuccess, and a failure is reported after the line.
    LogLine(QuotedLine(platform::Format("(%3d) %s[%d] ", Line(), row_.keyword, channel), rendering,
                       platform::Format("\tSuccess = %d", code == result::kSuccess ? 1 : 0)),
            kLogStatement, false);
    if (code != result::kSuccess) return ReportFailure(kAbort, code);
    interpreter.SetLastCategory(kCategoryOther);
    return true;
}

bool TTransmitTextCmd::WriteNothing(int32_t channel) {
    // A zero-length UART write with a null buffer. Unlike ExecuteOne, this path sets no output
    // text and writes no trace.
    const ResultCode code =
        Sent([&] { return Interpreter()->GetTesterHardware().UartWrite(channel, nullptr, 0, kWriteTimeoutMs); });
    LogFormat(kLogStatement, false, "(%3d) %s[%d]", Line(), row_.keyword, channel);
    if (code != result::kSuccess) return ReportFailure(kAbort, code);
    Interpreter()->SetLastCategory(kCategoryOther);
    return true;
}

}  // namespace calvex
