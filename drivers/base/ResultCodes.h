// ThwError_t: the result of every driver operation. 0 is success, positive
// values are data (a current, a voltage, a count), negative values failures.
#pragma once

#include <cstdint>

namespace calvex {

using ThwError_t = int32_t;

enum : ThwError_t {
    kHwOk = 0,
    kHwNoReply = -1,  // no acknowledgement after the tries of a command
    kHwBadChannel = -2,
    kHwNotSupported = -3,  // what the base answers for every hardware command
    kHwAborted = -4,       // the "ABORT" event ended the wait
    kHwBadValue = -5,
    kHwNoHexFile = -7,
    kHwUnknownDevice = -8,
    kHwProgrammingTimeout = -9,
    kHwVerifyError = -10,
    kHwProgrammingComms = -11,
    kHwProgrammingAborted = -12,
    kHwHexNotFound = -13,
    kHwHexInvalid = -14,
    kHwHexNoEof = -15,
    kHwHexBadAddress = -16,
    kHwNeedsSupply = -17,
    kHwNoProgrammer = -18,
    kHwNoPacketDefinition = -19,
    kHwPacketTooBig = -20,
    kHwRxOverflow = -21,
    kHwRxTimeout = -22,
    kHwAutoTxMode = -23,
    kHwSupplyOverload = -24,
    kHwCounterMode = -25,
    kHwNotInBootMode = -26,
    kHwFileNotFound = -27,
    kHwNoEolMode = -28,
    kHwVppFirstUnsupported = -29,
    kHwVddFirstUnsupported = -30,
    kHwBadBit = -31,
    kHwCounterNotCounting = -32,
    kHwNoPacketReceived = -33,  // a receive field read before the unit sent a packet
};

}  // namespace calvex
