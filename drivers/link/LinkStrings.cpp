#include "link/LinkStrings.h"

namespace calvex {

namespace {

constexpr platform::StringResource kEntries[] = {
    {kErrSetComState, "Error setting COM port state"},
    {kErrOpenComPort, "Cannot open COM port"},
    {kErrTcpStartup, "Winsock dll error while opening TCP connection to '%s' (Error = %d)"},
    {kErrTcpCreateSocket, "Cannot create Winsock for TCP connection to '%s' (Error = %d)"},
    {kErrTcpConnect, "Cannot open Winsock for TCP connection to '%s' (Error = %d)"},
    {kErrResolveHost, "Cannot resolve host name '%s'"},
};

constexpr platform::StringTable kTable{kEntries};

}  // namespace

const platform::StringTable& LinkStrings() { return kTable; }

}  // namespace calvex
