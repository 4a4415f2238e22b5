/*
 * Runs RECEIVE_CAN: it waits up to the timeout for one frame on a CAN channel, keeping at most 8
 * bytes. The printable text goes to _IN_, and the id, length, bytes and channel status go to the
 * _CAN_ variables the script declares. It then checks the id and the data against the script's
 * expectations. A timeout still publishes what was captured and is reported under the mode; other
 * hardware failures abort.
 */
#include "statements/receive/ReceiveCanCmd.h"

#include "base/ResultCodes.h"
#include "channels/Printable.h"
#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "statements/DataText.h"
#include "statements/receive/ScriptCaptures.h"
#include "texts/EngineStrings.h"

namespace calvex {

namespace {
// The buffer size handed to the base class and the cap on the bytes read back from a frame.
constexpr size_t kCanFrameBytes = 8;
// Stands for no ID operand: any received id is accepted.
constexpr int32_t kAnyId = -1;
}  // namespace

TReceiveCanCmd::TReceiveCanCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr expected,
                               ExpressionPtr id, ExpressionPtr timeout, int32_t mode, ExpressionPtr logMode)
    : TReceiveCmd(interpreter, std::move(channel), std::move(expected), std::move(id), std::move(timeout), mode,
                  std::move(logMode), kCanFrameBytes) {}

// Each variable is written only when the script declared it; _CAN_RX_DATA_ gets one element per
// received byte, so elements past the length keep their earlier values.
void TReceiveCanCmd::Publish(int32_t channel, uint32_t id, std::span<const uint8_t> data) {
    TInterpreter& interpreter = *Interpreter();
    if (TVariable* v = interpreter.FindVariable(u"_CAN_RX_ID_")) v->SetIntValue(static_cast<int32_t>(id), kNoIndex);
    if (TVariable* v = interpreter.FindVariable(u"_CAN_RX_DLC_"))
        v->SetIntValue(static_cast<int32_t>(data.size()), kNoIndex);
    if (TVariable* v = interpreter.FindVariable(u"_CAN_RX_DATA_"))
        for (size_t i = 0; i < data.size(); ++i) v->SetIntValue(data[i], static_cast<int32_t>(i));
    if (TVariable* v = interpreter.FindVariable(u"_CAN_STATUS_"))
        v->SetIntValue(interpreter.GetTesterHardware().CanGetStatus(channel), kNoIndex);
}

bool TReceiveCanCmd::ExecuteOne(int quiet) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t timeout = number2_->GetIntValue(kNoIndex);
    const std::u16string expected = expected_->GetStringValue(kNoIndex);
    const int32_t logMode = logMode_ ? logMode_->GetIntValue(kNoIndex) : 0;
    const int32_t expectedId = number1_ ? number1_->GetIntValue(kNoIndex) : kAnyId;

    int32_t length = 0;
    uint32_t id = 0;
    ResultCode code = Sent([&] {
        return interpreter.GetTesterHardware().CanReceive(channel, timeout, buffer_.data(),
                                                          static_cast<int32_t>(buffer_.size()), &length, &id);
    });
    // The hardware layer never hands over more than a frame holds.
    const std::span<const uint8_t> data(buffer_.data(),
                                        static_cast<size_t>(std::clamp<int32_t>(length, 0, kCanFrameBytes)));
    const std::u16string text = ToPrintable(data, logMode == 2);
    // A receive that failed otherwise (messages lost before the next one)
    // captured nothing.
    if (code == result::kSuccess || code == kHwRxTimeout) {
        interpreter.SetInText(text, kNoIndex);
        Publish(channel, id, data);
    }
    const std::string head = platform::Format("(%3d) RECEIVE_CAN[%d] ", Line(), channel);

    // Decides whether the closing mode report runs: quiet execution turns it off, and so does an
    // id mismatch, which has already reported itself.
    bool reportsFailure = !quiet;
    if (code == result::kSuccess) {
        if (logMode != 0) LogFormat(kLogTrace, false, "CAN RX[%d] <= %s", channel, CanDataText(id, data).c_str());
        // Example: with ID = 0x100 and a frame whose id is 0x101, the code becomes kCanIdMismatch
        // and the data is not matched.
        if (expectedId != kAnyId && static_cast<uint32_t>(expectedId) != id) {
            code = result::kCanIdMismatch;
            LogLine(EngineStrings().Format16(EngineText::kCanIdMismatch, id, static_cast<uint32_t>(expectedId)),
                    kLogFailure, true);
            // The message is already written, so the report carries kMessageLogged; IGNORE only
            // logs it.
            if (mode_ != kIgnore) interpreter.ReportError(mode_, result::kMessageLogged, nullptr, u"");
            reportsFailure = false;
        } else {
            code = MatchForStatement(*this, expected, data);
            interpreter.SetErrorSymbols(code == result::kSuccess ? 0 : kErrorTestFailed);
        }
        LogLine(QuotedLine(head, text,
                           platform::Format(", ID = %d\tSuccess = %d", static_cast<int32_t>(id),
                                            code == result::kSuccess ? 1 : 0)),
                kLogStatement, false);
    } else if (code == kHwRxTimeout) {
        LogFormat(kLogStatement, false, "(%3d) RECEIVE_CAN[%d]", Line(), channel);
        // The timeout reaches the mode report below with kHwRxTimeout as its code.
        interpreter.SetErrorSymbols(1);
    } else {
        LogLine(QuotedLine(head, expected, platform::Format(", ID = 0x%02x", id)), kLogStatement, false);
        // Other failures log the expected text with the id and abort, skipping the category and
        // result_.
        return ReportFailure(kAbort, code);
    }
    interpreter.SetLastCategory(kCategoryReceive);
    result_ = code;
    if (code == result::kSuccess) return true;
    if (!reportsFailure) return false;
    return ReportFailure(mode_, code);
}

}  // namespace calvex
