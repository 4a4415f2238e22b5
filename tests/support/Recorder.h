// What a test collects from other threads: items added under a lock, and a
// wait that wakes when enough have come, so no test polls or sleeps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace testsupport {

template <class T>
class Recorder {
public:
    void Add(T item) {
        {
            std::lock_guard lock(lock_);
            items_.push_back(std::move(item));
        }
        changed_.notify_all();
    }

    // True once at least `count` items have come within `ms`.
    bool WaitFor(size_t count, int ms) {
        return WaitUntil([count](const std::vector<T>& items) { return items.size() >= count; }, ms);
    }

    // True once `condition` holds for the items within `ms`.
    bool WaitUntil(const std::function<bool(const std::vector<T>&)>& condition, int ms) {
        std::unique_lock lock(lock_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return condition(items_); });
    }

    std::vector<T> Items() const {
        std::lock_guard lock(lock_);
        return items_;
    }

    size_t Count() const {
        std::lock_guard lock(lock_);
        return items_.size();
    }

    std::vector<T> Take() {
        std::lock_guard lock(lock_);
        return std::exchange(items_, {});
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<T> items_;
};

}  // namespace testsupport
