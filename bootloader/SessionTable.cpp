/*
 * MakeBootLoader picks the session class by family code. SessionTable is one process-wide map from
 * handle to shared session, and each access holds lock_. Find hands out a shared pointer, so a
 * session taken out by Remove lives on until its last caller drops it.
 */
#include "SessionTable.h"

#include <limits>

#include "PicBootLoader16Bit.h"
#include "PicBootLoader32Bit.h"
#include "PicBootLoader8Bit.h"

namespace bootloader {

std::unique_ptr<TPicBootLoader> MakeBootLoader(int family, int address) {
    switch (family) {
    case 16:
    case 18: return std::make_unique<TPicBootLoader8Bit>(family, address);
    case 24:
    case 25:
    case 30:
    case 33: return std::make_unique<TPicBootLoader16Bit>(family, address);
    case 32: return std::make_unique<TPicBootLoader32Bit>(family, address);
    default: return nullptr;
    }
}

SessionTable& SessionTable::Instance() {
    static SessionTable table;
    return table;
}

int32_t SessionTable::Add(std::shared_ptr<TPicBootLoader> session) {
    std::lock_guard<std::mutex> g(lock_);
    // Handles are not reused soon, so a stale handle does not reach a newer session.
    do {
        // Wraps from INT32_MAX to 1, so 0 and negatives are never handed out; the loop skips
        // handles still in use.
        lastHandle_ = lastHandle_ == std::numeric_limits<int32_t>::max() ? 1 : lastHandle_ + 1;
    } while (sessions_.count(lastHandle_));
    sessions_.emplace(lastHandle_, std::move(session));
    return lastHandle_;
}

std::shared_ptr<TPicBootLoader> SessionTable::Find(int32_t handle) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = sessions_.find(handle);
    return it == sessions_.end() ? nullptr : it->second;
}

std::shared_ptr<TPicBootLoader> SessionTable::Remove(int32_t handle) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = sessions_.find(handle);
    if (it == sessions_.end()) return nullptr;
    auto session = std::move(it->second);
    sessions_.erase(it);
    return session;
}

}  // namespace bootloader
