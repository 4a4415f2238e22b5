/*
 * Sends bytes out of a board SPI channel, taken either from the evaluated message or from the
 * first `count` entries of a named array. ExecuteOne evaluates the channel and the log mode, gets
 * the bytes, and hands the board write to Sent. It then puts the printable rendering of the bytes
 * into the output text and writes an optional trace line. A statement line with the verdict is
 * always logged, and only after it does a failed write abort. ArrayBytes checks the variable and
 * the count before reading any entry, and it reports its own refusal.
 */
#include "statements/transmit/TransmitSpiCmd.h"

#include "channels/Printable.h"
#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "statements/DataText.h"
#include "texts/EngineStrings.h"

namespace calvex {

namespace {
// Time-out in milliseconds handed to the board's SPI write.
constexpr int32_t kWriteTimeoutMs = 1000;
}  // namespace

TTransmitSpiCmd::TTransmitSpiCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr logMode,
                                 ExpressionPtr message)
    : TTransmitCmd(interpreter, std::move(channel), std::move(logMode), std::move(message)) {}

// The array form passes a null message, and a null `message_` is how ExecuteOne chooses ArrayBytes
// over MessageBytes.
TTransmitSpiCmd::TTransmitSpiCmd(TInterpreter* interpreter, ExpressionPtr channel, ExpressionPtr logMode,
                                 ExpressionPtr count, std::u16string arrayName)
    : TTransmitCmd(interpreter, std::move(channel), std::move(logMode), nullptr),
      count_(std::move(count)),
      arrayName_(std::move(arrayName)) {}

bool TTransmitSpiCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    TInterpreter& interpreter = *Interpreter();
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    const int32_t logMode = logMode_ ? logMode_->GetIntValue(kNoIndex) : 0;
    // The message form always yields bytes, so only ArrayBytes can give nullopt, and it has
    // already reported the refusal.
    std::optional<std::vector<uint8_t>> bytes = message_ ? MessageBytes(interpreter, *message_) : ArrayBytes();
    if (!bytes) return false;
    const ResultCode code = Sent([&] {
        return interpreter.GetTesterHardware().SpiTransmit(channel, bytes->data(), static_cast<int32_t>(bytes->size()),
                                                           kWriteTimeoutMs);
    });
    // Log mode 2 passes true to ToPrintable. Any nonzero mode also writes the trace line below.
    interpreter.SetOutText(ToPrintable(*bytes, logMode == 2), kNoIndex);
    const std::string data = ByteList(*bytes, TSpace::kAfter);
    if (logMode != 0) LogFormat(kLogTrace, false, "SPI TX[%d] => %s", channel, data.c_str());
    const int success = code == result::kSuccess ? 1 : 0;
    // The statement line is logged before the failure is reported, so a failed write still leaves
    // its line with Success = 0.
    LogFormat(kLogStatement, false, "(%3d) TRANSMIT_SPI[%d] %s\tSuccess = %d", Line(), channel, data.c_str(), success);
    if (code != result::kSuccess) return ReportFailure(kAbort, code);
    interpreter.SetLastCategory(kCategoryOther);
    return true;
}

std::optional<std::vector<uint8_t>> TTransmitSpiCmd::ArrayBytes() {
    const int32_t count = count_->GetIntValue(kNoIndex);
    const std::string name = platform::ToUtf8(arrayName_);
    TVariable* array = Interpreter()->FindVariable(arrayName_);
    if (!array) {
        Refuse(EngineStrings().Format16(EngineText::kVariableUndefined, name.c_str()));
        return std::nullopt;
    }
    // Only entries the script wrote can be sent: a count beyond them, or
    // below 0, is refused before anything is read.
    if (!array->IsArray() || count < 0 || count > array->Length()) {
        Refuse(EngineStrings().Format16(EngineText::kArrayTooShort, name.c_str(), count));
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(count));
    // Each entry is cut to its low 8 bits: 300 becomes 44 and -1 becomes 255. A count of 0 gives
    // an empty vector, which is still sent with size 0.
    for (int32_t i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(array->GetIntValue(i)));
    return bytes;
}

}  // namespace calvex
