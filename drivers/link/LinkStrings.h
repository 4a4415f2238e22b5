// Texts of the board link, keyed by the engine's resource numbers; an error
// box carries its number to the host as well.
#pragma once

#include "platform/StringTable.h"

namespace calvex {

enum class LinkText : int {
    kNone = 0,  // no text of the table: an exception's box
    kSetComState = 41000,
    kOpenComPort = 41001,
    kTcpStartup = 41002,
    kTcpCreateSocket = 41003,
    kTcpConnect = 41004,
    kResolveHost = 41005,
};

const platform::TextTable<LinkText>& LinkStrings();

}  // namespace calvex
