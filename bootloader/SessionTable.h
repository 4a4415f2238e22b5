// The process's open sessions by handle. Handles are small positive
// numbers, never an address; a closed or unknown handle finds nothing, so
// a second close is harmless.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "PicBootLoader.h"

namespace bootloader {

// The session class for a family code; nullptr for an unknown family.
std::unique_ptr<TPicBootLoader> MakeBootLoader(int family, int address);

class SessionTable {
public:
    static SessionTable& Instance();

    // The new session's handle (> 0).
    int32_t Add(std::shared_ptr<TPicBootLoader> session);
    // nullptr for 0, closed and unknown handles.
    std::shared_ptr<TPicBootLoader> Find(int32_t handle) const;
    // The session, taken out of the table; nullptr when there was none.
    std::shared_ptr<TPicBootLoader> Remove(int32_t handle);

private:
    mutable std::mutex lock_;
    std::map<int32_t, std::shared_ptr<TPicBootLoader>> sessions_;
    int32_t lastHandle_ = 0;
};

}  // namespace bootloader
