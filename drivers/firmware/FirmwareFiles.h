// Which controller firmware file belongs to this engine version, and which
// firmware version the engine needs at least, by board kind and hardware
// version. Versions are packed as major * 256 + minor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace calvex {

// The packed version of the known file, or 0 when there is none for the
// board (outputs then unchanged, except the QTX80 of hardware 0x20, which
// gets an empty name and minimum 0).
int32_t GetFirmwareFileName(std::u16string_view engineVersion, int32_t boardKind, int32_t hardwareVersion,
                            std::u16string& fileName, int32_t& minimumVersion);

}  // namespace calvex
