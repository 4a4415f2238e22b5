// The types, codes and entry points of a VISA library that the VISA channel
// uses, as the published VISA interface declares them for 64-bit systems.
#pragma once

#include <cstdint>

namespace calvex::visa {

using ViStatus = int32_t;
using ViSession = uint32_t;
using ViUInt32 = uint32_t;
using ViUInt16 = uint16_t;
using ViAttr = uint32_t;
using ViAttrState = uint64_t;

constexpr ViStatus kSuccess = 0;
constexpr ViStatus kSuccessTermChar = 0x3FFF0005;
constexpr ViStatus kSuccessMaxCount = 0x3FFF0006;
constexpr ViStatus kErrorInvalidObject = static_cast<ViStatus>(0xBFFF000E);
constexpr ViStatus kErrorTimeout = static_cast<ViStatus>(0xBFFF0015);
constexpr ViStatus kErrorAbort = static_cast<ViStatus>(0xBFFF0030);
constexpr ViAttr kAttrTimeoutValue = 0x3FFF001A;

using OpenDefaultRmFn = ViStatus (*)(ViSession* session);
using OpenFn = ViStatus (*)(ViSession manager, const char* resource, ViUInt32 accessMode, ViUInt32 openTimeout,
                            ViSession* session);
using CloseFn = ViStatus (*)(ViSession object);
using ReadFn = ViStatus (*)(ViSession session, unsigned char* buffer, ViUInt32 count, ViUInt32* returned);
using WriteFn = ViStatus (*)(ViSession session, const unsigned char* buffer, ViUInt32 count, ViUInt32* returned);
using TerminateFn = ViStatus (*)(ViSession object, ViUInt16 degree, ViUInt32 job);
using SetAttributeFn = ViStatus (*)(ViSession object, ViAttr attribute, ViAttrState state);

}  // namespace calvex::visa
