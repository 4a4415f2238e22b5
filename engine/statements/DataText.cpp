/*
 * Turns transmit and receive data into bytes and display text: the interpreter expands message
 * expressions to bytes, and byte lists, CAN lines and quoted lines are formatted for logging.
 */
#include "statements/DataText.h"

#include "interpreter/Interpreter.h"
#include "platform/Text.h"

namespace calvex {

std::vector<uint8_t> MessageBytes(TInterpreter& interpreter, TExpression& message) {
    std::u16string text = message.GetStringValue(kNoIndex);
    std::vector<uint8_t> bytes;
    // A zero result from the expansion discards any bytes written so far, so a failed notation
    // yields an empty vector.
    if (interpreter.ExpandString(text, true, &bytes) == 0) bytes.clear();
    return bytes;
}

std::string CanDataText(uint32_t id, std::span<const uint8_t> bytes) {
    // For example, id 0x12 with bytes 1 and 2 gives "ID: 0x12, DATA: 0x01 0x02".
    return platform::Format("ID: 0x%02X, DATA:", id) + ByteList(bytes, TSpace::kBefore);
}

std::string ByteList(std::span<const uint8_t> bytes, TSpace space) {
    std::string text;
    for (const uint8_t byte : bytes)
        text += space == TSpace::kBefore ? platform::Format(" 0x%02X", byte) : platform::Format("0x%02X ", byte);
    return text;
}

std::u16string QuotedLine(const std::string& head, std::u16string_view text, const std::string& tail) {
    std::u16string line = platform::ToUtf16(head);
    line += u'"';
    line += text;
    line += u'"';
    line += platform::ToUtf16(tail);
    return line;
}

}  // namespace calvex
