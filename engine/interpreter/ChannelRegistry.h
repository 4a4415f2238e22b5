// The open channels of one kind by slot. The worker adds and closes
// channels while the host's thread may abort them, so every walk holds the
// registry's lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "interpreter/ScriptChannel.h"

namespace calvex {

class TChannelRegistry {
public:
    // -2 for a slot below 1, 24 when the slot is taken, else 0 (registered).
    int32_t Add(int32_t slot, std::unique_ptr<TScriptChannel> channel);
    // Worker thread only: the channel stays registered while it is used.
    TScriptChannel* Find(int32_t slot) const;
    // Deletes the channel of `slot`; false when there is none.
    bool Remove(int32_t slot);
    // Deletes the channels that report themselves closed, or all of them.
    void CloseClosed(bool all);
    void CloseAll();
    void AbortAll();
    size_t Size() const;

private:
    mutable std::mutex lock_;
    std::map<int32_t, std::unique_ptr<TScriptChannel>> channels_;
};

}  // namespace calvex
