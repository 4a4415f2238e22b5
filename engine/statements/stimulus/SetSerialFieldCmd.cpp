/*
 * Runs SET_SERIALFIELD on the transmit packet of the board's packet handler. ExecuteOne evaluates
 * the value once and picks the path by its type: a text goes to WriteText, an integer to WriteInt.
 * For the bit form, WriteInt first asks ChangeBit for the field's current value with one bit set
 * or cleared. Each path publishes the written value in the output variable, writes the field, logs
 * the line and concludes in the other category. A field error from the handler is reported with
 * kAbort.
 */
#include "statements/stimulus/SetSerialFieldCmd.h"

#include "base/PacketHandler.h"
#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "statements/packets/FieldBits.h"
#include "texts/EngineStrings.h"
#include "values/ValueText.h"

namespace calvex {

TSetSerialFieldCmd::TSetSerialFieldCmd(TInterpreter* interpreter, ExpressionPtr channel, std::u16string field,
                                       int32_t bit, ExpressionPtr value)
    : TStimulusCmd(interpreter), channel_(std::move(channel)), field_(std::move(field)), bit_(bit), value_(std::move(value)) {}

bool TSetSerialFieldCmd::ExecuteOne(int) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    // The type is looked at before any conversion, so a text that is no
    // number is written as text rather than failing as an integer.
    const std::unique_ptr<TConstant> value = value_->Evaluate(kNoIndex);
    // A null constant ends the statement here, with no line logged.
    if (!value) return false;
    if (OperandFailed()) return Unevaluated();
    TPacketHandler* packets = Hardware().GetPacketHandler();
    // Without packet definitions, the statement is reported with kHwNoPacketDefinition.
    if (packets == nullptr) return ReportFailure(kAbort, kHwNoPacketDefinition);
    if (value->IsString()) {
        // A bit cannot be written from a text, so that form is refused.
        if (bit_ != -1) return Refuse(EngineStrings().Format16(EngineText::kTextWithBit), kLogFailure, false);
        return WriteText(*packets, channel, value->GetStringValue(kNoIndex));
    }
    return WriteInt(*packets, channel, value->GetIntValue(kNoIndex));
}

bool TSetSerialFieldCmd::WriteText(TPacketHandler& packets, int32_t channel, const std::u16string& text) {
    Interpreter()->SetOutText(text, kNoIndex);
    const int32_t code = packets.SetFieldString(channel, field_, text);
    if (code != TPacketHandler::FieldOk) return ReportFailure(kAbort, code);
    const std::string name = platform::ToUtf8(field_);
    LogFormat(kLogStatement, true, "(%3d) SET_SERIALFIELD[%d] %s = %d", Line(), channel, name.c_str(),
              ParseInteger(text).value_or(0));
    return Conclude(result::kSuccess, kCategoryOther);
}

bool TSetSerialFieldCmd::WriteInt(TPacketHandler& packets, int32_t channel, int32_t value) {
    int32_t written = value;
    // In the bit form, `written` becomes the whole field with that bit changed; a false result has
    // already been reported.
    if (bit_ != -1 && !ChangeBit(packets, channel, value, written)) return false;
    Interpreter()->SetOutInt(written, kNoIndex);
    const int32_t code = packets.SetFieldInt(channel, field_, written);
    if (code != TPacketHandler::FieldOk) return ReportFailure(kAbort, code);
    const std::string name = platform::ToUtf8(field_);
    if (bit_ == -1)
        LogFormat(kLogStatement, true, "(%3d) SET_SERIALFIELD[%d] %s = %d", Line(), channel, name.c_str(), written);
    else
        LogFormat(kLogStatement, true, "(%3d) SET_SERIALFIELD[%d] %s.%d = %d", Line(), channel, name.c_str(), bit_,
                  value & 1);
    return Conclude(result::kSuccess, kCategoryOther);
}

bool TSetSerialFieldCmd::ChangeBit(TPacketHandler& packets, int32_t channel, int32_t value, int32_t& changed) {
    int32_t current = 0, size = 0;
    // A field that cannot be read cannot be written either: its code now,
    // rather than the same message twice.
    const int32_t code = packets.GetTxFieldInt(channel, field_, &current, &size);
    if (code != TPacketHandler::FieldOk) return ReportFailure(kAbort, code);
    const int32_t bits = FieldBits(size);
    // The bit must lie in 0..bits-1, where bits is the field's width from FieldBits.
    if (bit_ < 0 || bit_ >= bits)
        return Refuse(EngineStrings().Format16(EngineText::kBitOutsideField, bit_, bits), kLogFailure, false);
    const uint32_t mask = 1u << bit_;
    const auto field = static_cast<uint32_t>(current);
    // With a current value of 0x05 and bit_ 1, a nonzero value gives 0x07; with bit_ 0 and a value
    // of 0, it gives 0x04.
    changed = static_cast<int32_t>(value != 0 ? field | mask : field & ~mask);
    return true;
}

}  // namespace calvex
