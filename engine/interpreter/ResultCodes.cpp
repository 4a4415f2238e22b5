/*
 * Gives each result code a fixed description: the text resource to show, the form the message
 * takes, the log level for the statement's location, whether the code ends the run, and a second
 * text that only one row fills. The rows sit in a compile-time array sorted by code.
 * `LookUpResultCode` binary-searches it and never fails. A code with no row gets an internal-error
 * description that still carries the code asked for.
 */
#include "interpreter/ResultCodes.h"

#include <algorithm>
#include <array>
#include <functional>

#include "base/ResultCodes.h"
#include "texts/LogLevels.h"

namespace calvex {
namespace {

// The common row: location logged at kLogExplain, the run goes on, and the last field stays kNone.
// Only the kHwFileNotFound row is written out in full, to give kFileOrGeneric its kCannotOpenFile
// text.
constexpr ResultCodeInfo Row(ResultCode code, EngineText resource, MessageForm form = MessageForm::kFixed) {
    return {code, resource, form, kLogExplain, false, EngineText::kNone};
}

// Raises the location to kLogStatement and sets whether the run ends. Of the rows here,
// kHwProgrammingAborted and kHwAborted abort, while kHwSupplyOverload and result::kAnswerNo are
// only made prominent. The row is taken by value, so the result is a new row and the input is not
// changed.
constexpr ResultCodeInfo Prominent(ResultCodeInfo info, bool aborts) {
    info.locationLevel = kLogStatement;
    info.abortsRun = aborts;
    return info;
}

// Sorted by code.
constexpr std::array kCodes = std::to_array<ResultCodeInfo>({
    Row(kHwNoPacketReceived, EngineText::kNoPacketReceived),
    Row(kHwBadBit, EngineText::kInvalidBit),
    Row(kHwVddFirstUnsupported, EngineText::kVddFirstUnsupported),
    Row(kHwVppFirstUnsupported, EngineText::kVppFirstUnsupported),
    Row(kHwNoEolMode, EngineText::kSizeWithoutEol),
    {kHwFileNotFound, EngineText::kFileNotFound, MessageForm::kFileOrGeneric, kLogExplain, false,
     EngineText::kCannotOpenFile},
    Row(kHwNotInBootMode, EngineText::kNotInBootMode),
    Row(kHwCounterMode, EngineText::kCounterMode),
    Prominent(Row(kHwSupplyOverload, EngineText::kSupplyOverloaded), false),
    Row(kHwAutoTxMode, EngineText::kAutoTxMode),
    Row(kHwRxTimeout, EngineText::kPacketTimeout),
    Row(kHwRxOverflow, EngineText::kSerialOverflow),
    Row(kHwPacketTooBig, EngineText::kPacketTooBig),
    Row(kHwNoPacketDefinition, EngineText::kNoPacketDefinition),
    Row(kHwNoProgrammer, EngineText::kNoProgrammer),
    Row(kHwNeedsSupply, EngineText::kNeedsSupply),
    Row(kHwHexBadAddress, EngineText::kFileBadAddress, MessageForm::kWithText),
    Row(kHwHexNoEof, EngineText::kFileNoEof, MessageForm::kWithText),
    Row(kHwHexInvalid, EngineText::kFileInvalid, MessageForm::kWithText),
    Row(kHwHexNotFound, EngineText::kFileNotFound, MessageForm::kWithText),
    Prominent(Row(kHwProgrammingAborted, EngineText::kCommandAborted), true),
    Row(kHwProgrammingComms, EngineText::kProgrammingComms),
    Row(kHwVerifyError, EngineText::kVerifyError),
    Row(kHwProgrammingTimeout, EngineText::kProgrammingTimeout),
    Row(kHwUnknownDevice, EngineText::kUnknownDevice),
    Row(kHwNoHexFile, EngineText::kNoHexFile),
    Row(kHwBadValue, EngineText::kInvalidValue),
    Prominent(Row(kHwAborted, EngineText::kCommandAborted), true),
    Row(kHwNotSupported, EngineText::kHardwareNotSupported),
    Row(kHwBadChannel, EngineText::kBadChannel),
    Row(kHwNoReply, EngineText::kHardwareTimeout),
    Row(result::kSuccess, EngineText::kNone, MessageForm::kNone),
    Row(result::kCommandTimeout, EngineText::kCommandTimeout),
    Row(result::kInvalidFieldValue, EngineText::kInvalidFieldValue),
    Prominent(Row(result::kAnswerNo, EngineText::kAnswerNo, MessageForm::kStatementText), false),
    Row(result::kWaitWhileTimedOut, EngineText::kWaitWhileTimedOut),
    Row(result::kFailStatement, EngineText::kNone, MessageForm::kNone),
    Row(result::kMessageLogged, EngineText::kNone, MessageForm::kNone),
    Row(result::kLocationOnly, EngineText::kNone, MessageForm::kLocationOnly),
    Row(result::kStringMismatch, EngineText::kStringMismatch),
    Row(result::kFormatSpecifier, EngineText::kInvalidFormatSpecifier, MessageForm::kWithText),
    Row(result::kDivisionByZero, EngineText::kDivisionByZero),
    Row(result::kTcpConnect, EngineText::kTcpConnect),
    Row(result::kTcpTransmit, EngineText::kTcpTransmit),
    Row(result::kTcpReceive, EngineText::kTcpReceive),
    Row(result::kTcpNotConfigured, EngineText::kTcpNotConfigured),
    Row(result::kReceiveTimeout, EngineText::kReceiveTimeout),
    Row(result::kComTransmit, EngineText::kComTransmit),
    Row(result::kComReceive, EngineText::kComReceive),
    Row(result::kComNotConfigured, EngineText::kComNotConfigured),
    Row(result::kComAlreadyOpen, EngineText::kComAlreadyOpen),
    Row(result::kRunFailed, EngineText::kRunFailed),
    Row(result::kRunCannotStart, EngineText::kRunCannotStart),
    Row(result::kTextOperand, EngineText::kStringOperator, MessageForm::kWithText),
    Row(result::kScanControllerConfigured, EngineText::kScanControllerConfigured, MessageForm::kWithText),
    Row(result::kScanControllerNotConfigured, EngineText::kScanControllerNotConfigured, MessageForm::kWithText),
    Row(result::kVisaTransmit, EngineText::kVisaTransmit),
    Row(result::kVisaReceive, EngineText::kVisaReceive),
    Row(result::kVisaNotConfigured, EngineText::kVisaNotConfigured),
    Row(result::kVisaLibraries, EngineText::kVisaLibraries),
    Row(result::kCommandNotFound, EngineText::kCommandNotFound),
    Row(result::kKeyValueNotStored, EngineText::kKeyValueNotStored),
    Row(result::kLimitUndefined, EngineText::kLimitUndefined, MessageForm::kWithText),
    Row(result::kNoLowLimit, EngineText::kNoLowLimit, MessageForm::kWithText),
    Row(result::kNoHighLimit, EngineText::kNoHighLimit, MessageForm::kWithText),
    Row(result::kOutOfMemory, EngineText::kOutOfMemory),
    Row(result::kCommandNotSupported, EngineText::kCommandNotSupported),
});

// Rejects the build unless codes strictly ascend. greater_equal finds the first pair where the
// earlier code is not below the later one, so both an out-of-order row and a duplicate code fail
// here. This is what lets Find use a binary search.
static_assert(std::ranges::adjacent_find(kCodes, std::ranges::greater_equal{}, &ResultCodeInfo::code) == kCodes.end(),
              "result codes must be sorted");

const ResultCodeInfo* Find(ResultCode code) {
    // lower_bound returns the first row whose code is not below `code`, or the end. If the code is
    // absent, that row is a larger code. For example, a value between two listed codes lands on
    // the higher one, so equality is checked before a row is returned.
    auto it = std::ranges::lower_bound(kCodes, code, {}, &ResultCodeInfo::code);
    return it != kCodes.end() && it->code == code ? &*it : nullptr;
}

}  // namespace

// Returns a copy of the row, so callers hold no pointer into the table.
ResultCodeInfo LookUpResultCode(ResultCode code) {
    if (const ResultCodeInfo* row = Find(code)) return *row;
    // A code with no row gets the kInternalError text in the kInternal form. Its other fields come
    // from Row: kLogExplain, no abort.
    return Row(code, EngineText::kInternalError, MessageForm::kInternal);
}

}  // namespace calvex
