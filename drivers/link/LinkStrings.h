// Texts of the board link, keyed by the engine's resource numbers.
#pragma once

#include "platform/StringTable.h"

namespace calvex {

enum LinkStringId : int {
    kErrSetComState = 41000,
    kErrOpenComPort = 41001,
    kErrTcpStartup = 41002,
    kErrTcpCreateSocket = 41003,
    kErrTcpConnect = 41004,
    kErrResolveHost = 41005,
};

const platform::StringTable& LinkStrings();

}  // namespace calvex
