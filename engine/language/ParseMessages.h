// The parser's own error messages: resources of the engine's table.
#pragma once

namespace calvex::language::message {

// Resource numbers of the parser's own messages, one for each number from 20200 to 20210; each
// stands for an entry of the engine's text table, not for a message text.
inline constexpr int kParseError = 20200;
inline constexpr int kLineError = 20201;
inline constexpr int kUnterminatedString = 20202;
inline constexpr int kNumberOutOfRange = 20203;
inline constexpr int kVariableSign = 20204;
inline constexpr int kMapSign = 20205;
inline constexpr int kTopLevelVariables = 20206;
inline constexpr int kExpressionTooDeep = 20207;
inline constexpr int kBlocksTooDeep = 20208;
inline constexpr int kNotSupported = 20209;
inline constexpr int kScannerFailure = 20210;

// The two name errors, for an unknown variable and an unknown map, take numbers outside the
// parser's own range.
inline constexpr int kUnknownVariable = 40111;
inline constexpr int kUnknownMap = 40142;

}  // namespace calvex::language::message
