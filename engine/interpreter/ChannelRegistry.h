// The open channels of one kind by slot (the script's channel number). The
// worker adds and closes channels while the host's thread may abort them,
// so every walk holds the registry's lock; a channel being opened is not
// registered yet, but an abort reaches it too.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "channels/ScriptChannel.h"

namespace calvex {

class TChannelRegistry {
public:
    // -2 for a slot below 1, 24 when the slot is taken, else 0 (registered).
    int32_t Add(int32_t slot, std::unique_ptr<TScriptChannel> channel);
    // Worker thread only: the channel stays registered while it is used.
    // Null for a slot below 1 or one not registered.
    TScriptChannel* Find(int32_t slot) const;
    // Deletes the channel of `slot`: -2 when there is none, else 0.
    int32_t Close(int32_t slot);
    // Deletes the channels that close after every script, or all of them.
    void CloseClosed(bool all);
    void CloseAll();
    void AbortAll();
    size_t Size() const;

    // While it lives, AbortAll aborts `channel` too (a connect in progress).
    class TOpening {
    public:
        TOpening(TChannelRegistry& registry, TScriptChannel& channel);
        ~TOpening();
        TOpening(const TOpening&) = delete;
        TOpening& operator=(const TOpening&) = delete;

    private:
        TChannelRegistry& registry_;
    };

private:
    mutable std::mutex lock_;
    std::map<int32_t, std::unique_ptr<TScriptChannel>> channels_;
    TScriptChannel* opening_ = nullptr;
};

}  // namespace calvex
