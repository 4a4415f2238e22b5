/*
 * Maps each LinkText number to its message text in one constant table, handed out by reference so
 * every caller reads the same entries.
 */
#include "link/LinkStrings.h"

namespace calvex {

namespace {

// The TCP texts take a host name, then an error number; the resolve text takes the host alone.
constexpr platform::TextEntry<LinkText> kEntries[] = {
    {LinkText::kSetComState, "Error setting COM port state"},
    {LinkText::kOpenComPort, "Cannot open COM port"},
    {LinkText::kTcpStartup, "Winsock dll error while opening TCP connection to '%s' (Error = %d)"},
    {LinkText::kTcpCreateSocket, "Cannot create Winsock for TCP connection to '%s' (Error = %d)"},
    {LinkText::kTcpConnect, "Cannot open Winsock for TCP connection to '%s' (Error = %d)"},
    {LinkText::kResolveHost, "Cannot resolve host name '%s'"},
};

constexpr platform::TextTable<LinkText> kTable{kEntries};

}  // namespace

const platform::TextTable<LinkText>& LinkStrings() { return kTable; }

}  // namespace calvex
