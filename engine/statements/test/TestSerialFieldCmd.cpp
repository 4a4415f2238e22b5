/*
 * Reads one field of a serial packet, transmit or received, from the board's packet handler, can
 * narrow it to one bit, publishes it as the input value and judges it in the serial-field
 * category. A missing handler, a handler error and a missing received packet all abort the script.
 * A bit outside the field is refused as the script's own error.
 */
#include "statements/test/TestSerialFieldCmd.h"

#include "base/PacketHandler.h"
#include "base/ResultCodes.h"
#include "interpreter/Interpreter.h"
#include "interpreter/ScriptHardware.h"
#include "platform/Text.h"
#include "statements/packets/FieldBits.h"
#include "texts/EngineStrings.h"

namespace calvex {

TTestSerialFieldCmd::TTestSerialFieldCmd(TInterpreter* interpreter, ExpressionPtr channel, std::u16string field,
                                         int32_t packet, int32_t bit, ExpressionPtr expectation, int32_t mode,
                                         const std::string& message, ExpressionPtr kvp, ExpressionPtr unit)
    : TJudgedTestCmd(interpreter, std::move(expectation), mode, message, std::move(kvp), std::move(unit)),
      channel_(std::move(channel)),
      field_(std::move(field)),
      packet_(packet),
      bit_(bit) {}

bool TTestSerialFieldCmd::ExecuteOne(int quiet) {
    if (!PassBreakpoint()) return false;
    const int32_t channel = channel_->GetIntValue(kNoIndex);
    TPacketHandler* packets = Hardware().GetPacketHandler();
    // Without a packet handler, no field can be read.
    if (packets == nullptr) return ReportFailure(kAbort, kHwNoPacketDefinition);
    // Any packet value other than kTransmitPacket selects the received packet.
    const bool transmit = packet_ == kTransmitPacket;
    int32_t value = 0, size = 0;
    const int32_t code = transmit ? packets->GetTxFieldInt(channel, field_, &value, &size)
                                  : packets->GetRxFieldInt(channel, field_, &value, &size);
    // A bit outside the field is the script's fault whatever the unit sent.
    if (code != TPacketHandler::FieldOk && code != TPacketHandler::NoPacketReceived) return ReportFailure(kAbort, code);
    const int32_t bits = FieldBits(size);
    // Here -1 selects the whole field; any other bit must lie below the field's bit count from
    // FieldBits.
    if (bit_ != -1 && (bit_ < 0 || bit_ >= bits))
        return Refuse(EngineStrings().Format16(EngineText::kBitOutsideField, bit_, bits), kLogFailure, false);
    if (code == TPacketHandler::NoPacketReceived) return ReportFailure(kAbort, code);
    // The value is shifted as unsigned, so a negative field still yields a plain bit; for example,
    // value 10 (binary 1010) gives 1 for bit 1 and 0 for bit 0.
    if (bit_ != -1) value = static_cast<int32_t>((static_cast<uint32_t>(value) >> bit_) & 1u);
    Interpreter()->SetInInt(value, kNoIndex);
    const bool passed = Passes(value);
    const auto line = [&](int verdict) { return VerdictLine(channel, value, verdict); };
    // This statement concludes in kCategorySerialField, so a TEST_* statement after it waits for a
    // fresh sample.
    return Conclude(quiet, value, passed, line, kCategorySerialField, EngineText::kSerialFieldTestFailed);
}

std::string TTestSerialFieldCmd::VerdictLine(int32_t channel, int32_t value, int verdict) const {
    const std::string name = platform::ToUtf8(field_);
    if (bit_ == -1)
        return platform::Format("(%3d) TEST_SERIALFIELD[%d] %s\tValue = %d, Success = %d", Line(), channel,
                                name.c_str(), value, verdict);
    return platform::Format("(%3d) TEST_SERIALFIELD[%d] %s.%i\tValue = %d, Success = %d", Line(), channel, name.c_str(),
                            bit_, value, verdict);
}

}  // namespace calvex
