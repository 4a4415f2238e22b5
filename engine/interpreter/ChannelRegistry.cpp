/*
 * The map owns each channel through a unique_ptr. Close and CloseClosed move channels out under
 * lock_ and let them be destroyed after the lock is released. TOpening exposes one channel being
 * connected so AbortAll reaches it as well.
 */
#include "interpreter/ChannelRegistry.h"

#include <vector>

namespace calvex {

namespace {
constexpr int32_t kBadSlot = -2;
constexpr int32_t kSlotTaken = 24;
}  // namespace

int32_t TChannelRegistry::Add(int32_t slot, std::unique_ptr<TScriptChannel> channel) {
    // Slots below 1 are refused before locking.
    if (slot < 1) return kBadSlot;
    std::lock_guard guard(lock_);
    // A taken slot keeps its channel; the rejected channel is deleted when the call returns.
    if (channels_.count(slot)) return kSlotTaken;
    channels_.emplace(slot, std::move(channel));
    return 0;
}

TScriptChannel* TChannelRegistry::Find(int32_t slot) const {
    std::lock_guard guard(lock_);
    auto it = channels_.find(slot);
    return it == channels_.end() ? nullptr : it->second.get();
}

int32_t TChannelRegistry::Close(int32_t slot) {
    std::unique_ptr<TScriptChannel> removed;
    {
        std::lock_guard guard(lock_);
        auto it = channels_.find(slot);
        if (it == channels_.end()) return kBadSlot;
        // Moved into removed, which is declared outside the locked block, so the channel is
        // destroyed only at return.
        removed = std::move(it->second);
        channels_.erase(it);
    }
    return 0;  // deleted outside the lock: closing waits for the channel's thread
}

void TChannelRegistry::CloseClosed(bool all) {
    std::vector<std::unique_ptr<TScriptChannel>> removed;
    // removed is declared before the guard, so it is destroyed after the guard unlocks and channel
    // destructors run without lock_.
    std::lock_guard guard(lock_);
    for (auto it = channels_.begin(); it != channels_.end();) {
        // Null entries are dropped in every case, and any others either when all is set or when
        // GetAutoClose returns 1.
        if (!it->second || all || it->second->GetAutoClose() == 1) {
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
    // The channel being connected is aborted under the same lock that TOpening uses to set and
    // clear the pointer.
    if (opening_) opening_->Abort();
}

size_t TChannelRegistry::Size() const {
    std::lock_guard guard(lock_);
    return channels_.size();
}

TChannelRegistry::TOpening::TOpening(TChannelRegistry& registry, TScriptChannel& channel) : registry_(registry) {
    std::lock_guard guard(registry_.lock_);
    // The registry holds one opening pointer; a later TOpening replaces it, and the first one to
    // end clears it.
    registry_.opening_ = &channel;
}

TChannelRegistry::TOpening::~TOpening() {
    std::lock_guard guard(registry_.lock_);
    registry_.opening_ = nullptr;
}

}  // namespace calvex
