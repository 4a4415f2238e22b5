// The texts the transmit and receive statements show of their data, and
// their shared line shapes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "values/Expression.h"

namespace calvex {

class TInterpreter;

// The message's text with its variable references and byte notations
// resolved; no bytes after a notation error (reported by the expansion).
std::vector<uint8_t> MessageBytes(TInterpreter& interpreter, TExpression& message);
// "ID: 0x%02X, DATA:" and " 0x%02X" for each byte.
std::string CanDataText(uint32_t id, std::span<const uint8_t> bytes);
// Each byte as "0x%02X", a space before each one or after each one.
enum class TSpace { kBefore, kAfter };
std::string ByteList(std::span<const uint8_t> bytes, TSpace space);
// head, then `text` between double quotes, then tail.
std::u16string QuotedLine(const std::string& head, std::u16string_view text, const std::string& tail);

}  // namespace calvex
