// The checks of the address fields before the settings are written.
#pragma once

#include <optional>
#include <string_view>

#include "netconfig/ConfigReply.h"

// Four decimal numbers 0 to 255 joined by dots, and nothing else.
std::optional<Ip4> ParseIp4(std::u16string_view text);

// The address fields as the dialog shows them.
struct AddressFields {
    bool fixedIp = false;
    // The device server's address counts only while one is attached.
    bool serverAttached = false;
    std::u16string_view controllerAddress;
    std::u16string_view serverAddress;
    std::u16string_view mask;
};

// Message ids of the failed checks; 0 when the fields may be written.
inline constexpr int kMsgAddressFormat = 14701;
inline constexpr int kMsgMaskFormat = 14702;
inline constexpr int kMsgBroadcastAddress = 14707;
inline constexpr int kMsgBroadcastMask = 14708;

// The first failing check, controller address, server address, then mask;
// nothing is checked without a fixed address.
int CheckAddressFields(const AddressFields& fields);
