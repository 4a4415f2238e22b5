/*
 * Sends a CAN frame built from the script's message bytes with the evaluated identifier, then sets
 * the bytes as printable out text and logs the frame. A message longer than eight bytes is not
 * sent: it logs its own failure text and ends without the generic failure report. Only a
 * successful send sets the category to kCategoryOther.
 */
#include "statements/transmit/TransmitCanCmd.h"

#include "channels/Printable.h"
#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "statements/DataText.h"
#include "texts/EngineStrings.h"

namespace calvex {

namespace {
constexpr size_t kCanFrameBytes = 8;
// Timeout in milliseconds passed to CanSend.
constexpr int32_t kWriteTimeoutMs = 1000;
}  // namespace

TTransmitCanCmd::TTransmitCanCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr logMode,
                                 ExpressionPtr message, ExpressionPtr id)
    : TTransmitCmd(interpreter, std::move(channel), std::move(logMode), std::move(message)), id_(std::move(id)) {}

bool TTransmitCanCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t logMode = logMode_ ? logMode_->GetIntValue(kNoIndex) : 0;
    const auto id = static_cast<uint32_t>(id_->GetIntValue(kNoIndex));
    const std::vector<uint8_t> bytes = MessageBytes(interpreter, *message_);
    const bool tooLong = bytes.size() > kCanFrameBytes;
    // Starts as the too-long code so that, when nothing is sent, the statement line reads Success
    // = 0.
    ResultCode code = result::kCanPacketTooLong;
    if (tooLong) {
        LogLine(EngineStrings().Format16(EngineText::kCanPacketTooLong, static_cast<int>(bytes.size())), kLogFailure,
                false);
        interpreter.ReportError(kAbort, result::kMessageLogged, nullptr, u"");
    } else {
        code = Sent([&] {
            IScriptHardware& hardware = interpreter.GetTesterHardware();
            // Status is cleared both on the board and in _CAN_STATUS_, when the script has that
            // variable, before the frame goes out.
            hardware.CanClearStatus(channel);
            if (TVariable* status = interpreter.FindVariable(u"_CAN_STATUS_")) status->SetIntValue(0, kNoIndex);
            return hardware.CanSend(channel, id, bytes.data(), static_cast<int32_t>(bytes.size()), kWriteTimeoutMs);
        });
    }
    result_ = code;
    // A logMode of 2 passes true to ToPrintable; the out text is set even when the frame was not
    // sent.
    interpreter.SetOutText(ToPrintable(bytes, logMode == 2), kNoIndex);
    const std::string data = CanDataText(id, bytes);
    if (logMode != 0) LogFormat(kLogTrace, false, "CAN TX[%d] => %s", channel, data.c_str());
    const int success = code == result::kSuccess ? 1 : 0;
    LogFormat(kLogStatement, false, "(%3d) TRANSMIT_CAN[%d] %s\tSuccess = %d", Line(), channel, data.c_str(), success);
    // The too-long case was already reported above, so it returns without ReportFailure and leaves
    // the category as it was.
    if (tooLong) return false;
    if (code != result::kSuccess) return ReportFailure(kAbort, code);
    interpreter.SetLastCategory(kCategoryOther);
    return true;
}

}  // namespace calvex
