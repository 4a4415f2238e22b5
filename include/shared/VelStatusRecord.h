// Controller status as the host keeps it: six integers and two texts of
// 40 UTF-16 units (the engine keeps both texts at most 39 units long).
#pragma once

#include <cstddef>
#include <cstdint>

struct VelStatusRecord {
    int32_t connected;
    int32_t status;  // module id
    int32_t placed;
    int32_t cover;
    int32_t serialNumber;
    int32_t firmwareVersion;
    char16_t boardName[40];
    char16_t engineVersion[40];
};

static_assert(sizeof(VelStatusRecord) == 6 * 4 + 2 * 80);
static_assert(offsetof(VelStatusRecord, boardName) == 24);
