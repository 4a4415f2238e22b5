// The names of every PIC device the device table lists, with or without the
// numbers that programming it needs.
#pragma once

#include <span>
#include <string_view>

// Without the "PIC" prefix, in the table's order.
std::span<const std::string_view> PicDeviceNames();
