#include "interpreter/ChannelRegistry.h"

#include <vector>

namespace calvex {

int32_t TChannelRegistry::Add(int32_t slot, std::unique_ptr<TScriptChannel> channel) {
    if (slot < 1) return -2;
    std::lock_guard guard(lock_);
    if (channels_.count(slot)) return 24;
    channels_.emplace(slot, std::move(channel));
    return 0;
}

TScriptChannel* TChannelRegistry::Find(int32_t slot) const {
    std::lock_guard guard(lock_);
    auto it = channels_.find(slot);
    return it == channels_.end() ? nullptr : it->second.get();
}

bool TChannelRegistry::Remove(int32_t slot) {
    std::unique_ptr<TScriptChannel> removed;
    {
        std::lock_guard guard(lock_);
        auto it = channels_.find(slot);
        if (it == channels_.end()) return false;
        removed = std::move(it->second);
        channels_.erase(it);
    }
    return true;  // deleted outside the lock: closing may wait for the channel's thread
}

void TChannelRegistry::CloseClosed(bool all) {
    std::vector<std::unique_ptr<TScriptChannel>> removed;
    std::lock_guard guard(lock_);
    for (auto it = channels_.begin(); it != channels_.end();) {
        if (!it->second || all || it->second->State() == 1) {
            removed.push_back(std::move(it->second));
            it = channels_.erase(it);
        } else {
            ++it;
        }
    }
}

void TChannelRegistry::CloseAll() { CloseClosed(true); }

void TChannelRegistry::AbortAll() {
    std::lock_guard guard(lock_);
    for (auto& [slot, channel] : channels_)
        if (channel) channel->Abort();
}

size_t TChannelRegistry::Size() const {
    std::lock_guard guard(lock_);
    return channels_.size();
}

}  // namespace calvex
