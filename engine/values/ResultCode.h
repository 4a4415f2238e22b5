// The result-code vocabulary of values, statements, channels and board
// drivers, and the failure reactions a statement can select.
#pragma once

#include <cstdint>

namespace calvex {

using ResultCode = int32_t;

// The failure reaction a statement's ELSE clause selects.
enum ConditionMode : int32_t {
    kAbort = 0,     // the script stops
    kContinue = 1,  // counted, the script goes on
    kAbortAll = 2,  // the run stops
    kIgnore = 3,    // nothing is reported
};

enum RunState : int32_t {
    kStopped = 0,
    kRunning = 1,
    kAborted = 2,
};

namespace result {
constexpr ResultCode kSuccess = 0;
constexpr ResultCode kCommandTimeout = 1;
constexpr ResultCode kInvalidFieldValue = 2;
constexpr ResultCode kAnswerNo = 3;
constexpr ResultCode kWaitWhileTimedOut = 6;
constexpr ResultCode kFailStatement = 7;  // FAIL: the script's own message is logged
constexpr ResultCode kMessageLogged = 8;  // the failing code logged its own message
constexpr ResultCode kLocationOnly = 9;  // the message was logged, add the location
constexpr ResultCode kStringMismatch = 10;
constexpr ResultCode kFormatSpecifier = 11;
constexpr ResultCode kDivisionByZero = 12;
constexpr ResultCode kTcpConnect = 14;
constexpr ResultCode kTcpTransmit = 15;
constexpr ResultCode kTcpReceive = 16;
constexpr ResultCode kTcpNotConfigured = 17;
constexpr ResultCode kReceiveTimeout = 18;
constexpr ResultCode kComTransmit = 20;
constexpr ResultCode kComReceive = 21;
constexpr ResultCode kComNotConfigured = 22;
constexpr ResultCode kComAlreadyOpen = 24;
constexpr ResultCode kRunFailed = 25;
constexpr ResultCode kRunCannotStart = 26;
constexpr ResultCode kTextOperand = 27;
constexpr ResultCode kScanControllerConfigured = 28;
constexpr ResultCode kScanControllerNotConfigured = 29;
constexpr ResultCode kVisaTransmit = 31;
constexpr ResultCode kVisaReceive = 32;
constexpr ResultCode kVisaNotConfigured = 33;
constexpr ResultCode kVisaLibraries = 34;
constexpr ResultCode kCommandNotFound = 35;
constexpr ResultCode kCanIdMismatch = 36;     // reported as 8 after its own message
constexpr ResultCode kCanPacketTooLong = 37;  // reported as 8 after its own message
constexpr ResultCode kKeyValueNotStored = 38;
constexpr ResultCode kLimitUndefined = 39;
constexpr ResultCode kNoLowLimit = 40;
constexpr ResultCode kNoHighLimit = 41;
constexpr ResultCode kOutOfMemory = 100;
constexpr ResultCode kCommandNotSupported = 200;
}  // namespace result

}  // namespace calvex
