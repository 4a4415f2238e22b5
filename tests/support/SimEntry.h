// The configuration entry through which a driver under test opens a
// simulated board: the board's pseudo-terminal as the address.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

#include "platform/Text.h"
#include "shared/TesterConfigEntry.h"

namespace testsupport {

inline TesterConfigEntry PtyEntry(const std::string& ptyPath, int32_t boardType,
                                  int32_t connectionKind = ConnectionComPort) {
    TesterConfigEntry entry{};
    entry.connectionKind = connectionKind;
    entry.boardType = boardType;
    platform::CopyTerminated(entry.address, std::size(entry.address), platform::ToUtf16(ptyPath));
    return entry;
}

}  // namespace testsupport
