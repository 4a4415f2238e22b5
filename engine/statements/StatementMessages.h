// Texts the statements log when they fail.
#pragma once

namespace calvex::message {

inline constexpr char kVariableInUse[] = "The variable name '#%s' is already used. Choose another name";
inline constexpr char kVariableUndefined[] = "The variable '#%s' is not defined. Use a VAR command to do so";
inline constexpr char kWaitTxTimedOut[] = "WaitTx command has timed out";
inline constexpr char kWaitRxTimedOut[] = "WaitRx command has timed out";

// Resources of the engine's table.
inline constexpr int kNameDefined = 40101;
inline constexpr int kBitNumbering = 40504;
inline constexpr int kBitRangeOrder = 40505;

}  // namespace calvex::message
