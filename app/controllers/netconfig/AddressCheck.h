// The checks of the address fields before the settings are written.
#pragma once

#include <optional>
#include <string_view>

#include "base/AppStrings.h"
#include "controllers/netconfig/ConfigReply.h"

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

// The first failing check, controller address, server address, then mask;
// nothing is checked without a fixed address. The message of the failed
// check (kAddressFormat, kMaskFormat, kBroadcastAddress, kBroadcastMask), or
// AppText::kNone when the fields may be written.
AppText CheckAddressFields(const AddressFields& fields);
