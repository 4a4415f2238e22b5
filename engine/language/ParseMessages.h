// The texts of the parser's own error messages.
#pragma once

namespace calvex::language::message {

inline constexpr char kParseError[] = "\n%s\n%*s\nParse error in '%s', line %d column %d: %s\n";
inline constexpr char kLineError[] = "Parse error in line %d: %s";
inline constexpr char kUnterminatedString[] = "String is not terminated\n";
inline constexpr char kNumberOutOfRange[] = "Number is out of range";
inline constexpr char kVariableSign[] = "Variable names must start with a # sign";
inline constexpr char kMapSign[] = "MAP names must start with a $ sign";
inline constexpr char kTopLevelVariables[] = "Variables must be defined on top level";
inline constexpr char kExpressionTooDeep[] = "Expression is nested too deeply";
inline constexpr char kBlocksTooDeep[] = "Blocks are nested too deeply";
inline constexpr char kNotSupported[] = "%s is not supported yet";
inline constexpr char kScannerFailure[] = "The script cannot be read: %s";

// Resources of the engine's table.
inline constexpr int kUnknownVariable = 40111;
inline constexpr int kUnknownMap = 40142;

}  // namespace calvex::language::message
