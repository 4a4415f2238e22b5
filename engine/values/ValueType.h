#pragma once

#include <cstdint>

namespace calvex {

// The two types of every script value.
enum class ValueType_t : int32_t {
    Integer = 1,
    String = 2,
};

}  // namespace calvex
