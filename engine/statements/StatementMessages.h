// Texts the statements log when they fail: resources of the engine's table.
#pragma once

namespace calvex::message {

inline constexpr int kVariableInUse = 20212;
inline constexpr int kVariableUndefined = 20213;
inline constexpr int kWaitTxTimedOut = 20214;
inline constexpr int kWaitRxTimedOut = 20215;

inline constexpr int kNameDefined = 40101;
inline constexpr int kBitNumbering = 40504;
inline constexpr int kBitRangeOrder = 40505;

}  // namespace calvex::message
