// TStatusPublisher: posts a status whose parts change on several threads
// in the order they changed. A change updates the latest status under one
// lock, together with the parts it reads; then whichever thread is posting
// posts the latest status, and again until no change is left unposted. A
// thread that finds another one posting leaves its change to it, so no
// post waits for another, and an older status never follows a newer one.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace calvex {

template <class Status>
class TStatusPublisher {
public:
    explicit TStatusPublisher(std::function<void(const Status&)> post) : post_(std::move(post)) {}

    // `change` (Status&) runs under the lock: it stores what changed and
    // fills the status from the parts as they are then.
    template <class Change>
    void Publish(Change&& change) {
        {
            std::lock_guard lock(lock_);
            change(latest_);
            unposted_ = true;
        }
        PostUnposted();
    }

private:
    void PostUnposted() {
        while (!posting_.exchange(true)) {
            for (std::optional<Status> status = Take(); status; status = Take()) post_(*status);
            posting_.store(false);
            // A change that came while this thread posted, after its last
            // look, found it posting and was left to it.
            std::lock_guard lock(lock_);
            if (!unposted_) return;
        }
    }

    std::optional<Status> Take() {
        std::lock_guard lock(lock_);
        if (!unposted_) return std::nullopt;
        unposted_ = false;
        return latest_;
    }

    const std::function<void(const Status&)> post_;
    std::mutex lock_;
    Status latest_{};
    bool unposted_ = false;  // under lock_
    std::atomic<bool> posting_{false};
};

}  // namespace calvex
